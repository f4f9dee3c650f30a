// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TWorkerPool.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TPatternGroup.h"
#include "raster/TCanvas.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace skrivel {
namespace {

using G = TPatternGroupId;

// Cell sides of the tests: even, so half and quarter cells are whole pixels.
constexpr double kA = 100, kB = 60;

// A map about the anchor: (x, y) -> (a x + b y + tx, c x + d y + ty).
TAffine Map(double a, double b, double c, double d, double tx = 0, double ty = 0) {
    return {a, b, c, d, tx, ty};
}

struct GroupCase {
    std::string name;
    std::function<TPatternGroup()> make;
    int order;
    bool mirrors;
    // Maps the pattern must be unchanged by, stated from the group's geometry: those that take
    // whole pixels to whole pixels are checked exactly, the others to within a pixel.
    std::vector<TAffine> symmetries;
    // False for a deliberately wrong group, which the checks must reject.
    bool right = true;
};

TPatternGroup Group(G id) {
    return TPatternGroup(id, kA, kB, 70);
}

const double kS3 = std::numbers::sqrt3 / 2;
const TAffine kHalfTurn = Map(-1, 0, 0, -1);
const TAffine kQuarterTurn = Map(0, -1, 1, 0);
const TAffine kColumnMirror = Map(-1, 0, 0, 1); // in the column through the anchor
const TAffine kRowMirror = Map(1, 0, 0, -1);    // in the row through the anchor
const TAffine kDiagonalMirror = Map(0, 1, 1, 0);
const TAffine kTurn60 = Map(0.5, -kS3, kS3, 0.5);
const TAffine kTurn120 = Map(-0.5, -kS3, kS3, -0.5);

std::vector<GroupCase> Cases() {
    const auto g = [](G id) { return [id] { return Group(id); }; };
    const TAffine shiftA = Map(1, 0, 0, 1, kA, 0), shiftB = Map(1, 0, 0, 1, 0, kB);
    const TAffine squareB = Map(1, 0, 0, 1, 0, kA);
    // Hexagonal cells: a 120 degree turn about the anchor and mirrors across and along a side.
    const TAffine hexMirrorAcross = Map(-0.5, kS3, kS3, 0.5); // line at 60 degrees
    const TAffine hexMirrorSide = kRowMirror;                 // the line of a side
    std::vector<GroupCase> cases = {
        {"p1", g(G::P1), 1, false, {shiftA}},
        {"p2", g(G::P2), 2, false, {shiftA, kHalfTurn}},
        {"pm", g(G::Pm), 2, true, {shiftA, shiftB, kColumnMirror}},
        {"pg", g(G::Pg), 2, false, {shiftA, shiftB, Map(-1, 0, 0, 1, 0, kB / 2)}},
        {"cm", g(G::Cm), 2, true, {kRowMirror}},
        {"pmm", g(G::Pmm), 4, true, {shiftA, shiftB, kRowMirror, kColumnMirror, kHalfTurn}},
        {"pmg",
         g(G::Pmg),
         4,
         true,
         {shiftA, kHalfTurn, Map(-1, 0, 0, 1, kA / 2, 0), Map(1, 0, 0, -1, kA / 2, 0)}},
        {"pgg",
         g(G::Pgg),
         4,
         false,
         {shiftA, kHalfTurn, Map(-1, 0, 0, 1, kA / 2, kB / 2), Map(1, 0, 0, -1, kA / 2, kB / 2)}},
        {"cmm", g(G::Cmm), 4, true, {kRowMirror, kColumnMirror, kHalfTurn}},
        {"p4", g(G::P4), 4, false, {shiftA, squareB, kQuarterTurn, kHalfTurn}},
        {"p4m", g(G::P4m), 8, true, {shiftA, kQuarterTurn, kRowMirror, kDiagonalMirror}},
        {"p4g",
         g(G::P4g),
         8,
         true,
         {shiftA, kQuarterTurn, Map(-1, 0, 0, 1, kA / 2, kA / 2), Map(0, 1, 1, 0, kA / 2, kA / 2),
          Map(0, 1, 1, 0, kA / 2, -kA / 2)}},
        {"p3", g(G::P3), 3, false, {shiftA, kTurn120}},
        {"p3m1", g(G::P3m1), 6, true, {shiftA, kTurn120, kColumnMirror}},
        {"p31m", g(G::P31m), 6, true, {shiftA, kTurn120, hexMirrorAcross}},
        {"p6", g(G::P6), 6, false, {shiftA, kTurn60, kHalfTurn}},
        {"p6m", g(G::P6m), 12, true, {shiftA, kTurn60, kHalfTurn, hexMirrorSide, kColumnMirror}},
        {"frieze p1", g(G::FriezeP1), 1, false, {shiftA}},
        {"p11g", g(G::FriezeP11g), 2, false, {shiftA, Map(1, 0, 0, -1, kA / 2, 0)}},
        {"p1m1", g(G::FriezeP1m1), 2, true, {shiftA, kColumnMirror}},
        {"p11m", g(G::FriezeP11m), 2, true, {shiftA, kRowMirror}},
        {"frieze p2", g(G::FriezeP2), 2, false, {shiftA, kHalfTurn}},
        {"p2mg",
         g(G::FriezeP2mg),
         4,
         true,
         {shiftA, kHalfTurn, Map(-1, 0, 0, 1, kA / 2, 0), Map(1, 0, 0, -1, kA / 2, 0)}},
        {"p2mm", g(G::FriezeP2mm), 4, true, {shiftA, kHalfTurn, kRowMirror, kColumnMirror}},
    };
    // The two classic mistakes: a glide of a quarter cell, and a mirror where pg has its glide.
    const QPointF e1(kA, 0), e2(0, kB);
    cases.push_back({"pg with a quarter glide",
                     [=] { return TPatternGroup(G::Pg, e1, e2, {Map(-1, 0, 0, 1, 0, kB / 4)}); },
                     2,
                     false,
                     {shiftA, shiftB, Map(-1, 0, 0, 1, 0, kB / 2)},
                     false});
    cases.push_back({"pg with a mirror",
                     [=] { return TPatternGroup(G::Pg, e1, e2, {kColumnMirror}); },
                     2,
                     false,
                     {shiftA, shiftB, Map(-1, 0, 0, 1, 0, kB / 2)},
                     false});
    return cases;
}

void PrintTo(const GroupCase& c, std::ostream* os) {
    *os << c.name;
}

class PatternGroups : public testing::TestWithParam<GroupCase> {};

std::string CaseName(const testing::TestParamInfo<GroupCase>& info) {
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

bool Whole(double v) {
    return std::abs(v - std::rint(v)) < 1e-9;
}

// What is wrong with the group as a group: each failing axiom, named.
std::vector<std::string> AxiomFaults(const TPatternGroup& group, const GroupCase& c) {
    std::vector<std::string> faults;
    const auto& elements = group.Elements();
    if (int(elements.size()) != c.order)
        faults.push_back("order " + std::to_string(elements.size()));
    const TAffine identity;
    if (elements.empty() || !group.SameCoset(elements[0], identity))
        faults.push_back("identity not first");
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const TAffine& g = elements[i];
        // An isometry: orthonormal columns.
        if (std::abs(g.A * g.A + g.C * g.C - 1) > 1e-9 || std::abs(g.A * g.B + g.C * g.D) > 1e-9 ||
            std::abs(std::abs(g.Det()) - 1) > 1e-9)
            faults.push_back("element " + std::to_string(i) + " not an isometry");
        // Only the identity is a translation modulo the lattice.
        if (i > 0 && std::abs(g.A - 1) < 1e-9 && std::abs(g.D - 1) < 1e-9 && std::abs(g.B) < 1e-9 &&
            std::abs(g.C) < 1e-9)
            faults.push_back("element " + std::to_string(i) + " a translation off the lattice");
        for (std::size_t j = 0; j < elements.size(); ++j) {
            if (j != i && group.SameCoset(g, elements[j]))
                faults.push_back("elements " + std::to_string(i) + " and " + std::to_string(j));
            const TAffine product = g.Then(elements[j]);
            bool closed = false;
            for (const TAffine& e : elements)
                closed = closed || group.SameCoset(product, e);
            if (!closed) faults.push_back("product not closed");
        }
        // The lattice is mapped to itself by the linear part.
        for (QPointF v : {group.E1(), group.E2()}) {
            if (group.Frieze() && v == group.E2()) continue;
            TAffine image = g;
            image.Tx = g.A * v.x() + g.B * v.y();
            image.Ty = g.C * v.x() + g.D * v.y();
            if (!group.SameCoset(image, TAffine{g.A, g.B, g.C, g.D, 0, 0}))
                faults.push_back("lattice not kept");
        }
    }
    if (group.HasMirrors() != c.mirrors) faults.push_back("mirrors wrong");
    return faults;
}

// A motif with no symmetry of its own, drawn under the group on a canvas. The pen is 4 wide and
// no side has a whole length, so no pixel centre lies on a line's outline, where the line rule
// breaks the tie one way.
TCanvas& DrawUnder(const TPatternGroup& group, TCanvas& canvas, QPoint anchor) {
    canvas.SetBrushColor(clWhite);
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height());
    const QPoint a = anchor;
    std::vector<TLine> lines = {{a + QPoint(7, 5), a + QPoint(30, 13)},
                                {a + QPoint(30, 13), a + QPoint(22, 37)},
                                {a + QPoint(-12, 20), a + QPoint(-4, 21)}};
    AppendPatternImages({&group, anchor, QSize(canvas.Width(), canvas.Height()), 4}, lines, 0);
    canvas.DrawLines(lines, {4, clBlue});
    return canvas;
}

