// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TWorkerPool.h"
#include "raster/TCanvas.h"
#include "testkit/core/Pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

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
    // At width 1 the row next to the line stays white.
    EXPECT_EQ(PixelAt(image, 20, 11), clWhite);
    // Only two colours: no antialiased blend anywhere.
    EXPECT_EQ(CountColor(image, clBlue) + CountColor(image, clWhite), 40 * 40);
    // LineTo leaves the pen at its end, so a following LineTo carries on from there.
    EXPECT_EQ(canvas.PenPos(), QPoint(30, 10));

    // A pen 9 wide centred on row 25 covers about rows 21 to 29, so row 28 is inked and row 31 is
    // not. The first LineTo has no length; the second moves one pixel on.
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
    // Both ends lie far outside, yet their distance of 2'000'000'000 still fits a 32-bit int. What
    // is left to see is the full width at row 25.
    canvas.MoveTo(-1'000'000'000, 25);
    canvas.LineTo(1'000'000'000, 25);
    const QRect box = BoundsOf(canvas.Image(), clRed);
    EXPECT_EQ(box.left(), 0);
    EXPECT_EQ(box.right(), 49);
    // One pixel of tolerance leaves room for how the pen's width is rounded around the row.
    EXPECT_NEAR(box.center().y(), 25, 1);
}

TEST(Canvas, PixelsOutsideAreInvalid) {
    TCanvas canvas(4, 3);
    EXPECT_EQ(canvas.Pixel(0, 0), clWhite);
    // Four columns run from 0 to 3, so 4 is the first one outside.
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
    // Two separate lines give one report, because the changes have not been collected in between.
    // After TakeDirty below, the flood fill is reported anew, which makes two.
    EXPECT_EQ(reports, 1);
    const QRect dirty = canvas.TakeDirty();
    // From (10, 10), 51 x 61 pixels reach to (60, 70), so this rectangle spans both lines.
    EXPECT_TRUE(dirty.contains(QRect(10, 10, 51, 61)));
    EXPECT_FALSE(dirty.contains(QPoint(90, 90)));
    EXPECT_TRUE(canvas.TakeDirty().isEmpty());
    canvas.SetBrushColor(clRed);
    canvas.FloodFill(0, 99, clWhite);
    EXPECT_EQ(reports, 2);
}

// The changed area follows each line's own path: it holds every pixel drawn, wherever the ends
// lie, yet stays near the ink rather than the bounding box of the move.
TEST(Canvas, ChangedTilesHoldEveryDrawnPixelAndLittleElse) {
    struct TCase {
        QPoint from, to;
    };
    const TCase cases[] = {
        {{3, 4}, {196, 150}},                           // long diagonal
        {{190, 5}, {7, 140}},                           // the other way
        {{-50, 70}, {250, 90}},                         // crossing both sides
        {{100, -1'000'000'000}, {101, 1'000'000'000}},  // nearly vertical, far off
        {{-2'000'000'000, -5}, {2'000'000'000, 2'000}}, // shallow, far off
        {{64, 64}, {64, 64}},                           // a dot on a tile corner
        {{57, 41}, {47, 56}},                           // short, across tiles
        {{0, 159}, {199, 159}},                         // along the last row
        {{-30, -30}, {-3, -3}},                         // just off, wide pens reach in
    };
    for (const int width : {1, 2, 5, 10, 31}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << width << ": " << c.from.x() << "," << c.from.y()
                                            << " to " << c.to.x() << "," << c.to.y());
            TCanvas canvas(200, 160);
            canvas.TakeDirty();
            canvas.SetPenColor(clBlack);
            canvas.SetPenWidth(width);
            canvas.MoveTo(c.from.x(), c.from.y());
            canvas.LineTo(c.to.x(), c.to.y());
            const QRegion region = canvas.DirtyRegion();
            const QRect box = canvas.TakeDirty();
            EXPECT_TRUE(canvas.TakeDirtyRegion().isEmpty());
            EXPECT_EQ(region.isEmpty(), box.isEmpty());
            if (!box.isEmpty()) {
                EXPECT_TRUE(region.boundingRect().contains(box));
            }
            const QImage& image = canvas.Image();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (PixelAt(image, x, y) != clWhite) {
                        ASSERT_TRUE(region.contains(QPoint(x, y))) << x << "," << y;
                    }
            // And no more: every tile's width of every marked row holds ink.
            const int t = TCanvas::kDirtyTile;
            for (const QRect& r : region)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x0 = r.left(); x0 <= r.right(); x0 += t) {
                        int ink = 0;
                        for (int x = x0; x < std::min(x0 + t, r.right() + 1); ++x)
                            ink += PixelAt(image, x, y) != clWhite;
                        ASSERT_GT(ink, 0) << "marked without ink at " << x0 << "," << y;
                    }
        }
    }
    // A thin diagonal across the canvas marks a strip along itself, not the whole canvas.
    TCanvas canvas(800, 600);
    canvas.TakeDirty();
    canvas.MoveTo(0, 0);
    canvas.LineTo(799, 599);
    std::int64_t area = 0;
    for (const QRect& r : canvas.TakeDirtyRegion())
        area += std::int64_t(r.width()) * r.height();
    EXPECT_LT(area, 800 * 600 / 20);
}

