// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "app/Translations.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TControls.h"
#include "widgets/TPageControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>

namespace skrivel {
namespace {

// The room a line edit gives its text, as it lays the text out when it paints: the style's
// contents rectangle less the text margins and the edit's own two pixels each side.
int TextRoom(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    room = room.marginsRemoved(edit->textMargins());
    return room.width() - 2 * 2;
}

// The one label that wraps, the first mirror's, as it reads in English.
constexpr char kWrappedEnglish[] = "First mirror angle from horizontal";

// Every text of the three settings pages against its room; one line per text cut short.
QStringList CutTexts(TForm1& form) {
    QStringList cut;
    const auto report = [&](const QString& what, int needed, int room) {
        if (needed > room)
            cut << QStringLiteral("%1: needs %2, has %3").arg(what).arg(needed).arg(room);
    };
    for (int page = 0; page < 3; ++page) {
        form.PageControl1->SetActivePage(page);
        TWindowFixture::Settle();
        QWidget* sheet = form.PageControl1->Page(page);
        for (QLabel* label : sheet->findChildren<QLabel*>()) {
            const QString text = label->text().trimmed();
            const QFontMetrics metrics = label->fontMetrics();
            const int width = label->contentsRect().width() - 2 * label->margin();
            if (label->wordWrap()) {
                report(text + QStringLiteral(" (height)"), label->heightForWidth(label->width()),
                       label->height());
                // No more lines than the English text takes in the same room: the room below is
                // the next row's.
                QLabel english(QString::fromLatin1(kWrappedEnglish), nullptr);
                english.setFont(label->font());
                english.setWordWrap(true);
                english.setMargin(label->margin());
                report(text + QStringLiteral(" (lines)"), label->heightForWidth(label->width()),
                       english.heightForWidth(label->width()));
                for (const QString& word : text.split(QLatin1Char(' ')))
                    report(text + QStringLiteral(" (word ") + word + QLatin1Char(')'),
                           metrics.horizontalAdvance(word), width);
            } else {
                report(text, metrics.horizontalAdvance(text), width);
                report(text + QStringLiteral(" (height)"), metrics.height(),
                       label->contentsRect().height());
            }
        }
        for (QSpinBox* box : sheet->findChildren<QSpinBox*>()) {
            const QLineEdit* edit = box->findChild<QLineEdit*>();
            const QFontMetrics metrics = edit->fontMetrics();
            int widest = 0;
            for (int v = box->minimum(); v <= box->maximum(); ++v)
                widest = std::max(widest, metrics.horizontalAdvance(QString::number(v)));
            // One pixel for the cursor after the text.
            report(box->accessibleName() + QStringLiteral(" (values)"), widest + 1, TextRoom(edit));
        }
        for (QCheckBox* check : sheet->findChildren<QCheckBox*>())
            report(check->text(), check->sizeHint().width(), check->width());
        // A box widened for its values still ends on its page, clear of the others.
        const QList<QWidget*> controls = sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* control : controls) {
            const QString name = control->accessibleName().isEmpty()
                                     ? QString::fromLatin1(control->metaObject()->className())
                                     : control->accessibleName();
            report(name + QStringLiteral(" (right end)"), control->geometry().right(),
                   sheet->rect().right());
            if (!qobject_cast<QSpinBox*>(control)) continue;
            for (QWidget* other : controls) {
                QRect covered = other->geometry();
                // A label covers its text, trailing blanks left out.
                if (auto* label = qobject_cast<QLabel*>(other); label && !label->wordWrap())
                    covered.setWidth(label->margin() + label->fontMetrics().horizontalAdvance(
                                                           label->text().trimmed()));
                if (other != control && covered.intersects(control->geometry()))
                    cut << name + QStringLiteral(" lies over ") + other->accessibleName();
            }
        }
    }
    return cut;
}

// Run in a child of the test below, under the style, scale and language it was given: says on
// standard output which texts are cut.
TEST(FitReport, DISABLED_InThisProcess) {
    const QString style = qEnvironmentVariable("SKRIVEL_FIT_STYLE");
    ASSERT_FALSE(style.isEmpty());
    QApplication::setStyle(QStyleFactory::create(style));
    ASSERT_EQ(QApplication::style()->name().toLower(), style.toLower());
    const QString language = qEnvironmentVariable("SKRIVEL_FIT_LANGUAGE");
    if (language != QLatin1String("en")) {
        ASSERT_TRUE(
            InstallTranslations(QLocale(language), QStringLiteral(SKRIVEL_TRANSLATIONS_DIR)));
    }
    TWindowFixture form;
    ASSERT_TRUE(form.Show());
    const QStringList cut = CutTexts(form.Form());
    for (const QString& line : cut)
        std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    EXPECT_TRUE(cut.isEmpty());
}

using TLook = std::tuple<const char*, const char*, const char*>; // style, scale, language

// The window under each style and scale a desktop may give it, in each language: the scale
// must be set before the application starts, so each look runs in a child process.
class Look : public ::testing::TestWithParam<TLook> {};

TEST_P(Look, ShowsEveryTextOfItsPagesWhole) {
    const auto [style, scale, language] = GetParam();
    if (!QStyleFactory::keys().contains(QString::fromLatin1(style), Qt::CaseInsensitive))
        GTEST_SKIP() << "the style " << style << " is not installed: run tools/install-deps --test";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    env.insert(QStringLiteral("SKRIVEL_FIT_STYLE"), QString::fromLatin1(style));
    env.insert(QStringLiteral("SKRIVEL_FIT_LANGUAGE"), QString::fromLatin1(language));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FitReport.*"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0)
        << out.toStdString() << QString::fromLocal8Bit(child.readAllStandardError()).toStdString();
}

// Debian 12 has Breeze for Qt 5 only, so it is not among the styles.
INSTANTIATE_TEST_SUITE_P(StylesScalesLanguages, Look,
                         ::testing::Combine(::testing::Values("Fusion", "Adwaita", "Adwaita-Dark"),
                                            ::testing::Values("1", "1.5", "2"),
                                            ::testing::Values("en", "de", "fr")),
                         [](const auto& info) {
                             std::string scale = std::get<1>(info.param);
                             for (char& c : scale)
                                 if (c == '.') c = '_';
                             std::string name = std::string(std::get<0>(info.param)) + "_x" +
                                                scale + "_" + std::get<2>(info.param);
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

} // namespace
} // namespace skrivel
