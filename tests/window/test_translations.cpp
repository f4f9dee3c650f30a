// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationInfo.h"
#include "app/InfoText.h"
#include "app/TForm1.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TControls.h"
#include "widgets/TImageControl.h"
#include "widgets/TPageControl.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace skrivel {
namespace {

// Builds the window once per test under a German or French catalogue, then checks first that its
// texts are translated and then that the translated texts fit where they stand. The fixture
// installs the translators before it creates the window, so the texts are looked up in that
// language, and takes both down again afterwards because translators belong to the whole
// application. The tests read the live widgets through the fixture and compare them with a fresh
// lookup of the English source, or with measurements in the widget's own font.
std::string Text(const QString& s) {
    return s.toStdString();
}

// The window built under a language's catalogues, at the fixed layout's size.
class Translated : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const QLocale locale(QString::fromLatin1(GetParam()));
        // Without the program's own catalogue nothing here can be tested, so a failed load ends
        // the test. The Qt catalogue below is optional: if it does not load, it is simply not
        // installed.
        ASSERT_TRUE(ours_.load(locale, QStringLiteral("skrivel2"), QStringLiteral("_"),
                               QStringLiteral(SKRIVEL_TRANSLATIONS_DIR)))
            << "no catalogue for " << GetParam();
        QCoreApplication::installTranslator(&ours_);
        if (qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qt_);
        window_ = std::make_unique<TWindowFixture>();
        ASSERT_TRUE(window_->Show());
        // The window maximises itself at start-up, so it is brought back to normal size and left
        // to settle before anything is measured.
        Form().showNormal();
        TWindowFixture::Settle();
    }
    // The window goes first, so it never sees the language change that removing a translator
    // announces. This also runs after a failed SetUp: resetting an empty pointer and removing a
    // translator that was not installed both do nothing.
    void TearDown() override {
        window_.reset();
        QCoreApplication::removeTranslator(&qt_);
        QCoreApplication::removeTranslator(&ours_);
    }
    TForm1& Form() { return window_->Form(); }
    void Open(int page) {
        Form().PageControl1->SetActivePage(page);
        TWindowFixture::Settle();
    }

private:
    // Installing a translator does not hand over ownership, so these must live as long as they are
    // installed.
    QTranslator ours_, qt_;
    std::unique_ptr<TWindowFixture> window_;
};

// The context must match the one in the catalogue. A text without a translation comes back as the
// English itself.
QString InLanguage(const char* english) {
    return QCoreApplication::translate("skrivel::TForm1", english);
}

TEST_P(Translated, TheWindowSpeaksTheLanguage) {
    TForm1& form = Form();
    const struct {
        QString shown;
        const char* english;
    } table[] = {{form.ResetBtn->text(), "Clear"},
                 {form.UndoBtn->text(), "Undo last draw"},
                 {form.SaveBtn->text(), "Save"},
                 {form.PrintBtn->text(), "Print"},
                 {form.RefreshBtn->text(), "Refresh"},
                 {form.PageControl1->Caption(0), "Pen"},
                 {form.PageControl1->Caption(1), "Rotate draw"},
                 {form.PageControl1->Caption(2), "Kaleidoscope"},
                 {form.Label1->text(), "Right click fill color"},
                 {form.Label5->text(), "First mirror angle from horizontal"},
                 {form.RotateCheck->text(), "Activate"},
                 {form.Showborders->text(), "Show mirrors"},
                 {form.ColorRect->accessibleName(), "Pen color"},
                 {form.Image1->accessibleName(), "Canvas"}};
    for (const auto& row : table) {
        EXPECT_EQ(Text(row.shown), Text(InLanguage(row.english)));
        // The comparison above would pass for a missing entry, since both sides would then read
        // "Save"; this one catches it. A language whose word equals the English would fail here
        // too.
        EXPECT_NE(Text(row.shown), row.english) << "untranslated";
    }
    EXPECT_NE(Text(form.Memo1->toPlainText()), kInfoText);
    EXPECT_TRUE(form.Memo1->toPlainText().contains(QStringLiteral("Skrivel 2")));
    EXPECT_NE(Text(Attribution()), Text(kAttribution));
}

// The part of a label that its text covers, trailing blanks left out.
QRect TextRect(const QLabel* label) {
    QString text = label->text();
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    // In the parent's coordinates, so it can be compared with the geometry of the label's
    // siblings. It assumes the text starts at the left margin.
    return QRect(label->x() + label->margin(), label->y(),
                 label->fontMetrics().horizontalAdvance(text), label->height());
}

TEST_P(Translated, EveryTextShowsInFullAndNothingLiesOverIt) {
    TForm1& form = Form();
    for (int page = 0; page < 3; ++page) {
        Open(page);
        QWidget* sheet = form.PageControl1->Page(page);
        const QList<QWidget*> controls = sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* control : controls) {
            std::string name = control->metaObject()->className();
            QRect covered = control->geometry();
            if (auto* label = qobject_cast<QLabel*>(control)) {
                name = Text(label->text());
                if (label->wordWrap()) {
                    EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name;
                    // Wrapping breaks at spaces, so a single long word can be too wide even when
                    // the height is enough.
                    for (const QString& word : label->text().split(QLatin1Char(' ')))
                        EXPECT_LE(label->fontMetrics().horizontalAdvance(word),
                                  label->contentsRect().width())
                            << name;
                } else {
                    covered = TextRect(label);
                    EXPECT_LE(covered.width(), label->contentsRect().width()) << name;
                }
            } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
                name = Text(check->text());
                EXPECT_GE(check->width(), check->sizeHint().width()) << name;
            }
            EXPECT_TRUE(sheet->rect().contains(control->geometry()))
                << name << " runs off its page";
            for (QWidget* other : controls) {
                // Only labels are tested for overlap, and the other control counts with its full
                // geometry. Between two labels, each one's text must therefore clear the other's
                // whole box.
                if (other == control || !qobject_cast<QLabel*>(control)) continue;
                EXPECT_FALSE(other->geometry().intersects(covered))
                    << name << " under " << other->metaObject()->className();
            }
        }
    }
    // The buttons keep clear of each other and of the canvas.
    const QPushButton* buttons[] = {form.UndoBtn, form.RefreshBtn, form.PrintBtn, form.SaveBtn,
                                    form.ResetBtn};
    for (const QPushButton* button : buttons) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << Text(button->text());
        // QRect::right() is the last pixel inside, so a button at x 10 with width 80 ends at 89
        // and passes beside a canvas at 90.
        EXPECT_LT(button->geometry().right(), form.Image1->x()) << Text(button->text());
        for (const QPushButton* other : buttons)
            if (other != button) {
                EXPECT_FALSE(other->geometry().intersects(button->geometry()));
            }
    }
    // Every tab holds its caption (or, an icon tab, its icon), within the control.
    TPageControl* pages = form.PageControl1;
    for (int i = 0; i < pages->PageCount(); ++i) {
        const QRect tab = pages->TabRect(i);
        if (!pages->IconTab(i)) {
            EXPECT_GE(tab.width(), pages->fontMetrics().horizontalAdvance(pages->Caption(i)))
                << Text(pages->Caption(i));
        }
        EXPECT_TRUE(pages->rect().contains(tab)) << Text(pages->Caption(i));
    }
}

// The language code becomes the test's name suffix, where only letters, digits and underscores are
// allowed; a code with a hyphen would need mapping first.
INSTANTIATE_TEST_SUITE_P(Languages, Translated, ::testing::Values("de", "fr"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace skrivel
