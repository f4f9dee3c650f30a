// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TRedrawBudget.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Pixels.h"
#include "testkit/core/Presets.h"

#include <gtest/gtest.h>

#include <cstring>

namespace skrivel {
namespace {

// Two engines: the drawing is made on one and handed to the other as a document.
class Document : public ::testing::Test {
protected:
    // Draws one complete stroke. The path is laid out for the canvas size at the time of the call,
    // so the engine needs its CanvasResized first. The settings go in before the mirror fan is
    // derived and the stroke begins, so that both use them.
    static void Draw(TDrawingEngine& engine, const TDrawSettings& settings, std::uint32_t seed) {
        engine.SetSettings(settings);
        engine.DeriveMirrorFan();
        const QRect area(0, 0, engine.Canvas().Width(), engine.Canvas().Height());
        const std::vector<QPoint> path = WanderingPath(200, area, seed);
        engine.BeginStroke(path[0].x(), path[0].y());
        for (std::size_t i = 1; i < path.size(); ++i)
            engine.AddPoint(path[i].x(), path[i].y());
        engine.EndStroke();
    }

    // Members are built in the order they are declared, so each canvas has to stand before the
    // engine that is given it.
    std::shared_ptr<TCanvas> canvasA = std::make_shared<TCanvas>();
    TDrawingEngine a{canvasA};
    std::shared_ptr<TCanvas> canvasB = std::make_shared<TCanvas>();
    TDrawingEngine b{canvasB};

    // Leaves two strokes that differ in colour, width and first mirror, then a fill at (1, 1). A
    // stroke that was lost, swapped or given the other's settings shows up in the comparisons.
    void SetUp() override {
        a.CanvasResized(300, 200);
        TDrawSettings s = RosetteKaleidoscopeSettings();
        Draw(a, s, 1);
        s.Pen.Color = clRed;
        s.Pen.Width = 5;
        s.Kaleidoscope.FirstMirror = 40;
        Draw(a, s, 2);
        a.FillAt(1, 1);
    }
};

// The counts are compared first, so that the loop asks both engines only for strokes they have.
bool SameStrokes(const TDrawingEngine& x, const TDrawingEngine& y) {
    if (x.StrokeCount() != y.StrokeCount()) return false;
    for (std::int32_t i = 0; i < x.StrokeCount(); ++i) {
        const TSegments &s = x.Stroke(i), &t = y.Stroke(i);
        if (s.Color != t.Color || s.PenWidth != t.PenWidth || s.Points.size() != t.Points.size())
            return false;
        // Points are compared byte by byte with no tolerance: a position that is only nearly the
        // same counts as different.
        for (std::size_t k = 0; k < s.Points.size(); ++k)
            if (std::memcmp(&s.Points[k], &t.Points[k], sizeof(TOffset)) != 0) return false;
    }
    return true;
}

TEST_F(Document, AtTheSameSizeGivesBackThePictureFillsIncludedAndEverySetting) {
    b.CanvasResized(300, 200);
    b.OpenDocument(a.Document());
    EXPECT_TRUE(SameStrokes(a, b));
    EXPECT_EQ(b.Settings(), a.Settings());
    EXPECT_EQ(b.MirrorFan(), a.MirrorFan());
    EXPECT_EQ(b.Centre(), a.Centre());
    EXPECT_EQ(canvasB->Image(), canvasA->Image());
    // The fill is in the picture only; a redraw is the strokes alone.
    b.RedrawAll();
    // The first engine is redrawn too, since its canvas still shows the fill.
    a.RedrawAll();
    EXPECT_EQ(canvasB->Image(), canvasA->Image());
}

TEST_F(Document, AtAnotherSizeGivesWhatAResizeGives) {
    const TDrawingDocument doc = a.Document();
    b.CanvasResized(450, 170);
    b.OpenDocument(doc);
    a.CanvasResized(450, 170);
    EXPECT_TRUE(SameStrokes(a, b));
    EXPECT_EQ(b.Centre(), a.Centre());
    // The resize drops the fill; the opened drawing replays it at its scaled click, the corner.
    EXPECT_EQ(b.FillsShown(), 1);
    a.FillAt(1, 1);
    EXPECT_EQ(canvasB->Image(), canvasA->Image());
}

TEST_F(Document, OnACanvasNotLaidOutYetTheLayoutFitsItAsAResizeWould) {
    const TDrawingDocument doc = a.Document();
    // With no size set on this canvas, opening the document alone must give the picture at the
    // size it was drawn. The resize afterwards is applied to both engines.
    b.OpenDocument(doc);
    EXPECT_EQ(canvasB->Image(), canvasA->Image());
    b.CanvasResized(450, 170);
    a.CanvasResized(450, 170);
    EXPECT_TRUE(SameStrokes(a, b));
    EXPECT_EQ(canvasB->Image(), canvasA->Image());
}

TEST_F(Document, ReplacesTheDrawingAndEndsADrag) {
    b.CanvasResized(300, 200);
    Draw(b, HeavySettings(), 3);
    Draw(b, HeavySettings(), 4);
    Draw(b, HeavySettings(), 5);
    // Left without an EndStroke, so the document is opened in the middle of a drag.
    b.BeginStroke(5, 5);
    b.OpenDocument(a.Document());
    EXPECT_FALSE(b.Drawing());
    // The three finished strokes and the open one are gone; the two from the document are left.
    EXPECT_EQ(b.StrokeCount(), 2);
    // A late move of the abandoned drag must neither start a stroke nor extend one of the opened
    // ones.
    b.AddPoint(50, 50);
    EXPECT_EQ(b.StrokeCount(), 2);
    EXPECT_TRUE(SameStrokes(a, b));
}

} // namespace
} // namespace skrivel