// Pixels p away from the edges whose image under the map lies off the picture's own value
// there: exactly for a map of whole pixels to whole pixels, else within a pixel either way.
int Mismatches(const TCanvas& canvas, QPoint anchor, const TAffine& g) {
    const bool exact =
        Whole(g.A) && Whole(g.B) && Whole(g.C) && Whole(g.D) && Whole(g.Tx) && Whole(g.Ty);
    const int edge = 8;
    int bad = 0;
    for (int y = edge; y < canvas.Height() - edge; ++y) {
        for (int x = edge; x < canvas.Width() - edge; ++x) {
            // Line ends are pixel corners: a pixel's centre is mapped.
            const QPointF q = g.Map(QPointF(x + 0.5 - anchor.x(), y + 0.5 - anchor.y()));
            const int qx = int(std::lrint(q.x() - 0.5)) + anchor.x();
            const int qy = int(std::lrint(q.y() - 0.5)) + anchor.y();
            if (qx < edge || qy < edge || qx >= canvas.Width() - edge ||
                qy >= canvas.Height() - edge)
                continue;
            const TColor here = canvas.Pixel(x, y);
            if (exact) {
                bad += here != canvas.Pixel(qx, qy);
                continue;
            }
            // A painted pixel has a painted pixel near its image: the image's line ends and the
            // pixel's image are each rounded to whole pixels, a pixel and more apart at worst.
            if (here == clWhite) continue;
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx)
                    near = canvas.Pixel(qx + dx, qy + dy) == here;
            bad += !near;
        }
    }
    return bad;
}