TEST(Canvas, ChangedRectanglesJoinIntoTheirTiles) {
    TCanvas canvas(100, 50);
    canvas.TakeDirty();
    canvas.SetBrushColor(clRed);
    canvas.FillRect(3, 3, 5, 5);
    canvas.FillRect(90, 40, 200, 200);
    const QRegion region = canvas.TakeDirtyRegion();
    // Whole columns of tiles, the rows exactly.
    const int t = TCanvas::kDirtyTile;
    QRegion expected(0, 3, t, 2);
    expected += QRect(QPoint(90 / t * t, 40), QPoint(99, 49));
    EXPECT_EQ(region, expected);
    // A resize marks all of the new canvas.
    canvas.SetSize(37, 21);
    EXPECT_EQ(canvas.TakeDirtyRegion(), QRegion(0, 0, 37, 21));
}

// Lines drawn in bands of rows on several threads give the pixels, the changed area and the
// pen position of the same lines drawn on one thread, wherever they cross the bands' edges.
TEST(Canvas, LinesDrawnInBandsEqualLinesDrawnOnOneThread) {
    struct TCase {
        std::string name;
        QSize canvas;
        int width, lines, length; // lines of about `length` pixels, anywhere around the canvas
        int far = 0;              // and some that far off in both directions
    };
    const TCase cases[] = {
        {"many short images", {640, 480}, 3, 4000, 6},
        {"thin", {640, 480}, 1, 6000, 8},
        {"wide pen across bands", {500, 400}, 10, 1500, 40},
        {"long lines", {300, 700}, 5, 400, 600},
        {"far off ends", {400, 300}, 7, 800, 30, 2'000'000'000},
        {"few rows", {900, 17}, 2, 3000, 12},
    };
    TWorkerPool pool(3);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        const auto coordinate = [&](int size) {
            return std::uniform_int_distribution<int>(-20, size + 20)(random);
        };
        std::vector<TLine> lines;
        for (int i = 0; i < c.lines; ++i) {
            const QPoint from(coordinate(c.canvas.width()), coordinate(c.canvas.height()));
            std::uniform_int_distribution<int> step(-c.length, c.length);
            lines.push_back({from, from + QPoint(step(random), step(random))});
            if (c.far && i % 50 == 0) lines.push_back({QPoint(-c.far, from.y()), QPoint(c.far, 7)});
        }
        TCanvas one(c.canvas.width(), c.canvas.height()),
            banded(c.canvas.width(), c.canvas.height());
        int reports = 0;
        banded.SetOnChanged([&] { ++reports; });
        for (TCanvas* canvas : {&one, &banded}) {
            // What is there before: a stroke of another colour under the lines.
            canvas->SetPenColor(clRed);
            canvas->SetPenWidth(4);
            canvas->MoveTo(0, 0);
            canvas->LineTo(c.canvas.width(), c.canvas.height());
            canvas->TakeDirty();
        }
        reports = 0;
        one.DrawLines(lines, {c.width, clBlue});
        banded.DrawLines(lines, {c.width, clBlue}, &pool);
        EXPECT_EQ(DifferingPixels(banded.Image(), one.Image()), 0);
        EXPECT_EQ(banded.PenPos(), one.PenPos());
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(banded.DirtyRegion(), one.DirtyRegion());
        EXPECT_EQ(banded.TakeDirty(), one.TakeDirty());
    }
}

TEST(Canvas, ResizeKeepsWhatFitsAndWhitensTheRest) {
    TCanvas canvas(10, 10);
    SetPixelAt(canvas, 3, 3, clBlue);
    SetPixelAt(canvas, 9, 9, clBlue);
    // The new canvas is wider but lower: (3, 3) lies in both sizes, while row 9 is cut off. One
    // blue pixel is therefore left, and the added columns must not bring in another.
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
    } steps[] = {{190, 95, false, clBlue},   {200, 100, true, clLime}, {180, 100, true, clYellow},
                 {200, 100, false, clBlack}, {20, 10, false, clGray},  {200, 100, false, clBlue}};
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

