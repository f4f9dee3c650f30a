// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "app/TForm1.h"
#include "base/Exceptions.h"
#include "drawing/TDrawingEngine.h"
#include "output/DrawingFile.h"
#include "output/PrintCanvas.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"
#include "tests/window/PrintPages.h"
#include "widgets/TControls.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace skrivel {
namespace {

// ---- the square ----

TEST(PrintSquare, SideIsNineTenthsLessOneTenthOfTheShorterSide) {
    struct Case {
        int width, height, side;
    };
    // Each tenth is rounded down on its own, so the side can be more than eight tenths: 19 x 19
    // gives 17 - 1 = 16, where 8 * 19 div 10 is 15. The swapped pairs show that the orientation
    // makes no difference, and shorter sides of 0 and 1 give an empty square, never a negative
    // one.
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
    // Becomes the suffix of the test's name, so it has to be unique within the suite and hold
    // nothing but letters, digits and underscores.
    const char* name;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
    // Left, top, right and bottom, in the order QMarginsF takes them.
    QMarginsF marginsMm;
};

// GoogleTest finds this by the argument's type and uses it in its messages; without it a parameter
// would be shown as raw bytes.
void PrintTo(const Layout& layout, std::ostream* os) {
    *os << layout.name;
}

class PdfPrint : public testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no page is printed without
        // a folder or with a layout the printer refused.
        ASSERT_TRUE(temp.isValid());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const Layout& l = GetParam();
        ASSERT_TRUE(printer.setPageLayout(
            QPageLayout(QPageSize(l.size), l.orientation, l.marginsMm, QPageLayout::Millimeter)));
    }

    // Must stay declared before pdf, whose initialiser asks it for a path. Members are destroyed
    // in reverse order, so the folder also outlives the printer that writes into it.
    QTemporaryDir temp;
    QString pdf = temp.filePath(QStringLiteral("page.pdf"));
    QPrinter printer{QPrinter::HighResolution};
};

TEST_P(PdfPrint, PutsTheCanvasStretchedIntoTheSquareAtTheCornerOfThePrintableArea) {
    // Worked out from the printer's layout before the job runs. The two checks that follow keep
    // the square well clear of the paper's corner; with tiny margins, a page drawn from the wrong
    // origin could still pass.
    const QRectF expected = ExpectedSquare(printer);
    // The corner is the printable area's, not the paper's.
    ASSERT_GT(expected.left(), 20);
    ASSERT_GT(expected.top(), 20);
    // 60 x 30 is not square, so a print that kept the picture's proportions would leave part of
    // the square uncovered.
    PrintBitmap(printer, Quarters(60, 30));
    ExpectSquareOnPage(pdf, expected);
}

// A4 less its margins is 210 - 20 - 10 = 180 mm wide and 297 - 30 - 15 = 252 mm high, so the width
// sets the square; A5 on its side leaves 170 mm by 148 - 12 - 9 = 127 mm, so the height does. The
// four margins of a layout all differ, which lets a mix-up between them show.
INSTANTIATE_TEST_SUITE_P(Layouts, PdfPrint,
                         testing::Values(Layout{"A4Portrait", QPageSize::A4, QPageLayout::Portrait,
                                                QMarginsF(20, 30, 10, 15)},
                                         // The printable height is the shorter side here.
                                         Layout{"A5Landscape", QPageSize::A5,
                                                QPageLayout::Landscape, QMarginsF(15, 12, 25, 9)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The drawing printed through Qt's PDF output: the page's picture is the drawing rebuilt at the
// printer's resolution, exactly what --export makes at the square's size, in lossless bands.
TEST(PdfPrintDrawing, RendersTheDrawingAtThePrintersResolutionLosslessly) {
    QTemporaryDir temp;
    const QString pdf = temp.filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Has to come before the side is worked out, because width() and height() count device pixels.
    // At 300 dpi the 180 mm of printable width are about 2126 pixels, which makes a side of about
    // 1700.
    printer.setResolution(300);
    ASSERT_TRUE(
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(20, 30, 10, 15), QPageLayout::Millimeter)));
    const int side = PrintSquareSide(printer.width(), printer.height());
    // More than twice the rows of one band means at least three bands, so the checks on the images
    // below also cover the joins between them.
    ASSERT_GT(side, 2 * PrintBandRows(side)) << "the page comes in several bands";

    auto canvas = std::make_shared<TCanvas>();
    // Neither square nor anywhere near the size of the printed side, so images of the full side's
    // width cannot be the canvas's own pixels copied to the page.
    canvas->SetSize(160, 100);
    TDrawingEngine engine(canvas);
    engine.OpenDocument(RingDrawing());
    ASSERT_EQ(engine.FillsShown(), 1);
    PrintDrawing(printer, engine);

    // Each image has to span the full width, so the heights must add up to the side: a smaller sum
    // means a lost band, a larger one a repeated band.
    int height = 0;
    for (const PdfImage& image : PdfImages(pdf)) {
        EXPECT_EQ(image.width, side);
        EXPECT_NE(image.encoding.toStdString(), "jpeg") << "stored lossily";
        height += image.height;
    }
    EXPECT_EQ(height, side);

    const QString drawing = temp.filePath(QStringLiteral("ring.skrivel"));
    const QString exported = temp.filePath(QStringLiteral("ring.png"));
    // The reference takes another route, through a saved file and the export, and not through the
    // engine above. Both routes have to agree on every pixel.
    SaveDrawingToFile(drawing, RingDrawing());
    ExportDrawing(drawing, exported, QSize(side, side), 0, false);
    // QImage's comparison also looks at the pixel format, and a PNG may load in a different one,
    // so it is converted before comparing.
    const QImage want = QImage(exported).convertToFormat(QImage::Format_RGB32);
    const QImage got = StackedImages(pdf);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got, want) << "the page is the drawing exported at the square's size";
    // The fill is in it, at this size.
    EXPECT_EQ(got.pixel(side / 2 + side / 20, side / 2 + side / 20), ColorToRgb(clBlue));
}

