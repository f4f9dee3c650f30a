// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "testkit/core/Pixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace skrivel {
namespace {

// One action of a drawing: a stroke through offsets from the centre, or a fill at one, each
// with the rotation and kaleidoscope switches of its moment.
struct TAction {
    std::vector<QPoint> Points;
    bool Rotate = false;
    bool Kaleidoscope = false;
};

// A drawing made of strokes under different symmetry with fills between them, on a canvas whose
// centre is at (side / 2, side / 2).
class Drawer {
public:
    explicit Drawer(int side, bool keep = true) : side_(side) {
        engine.InitStrokes();
        engine.CanvasResized(side, side);
        settings.Rotation = {90, 3, false};
        settings.Keep.AsDrawn = keep;
        engine.SetSettings(settings);
    }

    // Offsets are given for a 200-pixel canvas and scaled with the side.
    void Do(const TAction& a) {
        settings.Rotation.Active = a.Rotate;
        settings.Kaleidoscope.Active = a.Kaleidoscope;
        engine.SetSettings(settings);
        const int c = side_ / 2;
        const auto at = [&](QPoint p) {
            return QPoint(c + p.x() * side_ / 200, c + p.y() * side_ / 200);
        };
        if (a.Points.size() == 1) {
            engine.FillAt(at(a.Points[0]).x(), at(a.Points[0]).y());
            return;
        }
        engine.DeriveMirrorFan();
        engine.BeginStroke(at(a.Points[0]).x(), at(a.Points[0]).y());
        for (std::size_t i = 1; i < a.Points.size(); ++i)
            engine.AddPoint(at(a.Points[i]).x(), at(a.Points[i]).y());
        engine.EndStroke();
    }
    void DoAll(const std::vector<TAction>& actions) {
        for (const TAction& a : actions)
            Do(a);
        // The settings of now differ from those of every stroke.
        settings.Rotation = {45, 1, true};
        settings.Kaleidoscope.Active = false;
        engine.SetSettings(settings);
    }
    QImage Picture() const { return canvas->Image().copy(); }

    int side_;
    TDrawSettings settings;
    std::shared_ptr<TCanvas> canvas = std::make_shared<TCanvas>(side_, side_);
    TDrawingEngine engine{canvas};
};

// A square drawn with rotated copies, a fill inside it, a plain stroke through the fill, then a
// fill of the outside.
const std::vector<TAction> kDrawing = {
    {{{-60, -60}, {-20, -60}, {-20, -20}, {-60, -20}, {-60, -60}}, true, false},
    {{{-40, -40}}},
    {{{-80, 80}, {80, 80}, {80, 40}}, false, false},
    {{{90, -10}}},
    {{{-10, 90}, {10, 60}}, false, true},
};

// What happens to the drawing after it is made; each must leave the picture it had as drawn.
struct KeptCase {
    const char* name;
    std::function<void(Drawer&)> act;
};

const KeptCase kKeptCases[] = {
    {"Refresh", [](Drawer& d) { d.engine.RedrawAll(); }},
    {"UndoThenRedo",
     [](Drawer& d) {
         d.engine.Undo();
         d.engine.Undo();
         d.engine.Redo();
         d.engine.Redo();
     }},
    {"ClearThenUndo",
     [](Drawer& d) {
         d.engine.Clear();
         d.engine.Undo();
     }},
    {"ResizeThereAndBack",
     [](Drawer& d) {
         d.engine.CanvasResized(300, 300);
         d.engine.CanvasResized(200, 200);
     }},
    {"OpenedElsewhere",
     [](Drawer& d) {
         const TDrawingDocument doc = d.engine.Document();
         Drawer other(200);
         other.engine.OpenDocument(doc);
         d.engine.OpenDocument(other.engine.Document());
     }},
};

class KeptAsDrawn : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptAsDrawn, EveryRebuildShowsThePictureAsItWasDrawn) {
    Drawer d(200);
    d.DoAll(kDrawing);
    const QImage drawn = d.Picture();
    ASSERT_GT(CountColor(drawn, clRed), 0);
    GetParam().act(d);
    EXPECT_EQ(d.engine.FillsShown(), 2);
    EXPECT_EQ(d.Picture(), drawn) << FirstDifference(d.Picture(), drawn);
}

