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

// A ring of black with a white inside, a white outside and a diagonal gap that a
// 4-connected fill must not cross.
TEST(Canvas, SurfaceFillStaysInsideItsFourConnectedArea) {
    TCanvas canvas(20, 20);
    canvas.SetPenColor(clBlack);
    canvas.SetPenWidth(1);
    for (int i = 2; i <= 12; ++i) {
        canvas.SetPixel(i, 2, clBlack);
        canvas.SetPixel(i, 12, clBlack);
        canvas.SetPixel(2, i, clBlack);
        canvas.SetPixel(12, i, clBlack);
    }
    // Open a diagonal-only gap at the corner.
    canvas.SetPixel(12, 12, clWhite);
    canvas.SetPixel(13, 13, clWhite);
    canvas.SetBrushColor(clRed);
    canvas.FloodFill(6, 6, canvas.Pixel(6, 6));
    const QImage& image = canvas.Image();
    EXPECT_EQ(CountColor(image, clRed), 9 * 9);
    EXPECT_EQ(PixelAt(image, 0, 0), clWhite);

    // Filling with the colour already there changes nothing and ends.
    canvas.SetBrushColor(clRed);
    canvas.FloodFill(6, 6, clRed);
    EXPECT_EQ(CountColor(canvas.Image(), clRed), 81);

    // Filling the black ring recolours the whole ring and nothing else.
    canvas.SetBrushColor(clBlue);
    canvas.FloodFill(2, 2, canvas.Pixel(2, 2));
    EXPECT_EQ(CountColor(canvas.Image(), clBlack), 0);
    EXPECT_EQ(CountColor(canvas.Image(), clBlue), 4 * 10 - 1);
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
    canvas.SetPixel(3, 3, clBlue);
    canvas.SetPixel(9, 9, clBlue);
    canvas.SetSize(20, 5);
    EXPECT_EQ(canvas.Width(), 20);
    EXPECT_EQ(canvas.Height(), 5);
    EXPECT_EQ(canvas.Pixel(3, 3), clBlue);
    EXPECT_EQ(CountColor(canvas.Image(), clBlue), 1);
}

// A resize for a full repaint takes the canvas's own buffer again, but never one that an image
// handed out still shows.
TEST(Canvas, AResizeToRepaintLeavesImagesHandedOutAsTheyWere) {
    TCanvas canvas(200, 100);
    const auto paint = [&](TColor colour) {
        canvas.SetBrushColor(colour);
        canvas.FillRect(0, 0, canvas.Width(), canvas.Height());
    };
    paint(clRed);
    const QImage first = canvas.Image();
    const struct {
        int w, h;
        bool hold;
        TColor colour;
    } steps[] = {{190, 95, false, clBlue}, {200, 100, true, clLime}, {180, 100, true, clYellow},
                 {200, 100, false, clBlack}, {20, 10, false, clGray}, {200, 100, false, clBlue}};
    std::vector<std::pair<QImage, TColor>> held;
    for (const auto& step : steps) {
        canvas.SetSizeToRepaint(step.w, step.h);
        ASSERT_EQ(canvas.Width(), step.w);
        ASSERT_EQ(canvas.Height(), step.h);
        paint(step.colour);
        EXPECT_EQ(CountColor(canvas.Image(), step.colour), step.w * step.h);
        if (step.hold) held.push_back({canvas.Image(), step.colour});
    }
    EXPECT_EQ(CountColor(first, clRed), 200 * 100);
    for (const auto& [image, colour] : held)
        EXPECT_EQ(CountColor(image, colour), image.width() * image.height());
}

} // namespace
} // namespace skrivel