// The page's picture is rendered on a canvas not whitened first: whichever way the drawing is
// rebuilt (fills replayed, strokes alone in bands, nothing at all), every pixel is painted, the
// paper white where nothing is drawn.
TEST(PrintPicture, IsWhiteWhereNothingIsDrawnHoweverTheDrawingIsRebuilt) {
    TDrawingDocument filled = RingDrawing();
    TDrawingDocument strokes = filled;
    strokes.Fills.clear();
    TDrawingDocument empty = filled;
    empty.Strokes.clear();
    empty.Fills.clear();
    const struct {
        const char* name;
        // A reference, so the three documents above must outlive the table, and changing one of
        // them after this point would change its case too.
        const TDrawingDocument& doc;
    } cases[] = {{"filled", filled}, {"strokes", strokes}, {"empty", empty}};
    const int side = 701;
    for (const auto& c : cases) {
        const QImage picture = RenderPrintPicture(c.doc, side);
        ASSERT_EQ(picture.size(), QSize(side, side)) << c.name;
        // The four corners and a point in the middle near the top, (350, 87) for a side of 701.
        // They have to lie outside what RingDrawing draws and fills, so a change to that drawing
        // may mean moving them.
        for (const QPoint p : {QPoint(0, 0), QPoint(side - 1, 0), QPoint(side / 2, side / 8),
                               QPoint(0, side - 1), QPoint(side - 1, side - 1)})
            EXPECT_EQ(picture.pixel(p), ColorToRgb(clWhite))
                << c.name << " at " << p.x() << "," << p.y();
    }
}