namespace skrivel {
namespace {

// What a vector export is made of is what a redraw draws, line for line and in order.
TEST_F(Document, StrokeLinesAreTheLinesARedrawDraws) {
    TDrawSettings s = a.Settings();
    // With the mirrors shown, the redraw draws the guide lines too, and they can be compared along
    // with the strokes.
    s.Guides.ShowMirrors = true;
    a.SetSettings(s);
    std::vector<TLine> drawn;
    canvasA->SetLineObserver([&](const TLine& line, const TPen&) { drawn.push_back(line); });
    a.RedrawAll();
    // The observer refers to a local vector, while the canvas belongs to the fixture and outlives
    // the test body. Detaching it also keeps later drawing out of the list.
    canvasA->SetLineObserver({});

    // The guides go in before the strokes because the comparison at the end depends on order.
    std::vector<TLine> listed = a.GuideLines().Lines;
    // Without this check, a drawing with no guides would pass without having tested them.
    ASSERT_FALSE(listed.empty());
    std::vector<int> widths;
    a.ForEachStrokeLines([&](std::int32_t i, const TDrawingEngine::TLineGroup& group) {
        EXPECT_EQ(group.Width, a.Stroke(i).PenWidth);
        EXPECT_EQ(group.Color, a.Stroke(i).Color);
        listed.insert(listed.end(), group.Lines.begin(), group.Lines.end());
        widths.push_back(group.Width);
    });
    // One group for each stroke, oldest first. The fill adds none, as it is not a stroke.
    EXPECT_EQ(widths, (std::vector<int>{3, 5}));
    EXPECT_TRUE(listed == drawn) << listed.size() << " listed, " << drawn.size() << " drawn";
}

// Kept as drawn, with the centre moved between the strokes: each stroke's lines turn about its
// own centre, as the rebuild draws them, and the guides mark the centre of now.
TEST(DocumentCentres, StrokeLinesKeptAsDrawnAreTheLinesARedrawDraws) {
    auto canvas = std::make_shared<TCanvas>();
    TDrawingEngine engine(canvas);
    engine.CanvasResized(300, 200);
    TDrawSettings s = RosetteKaleidoscopeSettings();
    s.Keep.AsDrawn = true;
    s.Guides.ShowMirrors = true;
    for (const QPoint centre : {QPoint(80, 60), QPoint(220, 150), QPoint(150, 30)}) {
        engine.SetSettings(s);
        engine.SetSymmetryCentre(centre);
        engine.DeriveMirrorFan();
        engine.BeginStroke(centre.x() + 10, centre.y() + 5);
        engine.AddPoint(centre.x() + 30, centre.y() - 12);
        engine.AddPoint(centre.x() + 45, centre.y() + 20);
        engine.EndStroke();
    }
    std::vector<TLine> drawn;
    canvas->SetLineObserver([&](const TLine& line, const TPen&) { drawn.push_back(line); });
    engine.RedrawAll();
    canvas->SetLineObserver({});
    std::vector<TLine> listed = engine.GuideLines().Lines;
    engine.ForEachStrokeLines([&](std::int32_t, const TDrawingEngine::TLineGroup& group) {
        listed.insert(listed.end(), group.Lines.begin(), group.Lines.end());
    });
    EXPECT_TRUE(listed == drawn) << listed.size() << " listed, " << drawn.size() << " drawn";
}

// The budget keeps the strokes in order up to the segment that would pass it, so that what a
// thumbnail shows is the start of the drawing, and costs scale with the copies and mirrors.
struct TBudgetCase {
    const char* Name;
    TRedrawCost Budget;              // in segments of the hostile drawing's cost, below
    std::size_t Strokes, LastPoints; // 0: the last stroke's points depend on its lengths
    bool Trimmed;
};

void PrintTo(const TBudgetCase& c, std::ostream* os) {
    *os << c.Name;
}

class RedrawBudget : public ::testing::TestWithParam<TBudgetCase> {};

TEST_P(RedrawBudget, KeepsTheStrokesInOrderUpToTheBudget) {
    TDrawingDocument doc = HostileDrawing();
    const TRedrawCost one =
        SegmentCost(doc, doc.Strokes[0].Points[0], doc.Strokes[0].Points[1], 10, 256, 256, 256);
    // 101 copies, 720 mirror images.
    ASSERT_EQ(one.Lines, 101u * 720u);
    const TBudgetCase& c = GetParam();
    const TRedrawCost budget{c.Budget.Lines * one.Lines, c.Budget.Work * one.Work};
    EXPECT_EQ(TrimToBudget(doc, 256, 256, budget), c.Trimmed);
    ASSERT_EQ(doc.Strokes.size(), c.Strokes);
    if (c.LastPoints > 0) {
        EXPECT_EQ(doc.Strokes.back().Points.size(), c.LastPoints);
    }
    const TRedrawCost kept = RedrawCost(doc, 256, 256);
    EXPECT_LE(kept.Lines, budget.Lines);
    EXPECT_LE(kept.Work, budget.Work);
    if (c.Strokes > 0) {
        // What is kept is the drawing's start, unchanged.
        const TOffset first = HostileDrawing().Strokes[0].Points[1];
        EXPECT_EQ(doc.Strokes.front().Points[1].X, first.X);
        EXPECT_EQ(doc.Strokes.front().Points[1].Y, first.Y);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedrawBudget,
    ::testing::Values(TBudgetCase{"Nothing", {0, 0}, 0, 0, true},
                      TBudgetCase{"ThreeSegments", {3, 3}, 1, 3, true},
                      TBudgetCase{"LinesRunOutFirst", {100, 1000000}, 1, 100, true},
                      TBudgetCase{"WorkRunsOutFirst", {1000000, 150000}, 2, 0, true},
                      TBudgetCase{"Everything", {600000, 600000}, 5, 100000, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A drawing whose settings of now are plain can still be heavy to rebuild: kept as drawn, its
// strokes keep their own rotation and mirrors, and every fill may flood the canvas. Both are
// counted, so the budget holds whatever the file hides them in.
TEST(RedrawBudget, CountsTheStrokesOwnSettingsAndTheFills) {
    const TDrawingDocument hostile = HostileDrawing();
    TDrawingDocument doc = hostile;
    doc.Settings.Rotation.Active = false;
    doc.Settings.Kaleidoscope.Active = false;
    doc.Settings.Keep.AsDrawn = true;
    for (TStrokeRecord& stroke : doc.Strokes)
        stroke.Symmetry = hostile.OwnSymmetry();
    EXPECT_EQ(RedrawCost(doc, 256, 256).Lines, RedrawCost(hostile, 256, 256).Lines);

    TDrawingDocument fills = doc;
    fills.Strokes.resize(1);
    fills.Strokes[0].Points.resize(2);
    fills.Strokes[0].Symmetry = TSymmetry{};
    fills.Strokes[0].PenWidth = 1;
    for (std::uint32_t i = 0; i < 100000; ++i)
        fills.Fills.push_back({{0, 0}, TColor(i & 0xFFFFFF), 1, {}, false});
    EXPECT_GE(RedrawCost(fills, 256, 256).Work, 100000ull * 256 * 256);
    const TRedrawCost budget{1u << 30, 1000ull * 256 * 256};
    EXPECT_TRUE(TrimToBudget(fills, 256, 256, budget));
    EXPECT_EQ(fills.Strokes.size(), 1u) << "the stroke before the fills stays";
    EXPECT_LT(fills.Fills.size(), 1000u);
    EXPECT_GT(fills.Fills.size(), 900u);
    EXPECT_LE(RedrawCost(fills, 256, 256).Work, budget.Work);
}

// What opening the drawing in a canvas of a given size costs.
struct TOpenCostCase {
    const char* Name;
    bool Picture;
    int W, H;
    bool Redraws;
};

void PrintTo(const TOpenCostCase& c, std::ostream* os) {
    *os << c.Name;
}

class OpenCostOf : public ::testing::TestWithParam<TOpenCostCase> {};

TEST_P(OpenCostOf, IsNothingWhenThePictureIsShownElseTheLinesTheRedrawDraws) {
    TDrawingDocument doc = HostileDrawing();
    if (GetParam().Picture) {
        doc.Picture = QImage(doc.Width, doc.Height, QImage::Format_RGB32);
        doc.Picture.fill(Qt::white);
    }
    const TRedrawCost cost = OpenCost(doc, GetParam().W, GetParam().H);
    if (!GetParam().Redraws) {
        EXPECT_EQ(cost.Lines, 0u);
        EXPECT_EQ(cost.Work, 0u);
        return;
    }
    std::uint64_t points = 0;
    for (const TStrokeRecord& stroke : doc.Strokes)
        points += stroke.Points.size();
    // Each segment draws itself, its 100 rotated copies and the 360 images of its fan, where
    // the budget counts a mirror image of every copy.
    constexpr std::uint64_t kDrawn = 1 + 100 + 360;
    EXPECT_EQ(cost.Lines, points * kDrawn);
    const TRedrawCost budgeted = RedrawCost(doc, GetParam().W, GetParam().H);
    EXPECT_EQ(cost.Work, budgeted.Work / (budgeted.Lines / points) * kDrawn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenCostOf,
    ::testing::Values(TOpenCostCase{"PictureAtItsSize", true, 1, 1, false},
                      TOpenCostCase{"PictureOnACanvasNotLaidOut", true, 0, 0, false},
                      TOpenCostCase{"PictureAtAnotherSize", true, 300, 200, true},
                      TOpenCostCase{"NoPicture", false, 1, 1, true}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace skrivel