INSTANTIATE_TEST_SUITE_P(Rebuilds, KeptAsDrawn, ::testing::ValuesIn(kKeptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeptAsDrawnSizes, ADrawingOpenedAtAnotherSizeIsTheDrawingMadeAtThatSize) {
    Drawer small(200);
    small.DoAll(kDrawing);
    for (const int side : {300, 400}) {
        Drawer big(side);
        big.DoAll(kDrawing);
        Drawer opened(side, false);
        opened.engine.OpenDocument(small.engine.Document());
        EXPECT_EQ(opened.engine.FillsShown(), 2) << side;
        EXPECT_EQ(opened.Picture(), big.Picture())
            << side << FirstDifference(opened.Picture(), big.Picture());
    }
}

TEST(KeptAsDrawnHistory, UndoTakesBackTheNewestActionStrokeOrFill) {
    Drawer d(200);
    d.DoAll({kDrawing[0]});
    const QImage square = d.Picture();
    d.Do(kDrawing[1]);
    const QImage filled = d.Picture();
    ASSERT_NE(filled, square);
    EXPECT_TRUE(d.engine.CanUndo());
    EXPECT_TRUE(d.engine.Undo());
    EXPECT_EQ(d.engine.StrokeCount(), 1) << "the fill went, not the stroke";
    EXPECT_EQ(d.Picture(), square);
    EXPECT_TRUE(d.engine.Redo());
    EXPECT_EQ(d.Picture(), filled);
    d.Do(kDrawing[3]);
    EXPECT_FALSE(d.engine.CanRedo()) << "a kept fill is an action of its own";
}

TEST(KeptAsDrawnSwitch, TurnedOnLaterKeepsWhatWasDrawnBefore) {
    Drawer d(200, false);
    d.DoAll({kDrawing[0], kDrawing[2], kDrawing[4]});
    const QImage drawn = d.Picture();
    d.settings.Keep.AsDrawn = true;
    d.engine.SetSettings(d.settings);
    d.engine.RedrawAll();
    EXPECT_EQ(d.Picture(), drawn);
}

TEST(NotKeptAsDrawn, RebuildsDropTheFillsAndTheirRecords) {
    Drawer d(200, false);
    d.DoAll(kDrawing);
    EXPECT_EQ(d.engine.FillsShown(), 2);
    EXPECT_EQ(d.engine.Document().Fills.size(), 2u) << "the record holds what the canvas shows";
    d.engine.RedrawAll();
    EXPECT_EQ(d.engine.FillsShown(), 0);
    EXPECT_TRUE(d.engine.Document().Fills.empty());
    EXPECT_EQ(CountColor(d.Picture(), clRed), 0);
}

// ---- mirror fills ----

struct MirrorCase {
    const char* name;
    bool rotate, kaleidoscope;
    // Where a pixel's image lies on the 201-pixel canvas.
    QPoint (*image)(QPoint);
};

const MirrorCase kMirrorCases[] = {
    {"HalfTurn", true, false, [](QPoint p) { return QPoint(200 - p.x(), 200 - p.y()); }},
    {"HorizontalMirror", false, true, [](QPoint p) { return QPoint(p.x(), 200 - p.y()); }},
};

class MirrorFills : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorFills, GiveAPictureInvariantUnderTheActiveImages) {
    const MirrorCase& c = GetParam();
    auto canvas = std::make_shared<TCanvas>(201, 201);
    TDrawingEngine engine(canvas);
    engine.InitStrokes();
    engine.CanvasResized(201, 201);
    TDrawSettings s;
    s.Rotation = {180, 1, c.rotate};
    s.Kaleidoscope = {0, 180, c.kaleidoscope};
    s.Keep.MirrorFills = true;
    engine.SetSettings(s);
    engine.DeriveMirrorFan();
    // A line across the canvas above the centre; its image lies below it.
    engine.BeginStroke(-100, 70);
    engine.AddPoint(300, 70);
    engine.EndStroke();
    engine.FillAt(30, 10);
    const QImage picture = canvas->Image().copy();
    const TColor fill = s.Pen.FillColor;
    ASSERT_EQ(PixelAt(picture, 170, 190), fill) << "the image of the click is filled too";
    int filled = 0;
    for (int y = 0; y < 201; ++y)
        for (int x = 0; x < 201; ++x) {
            const QPoint m = c.image({x, y});
            const bool here = PixelAt(picture, x, y) == fill;
            filled += here;
            ASSERT_EQ(here, PixelAt(picture, m.x(), m.y()) == fill) << x << "," << y;
        }
    EXPECT_GT(filled, 201 * 40);
    // Kept as drawn, a rebuild makes the same union.
    s.Keep.AsDrawn = true;
    engine.SetSettings(s);
    const QImage before = picture.copy();
    engine.RedrawAll();
    EXPECT_EQ(canvas->Image().copy(), before);
}

INSTANTIATE_TEST_SUITE_P(Images, MirrorFills, ::testing::ValuesIn(kMirrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace skrivel