// A PDF job is written by the program itself: the same page as the painter makes of the same
// picture (paper, bands, their places), lossless, in a drawing's few colours and in many.
TEST(PdfPrintDrawing, TheProgramsOwnPdfIsThePagesPainterWouldMake) {
    struct Case {
        const char* name;
        QPageSize::PageSizeId size;
        QPageLayout::Orientation orientation;
        QMarginsF marginsMm;
        int resolution;
        // With fullPage the printer measures the whole paper from its corner and ignores the
        // margins in width() and height(); manyColours overwrites part of the drawing with a
        // colour pattern.
        bool fullPage, manyColours;
    };
    for (const Case& c : {Case{"A4 portrait, a drawing", QPageSize::A4, QPageLayout::Portrait,
                               QMarginsF(20, 30, 10, 15), 300, false, false},
                          Case{"A5 landscape, many colours", QPageSize::A5, QPageLayout::Landscape,
                               QMarginsF(15, 12, 25, 9), 400, false, true},
                          Case{"Letter, the full page", QPageSize::Letter, QPageLayout::Portrait,
                               QMarginsF(11, 7, 5, 3), 300, true, false}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(c.resolution);
        ASSERT_TRUE(printer.setPageLayout(
            QPageLayout(QPageSize(c.size), c.orientation, c.marginsMm, QPageLayout::Millimeter)));
        // Changes width() and height(), so it must precede the side. Letter at 300 dpi is 2550
        // pixels wide as a full page, giving 2295 - 255 = 2040; within its margins the width would
        // be about 2361.
        printer.setFullPage(c.fullPage);
        const int side = PrintSquareSide(printer.width(), printer.height());
        ASSERT_GT(side, 2 * PrintBandRows(side)) << "the page comes in several bands";
        QImage picture = RenderPrintPicture(RingDrawing(), side);
        // Every third column gets colours that follow its position: pixel (300, 10) becomes red
        // 44, green 10, blue 54. That makes far more than 256 colours, too many for a palette of
        // one byte per pixel, while the columns between keep the drawing's.
        if (c.manyColours)
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; x += 3)
                    picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));

        // One printer and one picture serve both jobs and only the file name changes in between,
        // so a difference between the files comes from the way they were written.
        const QString painted = temp.filePath(QStringLiteral("painted.pdf"));
        const QString own = temp.filePath(QStringLiteral("own.pdf"));
        printer.setOutputFileName(painted);
        PrintPicture(printer, picture, side, TPrintPath::Painter);
        printer.setOutputFileName(own);
        // The second call names no path and leaves the choice to PrintPicture. This check makes
        // sure the choice is not the painter, which would compare the painter's output with
        // itself.
        ASSERT_TRUE(PrintsOwnPdf(printer));
        PrintPicture(printer, picture, side);

        EXPECT_EQ(PageCount(own), 1);
        EXPECT_EQ(PageSizeOf(own), PageSizeOf(painted));
        const std::vector<PdfImage> want = PdfImages(painted), got = PdfImages(own);
        ASSERT_EQ(got.size(), want.size());
        // Compared band by band, since bands cut at other rows could still add up to the same
        // picture.
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].width, want[i].width) << "band " << i;
            EXPECT_EQ(got[i].height, want[i].height) << "band " << i;
            EXPECT_NE(got[i].encoding.toStdString(), "jpeg") << "stored lossily";
        }
        EXPECT_EQ(StackedImages(own), picture) << "the bands are the picture, every pixel";
        // Rasterised at 3/7 of the printer's resolution, no edge falls on a tie between two
        // pixels, and a band a printer pixel out of place shows.
        const QImage ownPage = RasterisePage(own, 3 * c.resolution / 7);
        // Two null images compare equal, so without this a rasteriser that failed on both files
        // would pass the next check.
        ASSERT_FALSE(ownPage.isNull());
        // The division is in whole numbers: 300 dpi gives 900 / 7 = 128 and 400 dpi gives 1200 / 7
        // = 171, the same for both files.
        EXPECT_EQ(ownPage, RasterisePage(painted, 3 * c.resolution / 7))
            << "the bands lie where the painter puts them";
    }
}

