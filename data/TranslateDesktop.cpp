// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Run by the build: writes the menu entry or the metadata with the texts of each catalogue
// beside the English ones, so that they are translated from the same catalogues as the window.
//   skrivel2-translate-desktop desktop|metainfo IN OUT CATALOGUE.qm...
// A catalogue named skrivel2_de.qm gives the texts for "de". A text that is not among the
// translatable ones fails, so the files and the catalogues cannot drift apart.
#include "app/DesktopTexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace skrivel;

struct TLanguage {
    QString Code;
    std::unique_ptr<QTranslator> Catalogue;
};

bool Known(const QString& text) {
    for (const char* known : DesktopTexts())
        if (text == QLatin1String(known)) return true;
    return false;
}

QString Translated(const TLanguage& language, const QString& text) {
    return language.Catalogue->translate(kDesktopTextContext, text.toUtf8().constData());
}

[[noreturn]] void Fail(const QString& message) {
    std::fprintf(stderr, "skrivel2-translate-desktop: %s\n", qPrintable(message));
    std::exit(1);
}

// Name, GenericName, Comment and Keywords each get a Key[language]= line after them.
QByteArray TranslateDesktop(const QString& in, const std::vector<TLanguage>& languages) {
    static const QRegularExpression translatable(
        QStringLiteral("^(Name|GenericName|Comment|Keywords)=(.*)$"));
    QByteArray out;
    for (const QString& line : in.split(QLatin1Char('\n'))) {
        out += line.toUtf8();
        out += '\n';
        const QRegularExpressionMatch match = translatable.match(line);
        if (!match.hasMatch()) continue;
        const QString key = match.captured(1), text = match.captured(2);
        if (!Known(text)) Fail(QStringLiteral("not a translatable text: %1").arg(text));
        for (const TLanguage& language : languages) {
            const QString translation = Translated(language, text);
            if (translation.isEmpty()) continue;
            out += QStringLiteral("%1[%2]=%3\n").arg(key, language.Code, translation).toUtf8();
        }
    }
    // The split leaves one line more than the file had.
    out.chop(1);
    return out;
}

// The summary, the captions and the description's paragraphs and items get a copy in each
// language, marked with xml:lang; the releases' notes stay English.
QByteArray TranslateMetainfo(const QByteArray& in, const std::vector<TLanguage>& languages) {
    QXmlStreamReader reader(in);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    const QStringList translatable = {QStringLiteral("summary"), QStringLiteral("p"),
                                      QStringLiteral("li"), QStringLiteral("caption")};
    int inReleases = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::StartElement: {
            const QString name = reader.name().toString();
            if (name == QLatin1String("releases")) ++inReleases;
            if (inReleases || !translatable.contains(name)) {
                writer.writeStartElement(name);
                writer.writeAttributes(reader.attributes());
                break;
            }
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString text = reader.readElementText().simplified();
            if (!Known(text)) Fail(QStringLiteral("not a translatable text: %1").arg(text));
            writer.writeStartElement(name);
            writer.writeAttributes(attributes);
            writer.writeCharacters(text);
            writer.writeEndElement();
            for (const TLanguage& language : languages) {
                const QString translation = Translated(language, text);
                if (translation.isEmpty()) continue;
                writer.writeStartElement(name);
                writer.writeAttributes(attributes);
                writer.writeAttribute(QStringLiteral("xml:lang"), language.Code);
                writer.writeCharacters(translation);
                writer.writeEndElement();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (reader.name() == QLatin1String("releases")) --inReleases;
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace()) writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::EndDocument:
            writer.writeEndDocument();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        Fail(QStringLiteral("the metadata is not XML: %1").arg(reader.errorString()));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4 ||
        (args[1] != QLatin1String("desktop") && args[1] != QLatin1String("metainfo")))
        Fail(QStringLiteral("usage: skrivel2-translate-desktop desktop|metainfo IN OUT "
                            "CATALOGUE.qm..."));
    std::vector<TLanguage> languages;
    for (qsizetype i = 4; i < args.size(); ++i) {
        TLanguage language;
        language.Code = QFileInfo(args[i]).completeBaseName().section(QLatin1Char('_'), 1);
        language.Catalogue = std::make_unique<QTranslator>();
        if (language.Code.isEmpty() || !language.Catalogue->load(args[i]))
            Fail(QStringLiteral("cannot read the catalogue %1").arg(args[i]));
        languages.push_back(std::move(language));
    }
    QFile in(args[2]);
    if (!in.open(QIODevice::ReadOnly)) Fail(QStringLiteral("cannot read %1").arg(args[2]));
    const QByteArray source = in.readAll();
    const QByteArray result = args[1] == QLatin1String("desktop")
                                  ? TranslateDesktop(QString::fromUtf8(source), languages)
                                  : TranslateMetainfo(source, languages);
    QFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(result) != result.size())
        Fail(QStringLiteral("cannot write %1").arg(args[3]));
    return 0;
}
