// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TDrawingSnapshot.h"
#include "testkit/core/Pixels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace skrivel {
namespace {

// An engine on a canvas of its own, its centre moved away from the canvas's middle.
struct TCentreEngine {
    std::shared_ptr<TCanvas> canvas;
    TDrawingEngine engine;
    TDrawSettings settings;

    TCentreEngine(int w, int h) : canvas(std::make_shared<TCanvas>(w, h)), engine(canvas) {
        engine.InitStrokes();
        engine.CanvasResized(w, h);
    }
    void Set(const TDrawSettings& s) {
        settings = s;
        engine.SetSettings(s);
    }
    // A stroke through points given from `from`.
    void Stroke(QPoint from, const std::vector<QPoint>& points) {
        engine.DeriveMirrorFan();
        engine.BeginStroke(from.x() + points[0].x(), from.y() + points[0].y());
        for (std::size_t i = 1; i < points.size(); ++i)
            engine.AddPoint(from.x() + points[i].x(), from.y() + points[i].y());
        engine.EndStroke();
    }
    QImage Picture() const { return canvas->Image().copy(); }
};

// Offsets from the centre whose distances from it are whole numbers, so that an image of each
// lies exactly where the mirror or turn puts it, joined along rows and columns, whose pixels
// every image of the pixel grid maps onto pixels of the image line.
const std::vector<QPoint> kWholeRadii = {{30, -40}, {30, -16}, {12, -16}, {12, -35}, {0, -35}};

struct TImageCase {
    const char* Name;
    TRotationSettings Rotation;
    TKaleidoscopeSettings Kaleidoscope;
    // Where a pixel's image lies about the centre c.
    QPoint (*Image)(QPoint p, QPoint c);
};

const TImageCase kImageCases[] = {
    {"HalfTurn",
     {180, 1, true},
     {0, 180, false},
     [](QPoint p, QPoint c) { return QPoint(2 * c.x() - p.x(), 2 * c.y() - p.y()); }},
    {"MirrorAlongTheRow",
     {36, 9, false},
     {0, 180, true},
     [](QPoint p, QPoint c) { return QPoint(p.x(), 2 * c.y() - p.y()); }},
    {"MirrorAlongTheColumn",
     {36, 9, false},
     {90, 180, true},
     [](QPoint p, QPoint c) { return QPoint(2 * c.x() - p.x(), p.y()); }},
    {"QuarterTurns",
     {90, 3, true},
     {0, 180, false},
     [](QPoint p, QPoint c) { return QPoint(c.x() + (p.y() - c.y()), c.y() - (p.x() - c.x())); }},
};

class MovedCentre : public ::testing::TestWithParam<TImageCase> {};

// Copies and mirror images lie about the moved centre, not the canvas's middle: the picture is
// unchanged, pixel for pixel, by the image about that centre.
TEST_P(MovedCentre, TheImagesLieAboutIt) {
    const TImageCase& c = GetParam();
    TCentreEngine e(240, 200);
    TDrawSettings s;
    s.Rotation = c.Rotation;
    s.Kaleidoscope = c.Kaleidoscope;
    // A thin pen: wider round caps are not drawn the same way round in every direction.
    s.Pen.Width = 1;
    e.Set(s);
    const QPoint centre(95, 118);
    e.engine.SetSymmetryCentre(centre);
    ASSERT_EQ(e.engine.SymmetryCentre(), centre);
    e.Stroke(centre, kWholeRadii);
    for (const QImage& picture : {e.Picture(), (e.engine.RedrawAll(), e.Picture())}) {
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QPoint m = c.Image({x, y}, centre);
                if (!picture.rect().contains(m)) continue;
                const bool here = PixelAt(picture, x, y) != clWhite;
                drawn += here;
                ASSERT_EQ(here, PixelAt(picture, m.x(), m.y()) != clWhite) << x << "," << y;
            }
        EXPECT_GT(drawn, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Images, MovedCentre, ::testing::ValuesIn(kImageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A stroke with no copies draws where it was drawn wherever the centre is, and a rebuild on
// many threads, which makes a plain stroke's pixels its own way, puts it there too.
TEST(MovedCentre, APlainStrokeStaysWhereItWasDrawn) {
    TCentreEngine moved(200, 160), plain(200, 160);
    moved.engine.SetSymmetryCentre({37, 121});
    const std::vector<QPoint> path = {{0, 0}, {40, 9}, {71, -30}, {90, 20}};
    moved.Stroke({20, 60}, path);
    plain.Stroke({20, 60}, path);
    EXPECT_EQ(moved.Picture(), plain.Picture());
    moved.engine.SetRedrawThreads(4);
    moved.engine.RedrawAll();
    EXPECT_EQ(moved.Picture(), plain.Picture());
}

TEST(MovedCentre, ANewCentreChangesNothingDrawnUntilARebuildWhichKeptAsDrawnKeepsEachOwn) {
    TCentreEngine e(200, 200);
    TDrawSettings s;
    s.Rotation = {90, 3, true};
    s.Kaleidoscope = {0, 90, true};
    s.Keep.AsDrawn = true;
    s.Keep.MirrorFills = true;
    e.Set(s);
    e.engine.SetSymmetryCentre({60, 70});
    e.Stroke({60, 70}, {{5, 5}, {20, 9}, {31, 30}});
    const QImage first = e.Picture();
    e.engine.SetSymmetryCentre({140, 120});
    EXPECT_EQ(e.Picture(), first) << "moving the centre draws nothing";
    e.Stroke({140, 120}, {{-3, 8}, {-25, 14}, {-40, 2}});
    e.engine.FillAt(1, 1);
    const QImage live = e.Picture();
    e.engine.RedrawAll();
    EXPECT_EQ(e.Picture(), live) << "each stroke and fill rebuilt about its own centre";

    // Not kept as drawn, the rebuild draws every stroke about the centre of now.
    TCentreEngine now(200, 200);
    now.Set(s);
    now.engine.SetSymmetryCentre({140, 120});
    now.Stroke({60, 70}, {{5, 5}, {20, 9}, {31, 30}});
    now.Stroke({140, 120}, {{-3, 8}, {-25, 14}, {-40, 2}});
    now.engine.RedrawAll();
    s.Keep.AsDrawn = false;
    e.Set(s);
    e.engine.RedrawAll();
    EXPECT_EQ(e.Picture(), now.Picture());
    EXPECT_NE(e.Picture(), live);
}

// A resize scales the centres as it scales the points: twice the canvas is the drawing made on
// it at twice the offsets.
TEST(MovedCentre, ResizeAndOpeningAtAnotherSizeScaleTheCentres) {
    TDrawSettings s;
    s.Rotation = {60, 5, true};
    s.Kaleidoscope = {15, 45, true};
    s.Keep.AsDrawn = true;
    s.Pen.Width = 1;
    const auto draw = [&s](TCentreEngine& e, int k) {
        e.Set(s);
        e.engine.SetSymmetryCentre({50 * k, 80 * k});
        e.Stroke({50 * k, 80 * k}, {{10 * k, 3 * k}, {22 * k, -9 * k}, {30 * k, -30 * k}});
        e.engine.SetSymmetryCentre({130 * k, 40 * k});
        e.Stroke({130 * k, 40 * k}, {{-4 * k, 12 * k}, {-20 * k, 25 * k}, {-9 * k, 40 * k}});
    };
    TCentreEngine small(200, 160), big(400, 320);
    draw(small, 1);
    draw(big, 2);
    big.engine.RedrawAll();
    const TDrawingDocument doc = small.engine.Document();

    small.engine.CanvasResized(400, 320);
    EXPECT_EQ(small.engine.SymmetryCentre(), QPoint(260, 80));
    EXPECT_EQ(small.Picture(), big.Picture());

    TCentreEngine opened(400, 320);
    TDrawingDocument shown = doc;
    shown.Picture = QImage();
    opened.engine.OpenDocument(shown);
    EXPECT_EQ(opened.engine.SymmetryCentre(), QPoint(260, 80));
    EXPECT_EQ(opened.Picture(), big.Picture());
}

// What recovery writes is a snapshot's document: it holds every centre, and opening it gives
// the drawing back, Undo and Redo included.
TEST(MovedCentre, SnapshotsAndHistoryKeepEachCentre) {
    TCentreEngine e(200, 200);
    TDrawSettings s;
    s.Rotation = {120, 2, true};
    s.Keep.AsDrawn = true;
    e.Set(s);
    e.engine.SetSymmetryCentre({40, 50});
    e.Stroke({40, 50}, {{5, 5}, {30, 10}, {20, 40}});
    e.engine.SetSymmetryCentre({150, 130});
    e.Stroke({150, 130}, {{-5, 5}, {-30, 10}, {-20, 40}});
    const QImage drawn = e.Picture();
    TDrawingDocument doc;
    ASSERT_TRUE(e.engine.Snapshot().TakeDocument(doc));
    EXPECT_EQ(doc.SymmetryCentre, (TOffset{50, 30}));
    ASSERT_EQ(doc.Strokes.size(), 2u);
    EXPECT_EQ(doc.SymmetryOf(doc.Strokes[0]).Centre, (TOffset{-60, -50}));

    TCentreEngine restored(200, 200);
    doc.Picture = QImage();
    restored.engine.OpenDocument(doc);
    EXPECT_EQ(restored.Picture(), drawn);
    e.engine.Undo();
    e.engine.Redo();
    EXPECT_EQ(e.Picture(), drawn);
}

TEST(MovedCentre, TheGuidesMarkItAndRunThroughIt) {
    TCentreEngine e(200, 200);
    TDrawSettings s;
    s.Guides.ShowMirrors = true;
    e.Set(s);
    e.engine.RedrawAll();
    const QImage middle = e.Picture();
    EXPECT_EQ(PixelAt(middle, 100, 30), clBlack) << "the cross through the middle";
    e.engine.SetSymmetryCentre({50, 150});
    e.engine.RedrawAll();
    const QImage moved = e.Picture();
    EXPECT_EQ(PixelAt(moved, 100, 30), clWhite);
    EXPECT_EQ(PixelAt(moved, 50, 30), clBlack);
    EXPECT_EQ(PixelAt(moved, 180, 150), clBlack);
    // The ring round the centre: on it, and inside it off the cross.
    EXPECT_EQ(PixelAt(moved, 56, 144), clBlack);
    EXPECT_EQ(PixelAt(moved, 44, 156), clBlack);
    EXPECT_EQ(PixelAt(moved, 53, 147), clWhite);
    // Back in the middle, the guides are as they always were.
    e.engine.ResetSymmetryCentre();
    e.engine.RedrawAll();
    EXPECT_EQ(e.Picture(), middle);
}

} // namespace
} // namespace skrivel