// A PDF file that cannot be made or written is the job's failure, with the printer's own texts,
// and a device named as the file stays.
TEST(PdfPrintDrawing, AFileThatCannotBeWrittenFailsTheJob) {
    QTemporaryDir temp;
    struct Case {
        QString file;
        const char* text;
    };
    // The two files fail at different stages. A path in a missing folder cannot be opened at all,
    // while /dev/full opens and then refuses each write as if the disk were full, so the error
    // comes after the job has started.
    for (const Case& c : {Case{temp.filePath(QStringLiteral("no/such/folder/page.pdf")),
                               "The print job could not be started"},
                          Case{QStringLiteral("/dev/full"), "The print job failed"}}) {
        SCOPED_TRACE(c.file.toStdString());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(c.file);
        printer.setResolution(150);
        ASSERT_TRUE(PrintsOwnPdf(printer));
        const int side = PrintSquareSide(printer.width(), printer.height());
        try {
            PrintPicture(printer, RenderPrintPicture(RingDrawing(), side), side);
            // Reached only when nothing was thrown. An exception of a type other than EPrinter
            // passes the handler below and is reported by GoogleTest as a failure.
            ADD_FAILURE() << "the job did not fail";
        } catch (const EPrinter& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/full")).exists()) << "the device stays";
}

// What the window shows decides how the page is made: a canvas its drawing rebuilds exactly
// (strokes drawn with the mouse under any settings, a fill) is rendered at the printer's
// resolution; pixels no drawing can make again are printed stretched, as they always were.
struct TWindowPrint {
    const char* name;
    // Run on a window that is already shown, because it works the controls and the mouse as a user
    // would.
    std::function<void(TWindowFixture&)> make;
    bool rendered;
};

void PrintTo(const TWindowPrint& c, std::ostream* os) {
    *os << c.name;
}

class WindowPrint : public testing::TestWithParam<TWindowPrint> {};

TEST_P(WindowPrint, RendersWhatTheDrawingRebuildsAndStretchesTheRest) {
    TWindowFixture form;
    ASSERT_TRUE(form.Show());
    GetParam().make(form);
    QTemporaryDir temp;
    const QString pdf = temp.filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(150);
    const int side = PrintSquareSide(printer.width(), printer.height());
    PrintDrawing(printer, form->Engine());
    const std::vector<PdfImage> images = PdfImages(pdf);
    ASSERT_FALSE(images.empty());
    // The width of the first stored image tells the two ways apart: a rendered page holds bands as
    // wide as the square, a stretched one holds the canvas at its own width and leaves the scaling
    // to the page.
    if (GetParam().rendered)
        EXPECT_EQ(images.front().width, side);
    else
        EXPECT_EQ(images.front().width, form.Picture().width());
}

// The first two windows are drawn through the mouse, so the engine has the strokes and fills to
// rebuild them. The last is painted straight onto the canvas, which leaves the engine no strokes
// for those pixels.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowPrint,
    testing::Values(TWindowPrint{"DrawnAndFilled",
                                 [](TWindowFixture& form) {
                                     form->WidthUD->setValue(5);
                                     // Ends where it began, which closes the triangle; the right
                                     // click at (110, 90) then lands inside it and the fill is
                                     // held by the lines.
                                     form.Drag({{40, 40}, {200, 60}, {120, 200}, {40, 40}});
                                     form.Click(Qt::RightButton, {110, 90});
                                 },
                                 true},
                    TWindowPrint{"DrawnUnderRotationAndKaleidoscope",
                                 [](TWindowFixture& form) {
                                     // Set before the drag, so that the stroke is drawn with both
                                     // settings in force.
                                     form->RotateCheck->setChecked(true);
                                     form->KaleidoscopeCheck->setChecked(true);
                                     form.Drag({{100, 80}, {160, 90}, {190, 170}});
                                     form.Click(Qt::RightButton, {5, 5});
                                 },
                                 true},
                    TWindowPrint{"PixelsOfNoDrawing",
                                 [](TWindowFixture& form) { FillQuarters(form->Canvas()); },
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PdfPrintFailure, APageThatFailsToDrawLeavesNoJobAndPassesTheErrorOn) {
    QTemporaryDir temp;
    const QString pdf = temp.filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    try {
        PrintPage(printer, [](QPainter& painter, const QRect& square) {
            // Paints the left half before throwing, so the error arrives with the page partly
            // drawn and not before any output.
            painter.fillRect(square.adjusted(0, 0, -square.width() / 2, 0), Qt::red);
            throw std::runtime_error("the page broke");
        });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The text must arrive unchanged, which shows that the callback's own error comes through
        // and is not replaced by a printing error.
        EXPECT_STREQ(e.what(), "the page broke");
    }
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "no job was begun, so nothing is printed";
    // A printer left active would refuse the painter of the next job.
    EXPECT_NE(printer.printerState(), QPrinter::Active);

    // The printer is still good for the next job.
    PrintBitmap(printer, Quarters(8, 8));
    // The second job uses the same printer and file name; a single page shows that nothing of the
    // broken one was carried over.
    EXPECT_EQ(PageCount(pdf), 1);
}

// ---- the Print button without a print service ----

TEST(PrintButton, WithoutADefaultPrinterReportsItBeforeAnyDialog) {
    // A condition of the machine, not of the program: with a default printer the click would go
    // past the message tested here, so the test stops at once and names the service's address.
    ASSERT_TRUE(QPrinterInfo::defaultPrinter().isNull())
        << "a print service answers at " << PrintServiceSocket().toStdString();
    TForm1 form;
    FillQuarters(form.Canvas());
    // Must exist before the click, which does not return until the modal message box is closed.
    // Rejecting other dialogs keeps an unexpected print dialog from blocking the test and records
    // it for the last check.
    TModalWatch boxes(/*rejectOthers=*/true);
    form.PrintBtn->click();
    EXPECT_EQ(boxes.Texts.join(" | ").toStdString(),
              "There is no default printer currently selected");
    ASSERT_EQ(boxes.Icons.size(), 1);
    EXPECT_EQ(boxes.Icons[0], QMessageBox::Critical);
    EXPECT_TRUE(boxes.OtherDialogs.isEmpty()) << boxes.OtherDialogs.join(", ").toStdString();
}

} // namespace
} // namespace skrivel