TEST_P(PatternGroups, HoldsItsAxiomsAndDrawsAnInvariantPicture) {
    const GroupCase& c = GetParam();
    const TPatternGroup group = c.make();
    const std::vector<std::string> faults = AxiomFaults(group, c);
    std::string all;
    for (const std::string& f : faults)
        all += f + "; ";

    // The anchor off the canvas's middle, so a mirror of the whole canvas is no symmetry.
    const QPoint anchor(211, 163);
    TCanvas canvas(420, 330);
    DrawUnder(group, canvas, anchor);
    int painted = 0;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            painted += canvas.Pixel(x, y) != clWhite;
    std::string broken;
    for (std::size_t i = 0; i < c.symmetries.size(); ++i) {
        const int bad = Mismatches(canvas, anchor, c.symmetries[i]);
        if (bad > 0) broken += "symmetry " + std::to_string(i) + ": " + std::to_string(bad) + "; ";
    }
    if (c.right) {
        EXPECT_EQ(all, "");
        EXPECT_EQ(broken, "");
        // Copies all over the canvas (along its middle for a frieze), not only the motif.
        EXPECT_GT(painted, group.Frieze() ? 600 : 4000);
    } else {
        EXPECT_FALSE(all.empty() && broken.empty()) << "a wrong group passed";
        EXPECT_NE(broken, "") << "the picture of a wrong group looks right";
    }
}

INSTANTIATE_TEST_SUITE_P(All, PatternGroups, testing::ValuesIn(Cases()), CaseName);

