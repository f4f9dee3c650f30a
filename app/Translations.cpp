// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace skrivel {

namespace {
QTranslator* Load(const QLocale& locale, const QString& name, const QStringList& folders) {
    // Owned by the application object, which must therefore exist already; the catalogue stays
    // loaded after the return.
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : folders) {
        // The first folder with a match wins; for de_AT, names such as skrivel2_de_AT are tried
        // before skrivel2_de.
        if (translator->load(locale, name, QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return translator;
        }
    }
    delete translator;
    return nullptr;
}
} // namespace

bool InstallTranslations(const QLocale& locale, const QString& folder) {
    // Qt asks the translator installed last first, so the program's texts, loaded below, win over
    // these. A missing Qt catalogue does not affect the result.
    Load(locale, QStringLiteral("qtbase"), {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    const QString program = QCoreApplication::applicationDirPath();
    const QStringList folders =
        folder.isEmpty()
            ? QStringList{QDir(program).filePath(QStringLiteral("../share/skrivel2/translations")),
                          program}
            : QStringList{folder};
    return Load(locale, QStringLiteral("skrivel2"), folders) != nullptr;
}

} // namespace skrivel
