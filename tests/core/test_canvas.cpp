#include "raster/TCanvas.h"
#include "testkit/core/Pixels.h"

#include <gtest/gtest.h>

namespace skrivel {
namespace {

TEST(Canvas, LinesAreAliasedInThePenColourAndWidth) {
    TCanvas canvas(40, 40);
    canvas.SetPenColor(clBlue);
    canvas.SetPenWidth(1);
    canvas.MoveTo(5, 10);
    canvas.LineTo(30, 10);
    const QImage& image = canvas.Image();
    EXPECT_EQ(PixelAt(image, 5, 10), clBlue);
    EXPECT_EQ(PixelAt(image, 20, 10), clBlue);
    EXPECT_EQ(PixelAt(image, 20, 11), clWhite);
    // Only two colours: no antialiased blend anywhere.
    EXPECT_EQ(CountColor(image, clBlue) + CountColor(image, clWhite), 40 * 40);
    EXPECT_EQ(canvas.PenPos(), QPoint(30, 10));

    canvas.SetPenWidth(9);
    canvas.MoveTo(20, 25);
    canvas.LineTo(20, 25);
    canvas.LineTo(21, 25);
    EXPECT_EQ(PixelAt(canvas.Image(), 20, 28), clBlue) << "a wide pen covers its width";
    EXPECT_EQ(PixelAt(canvas.Image(), 20, 31), clWhite);
}

TEST(Canvas, FarOffLinesAreClippedNotLost) {
    TCanvas canvas(50, 50);
    canvas.SetPenColor(clRed);
    canvas.SetPenWidth(3);
    canvas.MoveTo(-1'000'000'000, 25);
    canvas.LineTo(1'000'000'000, 25);
    const QRect box = BoundsOf(canvas.Image(), clRed);
    EXPECT_EQ(box.left(), 0);
    EXPECT_EQ(box.right(), 49);
    EXPECT_NEAR(box.center().y(), 25, 1);
}

TEST(Canvas, PixelsOutsideAreInvalid) {
    TCanvas canvas(4, 3);
    EXPECT_EQ(canvas.Pixel(0, 0), clWhite);
    EXPECT_EQ(canvas.Pixel(4, 0), TCanvas::CLR_INVALID);
    EXPECT_EQ(canvas.Pixel(0, -1), TCanvas::CLR_INVALID);
}

TEST(Canvas, ChangesAreReportedOnceAndCollectedAsOneRectangle) {
    TCanvas canvas(100, 100);
    int reports = 0;
    canvas.SetOnChanged([&] { ++reports; });
    canvas.SetPenColor(clBlack);
    canvas.SetPenWidth(1);
    canvas.MoveTo(10, 10);
    canvas.LineTo(20, 10);
    canvas.MoveTo(50, 60);
    canvas.LineTo(60, 70);
    EXPECT_EQ(reports, 1);
    const QRect dirty = canvas.TakeDirty();
    EXPECT_TRUE(dirty.contains(QRect(10, 10, 51, 61)));
    EXPECT_FALSE(dirty.contains(QPoint(90, 90)));
    EXPECT_TRUE(canvas.TakeDirty().isEmpty());
    canvas.SetBrushColor(clRed);
    canvas.FloodFill(0, 99, clWhite);
    EXPECT_EQ(reports, 2);
}

TEST(Canvas, ResizeKeepsWhatFitsAndWhitensTheRest) {
    TCanvas canvas(10, 10);
    SetPixelAt(canvas, 3, 3, clBlue);
    SetPixelAt(canvas, 9, 9, clBlue);
    canvas.SetSize(20, 5);
    EXPECT_EQ(canvas.Width(), 20);
    EXPECT_EQ(canvas.Height(), 5);
    EXPECT_EQ(canvas.Pixel(3, 3), clBlue);
    EXPECT_EQ(CountColor(canvas.Image(), clBlue), 1);
}

} // namespace
} // namespace skrivel