// Every image that touches the canvas is found: the enumeration equals a brute force over a
// wide range of lattice translations, for each kind of cell.
TEST(PatternImages, AreEveryImageThatTouchesTheCanvas) {
    for (G id : {G::P2, G::Cmm, G::P4g, G::P6m, G::FriezeP2mg}) {
        const TPatternGroup group(id, 37, 23, 65);
        const QRectF bounds(QPointF(-150, -90), QPointF(170, 110));
        const QRectF box(QPointF(3, -8), QPointF(19, 4));
        int found = 0;
        group.ForEachImage(box, bounds, [&](const TAffine&) { ++found; });
        int brute = 0;
        for (const TAffine& g : group.Elements()) {
            for (int m = -40; m <= 40; ++m) {
                for (int n = group.Frieze() ? 0 : -40; n <= (group.Frieze() ? 0 : 40); ++n) {
                    TAffine h = g;
                    h.Tx += m * group.E1().x() + n * group.E2().x();
                    h.Ty += m * group.E1().y() + n * group.E2().y();
                    QRectF image;
                    for (QPointF c :
                         {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
                        image |= QRectF(h.Map(c), QSizeF(1e-9, 1e-9));
                    brute += image.intersects(bounds);
                }
            }
        }
        EXPECT_EQ(found, brute) << TPatternGroup::Name(id);
    }
}

// The engine draws a stroke through the pattern live, and every rebuild (the banded redraw, the
// lines handed out for a vector picture) gives the same picture; kept as drawn, a stroke keeps
// its own pattern when the pattern is switched off. Rotate draw and the kaleidoscope still apply,
// the pattern acting on each of their lines.
TEST(PatternEngine, LiveDrawingEqualsEveryRebuild) {
    struct Case {
        const char* name;
        G group;
        bool rotate, kaleidoscope;
    };
    for (const Case& c :
         {Case{"p6m", G::P6m, false, false}, Case{"pgg", G::Pgg, true, false},
          Case{"p4g", G::P4g, false, true}, Case{"p2mg", G::FriezeP2mg, true, true}}) {
        SCOPED_TRACE(c.name);
        auto canvas = std::make_shared<TCanvas>();
        TDrawingEngine engine(canvas);
        engine.InitStrokes();
        engine.CanvasResized(331, 247);
        TDrawSettings settings;
        settings.Pattern = {true, std::uint8_t(c.group), 70, 64, 48};
        settings.Rotation.Active = c.rotate;
        settings.Rotation.Times = 2;
        settings.Rotation.Degrees = 90;
        settings.Kaleidoscope.Active = c.kaleidoscope;
        settings.Keep.AsDrawn = true;
        engine.SetSettings(settings);
        engine.DeriveMirrorFan();
        const QPoint m = engine.Centre();
        engine.BeginStroke(m.x() + 5, m.y() + 3);
        for (QPoint p : {QPoint(19, 9), QPoint(27, 30), QPoint(6, 41)})
            engine.AddPoint(m.x() + p.x(), m.y() + p.y());
        engine.EndStroke();
        const QImage live = canvas->Image().copy();

        // Many more pixels than the stroke alone paints.
        int painted = 0;
        for (int y = 0; y < live.height(); ++y)
            for (int x = 0; x < live.width(); ++x)
                painted += live.pixel(x, y) != 0xFFFFFFFF;
        EXPECT_GT(painted, 3000);

        engine.RedrawAll();
        EXPECT_EQ(canvas->Image(), live) << "the banded redraw";

        TCanvas lines(331, 247);
        lines.SetBrushColor(clWhite);
        lines.FillRect(0, 0, 331, 247);
        engine.ForEachStrokeLines([&](std::int32_t, const TDrawingEngine::TLineGroup& group) {
            lines.DrawLines(group.Lines, {group.Width, group.Color});
        });
        EXPECT_EQ(lines.Image(), live) << "the lines of a vector picture";

        settings.Pattern.Active = false;
        engine.SetSettings(settings);
        engine.RedrawAll();
        EXPECT_EQ(canvas->Image(), live) << "kept as drawn, the stroke keeps its pattern";
        settings.Keep.AsDrawn = false;
        engine.SetSettings(settings);
        engine.RedrawAll();
        EXPECT_NE(canvas->Image(), live) << "else the pattern of now";
    }
}

} // namespace
} // namespace skrivel
