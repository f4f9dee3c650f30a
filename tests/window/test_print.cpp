// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "output/PrintCanvas.h"
#include "testkit/window/TModalWatch.h"
#include "tests/window/PrintPages.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace skrivel {
namespace {

// ---- the square ----

TEST(PrintSquare, SideIsNineTenthsLessOneTenthOfTheShorterSide) {
    struct Case {
        int width, height, side;
    };
    // Both tenths are rounded down on their own before the subtraction: for 19 x 19 that is 171 /
    // 10 = 17 less 19 / 10 = 1, so 16, where a single 8 * 19 / 10 would give 15. Each uneven size
    // is tried in both orientations, and sizes 0 and 1 must give 0 rather than a negative side.
    for (const Case& c : {Case{480, 660, 384}, Case{660, 480, 384},
                          // 437 - 48: one more than 8 * 486 div 10.
                          Case{486, 700, 389}, Case{700, 486, 389}, Case{500, 500, 400},
                          Case{9, 100, 8}, Case{10, 10, 8}, Case{19, 19, 16}, Case{1, 1, 0},
                          Case{0, 50, 0}, Case{9917, 14033, 7934}}) {
        EXPECT_EQ(PrintSquareSide(c.width, c.height), c.side) << c.width << " x " << c.height;
    }
}

// ---- printing through Qt's PDF engine ----

struct Layout {
    const char* name;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
    QMarginsF marginsMm;
};

// GoogleTest finds this by argument-dependent lookup and prints the layout's name in failure
// messages instead of its raw bytes.
void PrintTo(const Layout& layout, std::ostream* os) {
    *os << layout.name;
}

class PdfPrint : public testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const Layout& l = GetParam();
        // setPageLayout returns false when the printer cannot take the layout. Failing here keeps
        // the test body from measuring a page with other margins.
        ASSERT_TRUE(printer.setPageLayout(
            QPageLayout(QPageSize(l.size), l.orientation, l.marginsMm, QPageLayout::Millimeter)));
    }

    // The order of these members matters: pdf is built from temp, and printer, declared last, is
    // destroyed first, while the directory still exists.
    QTemporaryDir temp;
    QString pdf = temp.filePath(QStringLiteral("page.pdf"));
    QPrinter printer{QPrinter::HighResolution};
};

TEST_P(PdfPrint, PutsTheCanvasStretchedIntoTheSquareAtTheCornerOfThePrintableArea) {
    const QRectF expected = ExpectedSquare(printer);
    // The corner is the printable area's, not the paper's.
    ASSERT_GT(expected.left(), 20);
    ASSERT_GT(expected.top(), 20);
    // The sides differ by a factor of two, so a picture that kept its proportions would not fill
    // the square and would be noticed.
    PrintBitmap(printer, Quarters(60, 30));
    ExpectSquareOnPage(pdf, expected);
}

// All four margins differ within each layout, so swapped sides show up. A5 landscape leaves 210 -
// 15 - 25 = 170 mm by 148 - 12 - 9 = 127 mm, which makes the height decide the side.
INSTANTIATE_TEST_SUITE_P(Layouts, PdfPrint,
                         testing::Values(Layout{"A4Portrait", QPageSize::A4, QPageLayout::Portrait,
                                                QMarginsF(20, 30, 10, 15)},
                                         // The printable height is the shorter side here.
                                         Layout{"A5Landscape", QPageSize::A5,
                                                QPageLayout::Landscape, QMarginsF(15, 12, 25, 9)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PdfPrintFailure, APageThatFailsToDrawLeavesNoJobAndPassesTheErrorOn) {
    QTemporaryDir temp;
    const QString pdf = temp.filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    try {
        PrintPage(printer, [](QPainter& painter, const QRect& square) {
            // The left half is painted before the throw, so the error comes from a page already
            // partly drawn and not from an empty one.
            painter.fillRect(square.adjusted(0, 0, -square.width() / 2, 0), Qt::red);
            throw std::runtime_error("the page broke");
        });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the page broke");
    }
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "no job was begun, so nothing is printed";
    EXPECT_NE(printer.printerState(), QPrinter::Active);

    // The printer is still good for the next job.
    PrintBitmap(printer, Quarters(8, 8));
    // Exactly one page shows that nothing of the broken page was carried into this job.
    EXPECT_EQ(PageCount(pdf), 1);
}

// ---- the Print button without a print service ----

TEST(PrintButton, WithoutADefaultPrinterReportsItBeforeAnyDialog) {
    ASSERT_TRUE(QPrinterInfo::defaultPrinter().isNull())
        << "a print service answers at " << PrintServiceSocket().toStdString();
    TForm1 form;
    FillQuarters(form.Canvas());
    TModalWatch boxes(/*rejectOthers=*/true);
    form.PrintBtn->click();
    // Joining the texts checks their number as well: no box gives an empty string and a second one
    // adds " | " and its text.
    EXPECT_EQ(boxes.Texts.join(" | ").toStdString(),
              "There is no default printer currently selected");
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(boxes.Icons.size(), 1);
    EXPECT_EQ(boxes.Icons[0], QMessageBox::Critical);
    EXPECT_TRUE(boxes.OtherDialogs.isEmpty()) << boxes.OtherDialogs.join(", ").toStdString();
}

} // namespace
} // namespace skrivel