// Room made ahead on another thread serves the next resize to repaint that fits in it, and
// later resizes within it keep it; a canvas made or resized keeping its pixels leaves it for
// that resize, and a room released serves nothing.
TEST(Canvas, RoomMadeAheadServesTheNextResizeToRepaintThatFits) {
    constexpr std::size_t kRoom = std::size_t(1000) * 1000 * sizeof(QRgb);
    enum class TBefore { Nothing, SmallerRepaint, KeepingPixels, Release };
    const struct {
        const char* name;
        TBefore before;
        bool taken;
    } table[] = {{"taken at once", TBefore::Nothing, true},
                 {"taken by a smaller repaint", TBefore::SmallerRepaint, true},
                 {"left by a resize keeping pixels", TBefore::KeepingPixels, true},
                 {"released", TBefore::Release, false}};
    for (const auto& t : table) {
        TCanvas::PrepareRoom(kRoom);
        TCanvas canvas(10, 10);
        if (t.before == TBefore::SmallerRepaint) canvas.SetSizeToRepaint(100, 100);
        if (t.before == TBefore::KeepingPixels) canvas.SetSize(100, 100);
        if (t.before == TBefore::Release) TCanvas::ReleasePreparedRoom();
        const uchar* before = canvas.Image().constBits();
        canvas.SetSizeToRepaint(800, 800);
        const uchar* at = canvas.Image().constBits();
        // The 800 x 800 canvas's own buffer would not hold 1000 x 1000; the room does.
        canvas.SetSizeToRepaint(1000, 1000);
        EXPECT_EQ(canvas.Image().constBits() == at, t.taken) << t.name;
        if (t.before == TBefore::KeepingPixels) {
            EXPECT_NE(at, before) << t.name << ": the resize keeping pixels took the room";
        }
        canvas.SetBrushColor(clBlue);
        canvas.FillRect(0, 0, 1000, 1000);
        EXPECT_EQ(CountColor(canvas.Image(), clBlue), 1000 * 1000) << t.name;
    }
}

// A view may give the canvas the memory its pixels live in: they move there at once and come
// from there at every new size, and each block goes back exactly once, when neither the canvas
// nor an image handed out uses it any more.
TEST(Canvas, PixelsLiveInTheMemoryAViewGivesAndEachBlockGoesBackOnce) {
    struct TBlock {
        std::vector<uchar> Bytes;
        int Frees = 0;
    };
    std::vector<std::unique_ptr<TBlock>> blocks;
    const auto blockOf = [&](const QImage& image) -> TBlock* {
        for (const auto& b : blocks)
            if (image.constBits() == b->Bytes.data()) return b.get();
        return nullptr;
    };
    QImage held;
    {
        TCanvas canvas(30, 20);
        SetPixelAt(canvas, 4, 5, clBlue);
        canvas.SetPixelSource([&](std::size_t bytes) {
            TBlock* b = blocks.emplace_back(std::make_unique<TBlock>()).get();
            b->Bytes.resize(bytes);
            return TCanvas::TPixelMemory{b->Bytes.data(), [b] { ++b->Frees; }};
        });
        ASSERT_NE(blockOf(canvas.Image()), nullptr) << "moved at once";
        EXPECT_EQ(CountColor(canvas.Image(), clBlue), 1);
        EXPECT_EQ(canvas.Pixel(4, 5), clBlue);
        const struct {
            const char* what;
            int w, h;
            bool toRepaint, hold;
            std::size_t blocks; // given out by then
        } steps[] = {{"grown", 40, 30, false, true, 2},
                     {"for a repaint, the last held", 38, 30, true, false, 3},
                     {"for a repaint again, the block reused", 36, 30, true, false, 3},
                     {"shrunk", 10, 10, false, false, 4}};
        for (const auto& step : steps) {
            if (step.toRepaint)
                canvas.SetSizeToRepaint(step.w, step.h);
            else
                canvas.SetSize(step.w, step.h);
            ASSERT_NE(blockOf(canvas.Image()), nullptr) << step.what;
            EXPECT_EQ(blocks.size(), step.blocks) << step.what;
            if (step.hold) {
                EXPECT_EQ(canvas.Pixel(4, 5), clBlue) << step.what;
                held = canvas.Image();
            }
        }
        canvas.SetPixelSource(nullptr);
        EXPECT_NE(blockOf(canvas.Image()), nullptr) << "the pixels stay where they are";
        canvas.SetSize(12, 12);
        EXPECT_EQ(blockOf(canvas.Image()), nullptr) << "the canvas's own memory again";
    }
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[1]->Frees, 0) << "an image handed out still shows it";
    EXPECT_EQ(CountColor(held, clBlue), 1);
    held = QImage();
    for (const auto& b : blocks)
        EXPECT_EQ(b->Frees, 1);
}

} // namespace
} // namespace skrivel
