// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "testkit/window/Palettes.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TColors.h"
#include "widgets/TControls.h"
#include "widgets/TPageControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <memory>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skrivel {
namespace {

// Ordinary text must reach this contrast with what is behind it to be read easily.
constexpr double kReadable = 4.5;

struct TextPlace {
    std::string what;
    QRect rect; // in window coordinates
};

// The contrast of the text in a part of a picture: the most common colour there is what lies
// behind the text, and the text is the pixel that stands out from it most.
double TextContrast(const QImage& shot, const QRect& rect) {
    QHash<QRgb, int> counts;
    const QRect r = rect.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), background = it.key();
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, ContrastRatio(QColor(background), QColor(it.key())));
    return best;
}

QRect InWindow(const QWidget* widget, const QRect& rect) {
    return QRect(widget->mapTo(widget->window(), rect.topLeft()), rect.size());
}

// Where each text of the window shows while `page` is the selected page.
std::vector<TextPlace> TextsOnPage(TForm1& form, int page) {
    std::vector<TextPlace> places;
    for (int i = 0; i < form.PageControl1->PageCount(); ++i)
        places.push_back({"tab " + form.PageControl1->Caption(i).toStdString(),
                          InWindow(form.PageControl1, form.PageControl1->TabRect(i))});
    // A button on a page that is not shown has no text on the screen.
    for (QPushButton* button : form.findChildren<QPushButton*>())
        if (button->isVisibleTo(&form))
            places.push_back({"button " + button->text().toStdString(),
                              InWindow(button, button->rect().adjusted(4, 4, -4, -4))});
    QWidget* sheet = form.PageControl1->Page(page);
    for (TLabel* label : sheet->findChildren<TLabel*>())
        places.push_back(
            {"label " + label->text().toStdString(), InWindow(label, label->contentsRect())});
    for (QCheckBox* check : sheet->findChildren<QCheckBox*>()) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        const QRect text =
            check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        places.push_back({"check box " + check->text().toStdString(), InWindow(check, text)});
    }
    for (QPlainTextEdit* memo : sheet->findChildren<QPlainTextEdit*>())
        places.push_back({"memo", InWindow(memo->viewport(), memo->viewport()->rect())});
    return places;
}

struct PaletteCase {
    const char* name;
    QPalette (*palette)();
};

class WindowColors : public ::testing::TestWithParam<PaletteCase> {
protected:
    void SetUp() override {
        oldStyle_ = QApplication::style()->name();
        oldPalette_ = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(GetParam().palette());
    }
    void TearDown() override {
        QApplication::setStyle(QStyleFactory::create(oldStyle_));
        QApplication::setPalette(oldPalette_);
    }

private:
    QString oldStyle_;
    QPalette oldPalette_;
};

TEST_P(WindowColors, EveryTextStandsOutFromWhatIsBehindIt) {
    TWindowFixture window;
    ASSERT_TRUE(window.Show());
    TForm1& form = window.Form();
    form.showNormal();
    form.resize(TForm1::kDesignWidth, TForm1::kDesignHeight);
    for (int page = 0; page < form.PageControl1->PageCount(); ++page) {
        form.PageControl1->SetActivePage(page);
        TWindowFixture::Settle();
        const QImage shot = form.grab().toImage();
        for (const TextPlace& place : TextsOnPage(form, page)) {
            EXPECT_GE(TextContrast(shot, place.rect), kReadable)
                << place.what << " on page " << page;
        }
    }
}

// The memo keeps its yellow, with dark text on it whatever the palette's text colour.
TEST_P(WindowColors, MemoKeepsItsYellowWithTextReadableOnIt) {
    TWindowFixture window;
    ASSERT_TRUE(window.Show());
    const QPalette memo = window->Memo1->palette();
    EXPECT_EQ(memo.color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_GE(ContrastRatio(memo.color(QPalette::Base), memo.color(QPalette::Text)), kReadable);
}

// The face of the window is the palette's, as the desktop's dialogs have it.
TEST_P(WindowColors, WindowFaceIsThePalettes) {
    TWindowFixture window;
    ASSERT_TRUE(window.Show());
    const QImage shot = window->grab().toImage();
    const QPoint belowButtons(40, window->ResetBtn->geometry().bottom() + 10);
    EXPECT_EQ(QColor(shot.pixel(belowButtons)), GetParam().palette().color(QPalette::Window));
}

QPalette FusionLight() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

INSTANTIATE_TEST_SUITE_P(Palettes, WindowColors,
                         ::testing::Values(PaletteCase{"Light", &FusionLight},
                                           PaletteCase{"Dark", &DarkPalette}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace skrivel
