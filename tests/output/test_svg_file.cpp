// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Fills in the SVG: the outline traced along the pixel edges of a region, checked by winding
// numbers at every pixel centre, and whole drawings rendered back by another program.

#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "output/PixelOutline.h"
#include "output/SvgFile.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace skrivel {
namespace {

// ---- the outline ----

struct TEdge {
    int x, y0, y1; // a vertical edge; horizontal ones never cross a row's centre line
};

// The vertical edges of the path, from its own commands.
std::vector<TEdge> VerticalEdges(const std::string& path) {
    std::vector<TEdge> edges;
    int x = 0, y = 0, startX = 0, startY = 0;
    std::size_t i = 0;
    const auto number = [&] {
        std::size_t used = 0;
        const int v = std::stoi(path.substr(i), &used);
        i += used;
        return v;
    };
    while (i < path.size()) {
        const char c = path[i++];
        if (c == ' ') continue;
        if (c == 'M') {
            x = startX = number();
            ++i;
            y = startY = number();
        } else if (c == 'h') {
            x += number();
        } else if (c == 'v') {
            const int dy = number();
            edges.push_back({x, y, y + dy});
            y += dy;
        } else if (c == 'z') {
            EXPECT_EQ(x == startX || y == startY, true) << "a closing leg is straight";
            if (x == startX && y != startY) edges.push_back({x, y, startY});
            x = startX, y = startY;
        } else {
            ADD_FAILURE() << "unexpected command " << c;
            return edges;
        }
    }
    return edges;
}

// The winding number of the path about the centre of pixel (px, py), counted positive for the
// outline's turn (clockwise on the screen).
int Winding(const std::vector<TEdge>& edges, int px, int py) {
    int winding = 0;
    const double cy = py + 0.5, cx = px + 0.5;
    for (const TEdge& e : edges) {
        if (e.x > cx) continue;
        if (e.y0 < cy && cy < e.y1) --winding;
        if (e.y1 < cy && cy < e.y0) ++winding;
    }
    return winding;
}

struct TMaskCase {
    const char* name;
    std::vector<const char*> rows; // '#' in
};

void PrintTo(const TMaskCase& c, std::ostream* os) {
    *os << c.name;
}

class Outline : public testing::TestWithParam<TMaskCase> {};

TEST_P(Outline, WindsOnceAroundEveryPixelOfTheRegionAndNeverElsewhere) {
    const TMaskCase& c = GetParam();
    TPixelMask mask;
    const int h = int(c.rows.size()), w = int(std::strlen(c.rows[0]));
    // Away from the origin, so that the offsets are taken.
    mask.Box = QRect(7, 3, w, h);
    for (const char* row : c.rows)
        for (int x = 0; x < w; ++x)
            mask.In.push_back(row[x] == '#');
    const std::string path = PixelOutline(mask);
    const std::vector<TEdge> edges = VerticalEdges(path);
    for (int y = 0; y < h + 6; ++y)
        for (int x = 0; x < w + 10; ++x)
            EXPECT_EQ(Winding(edges, x, y), mask.At(x, y) ? 1 : 0)
                << "pixel " << x << "," << y << " of " << path;
    // Straight runs are merged: no two legs in a row go the same way.
    for (std::size_t i = 0, prev = std::string::npos; i < path.size(); ++i)
        if (path[i] == 'h' || path[i] == 'v') {
            if (prev != std::string::npos && path[prev] == path[i])
                ADD_FAILURE() << "two legs one way at " << i << " in " << path;
            prev = i;
        } else if (path[i] == 'M') {
            prev = std::string::npos;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, Outline,
    testing::Values(TMaskCase{"OnePixel", {"#"}}, TMaskCase{"Row", {"####"}},
                    TMaskCase{"Ring", {"#####", "#...#", "#.#.#", "#...#", "#####"}},
                    TMaskCase{"DiagonalPair", {"#.", ".#"}},
                    TMaskCase{"DiagonalHole", {"####", "#.##", "##.#", "####"}},
                    TMaskCase{"Comb", {"#.#.#", "#####", ".#.#."}},
                    TMaskCase{"Empty", {"...", "..."}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- whole drawings, rendered back ----

// A red ring inside a blue one; the fill between them leaves the inner ring's inside white (a
// hole in the region); a second fill later takes the inner ring's inside; a black stroke drawn
// after both crosses them.
TDrawingDocument NestedRings() {
    TDrawingDocument doc;
    doc.Width = 200;
    doc.Height = 140;
    doc.CentreX = 100;
    doc.CentreY = 70;
    const auto ring = [&](double rx, double ry, TColor color) {
        TStrokeRecord r;
        r.Color = color;
        r.PenWidth = 3;
        for (TOffset p : {TOffset{-rx, -ry}, TOffset{rx, -ry}, TOffset{rx, ry}, TOffset{-rx, ry},
                          TOffset{-rx, -ry}})
            r.Points.push_back(p);
        doc.Strokes.push_back(r);
    };
    ring(80, 55, clBlue);
    ring(30, 20, clRed);
    TFillRecord between;
    between.Click = {-60, 0};
    between.Color = clYellow;
    between.StrokesBefore = 2;
    doc.Fills.push_back(between);
    TFillRecord inside;
    inside.Click = {0, 10};
    inside.Color = clGreen;
    inside.StrokesBefore = 2;
    doc.Fills.push_back(inside);
    TStrokeRecord across;
    across.Color = clBlack;
    across.PenWidth = 2;
    for (TOffset p : {TOffset{-90, -60}, TOffset{90, 60}})
        across.Points.push_back(p);
    doc.Strokes.push_back(across);
    return doc;
}

class SvgFills : public testing::TestWithParam<QSize> {};

TEST_P(SvgFills, RenderedBackShowTheFilledPixelsOfTheCanvas) {
    const QString rsvg = QStandardPaths::findExecutable("rsvg-convert");
    if (rsvg.isEmpty()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    auto canvas = std::make_shared<TCanvas>();
    canvas->SetSize(GetParam().width(), GetParam().height());
    TDrawingEngine engine(canvas);
    engine.OpenDocument(NestedRings());
    ASSERT_EQ(engine.FillsShown(), 2);
    const QImage drawn = canvas->Image().copy();

    QTemporaryDir temp;
    const QString svg = temp.filePath("fills.svg"), png = temp.filePath("fills.png");
    {
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        WriteSvg(file, engine);
    }
    ASSERT_EQ(QProcess::execute(rsvg, {"-o", png, svg}), 0);
    const QImage rendered = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(rendered.size(), drawn.size());

    const auto close = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
               std::abs(qBlue(a) - qBlue(b)) < 24;
    };
    // Away from any edge between colours, where the rendering blends them.
    const auto inner = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (!drawn.rect().contains(x + dx, y + dy) ||
                    drawn.pixel(x + dx, y + dy) != drawn.pixel(x, y))
                    return false;
        return true;
    };
    long filled = 0, wrong = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb c = drawn.pixel(x, y);
            if (!inner(x, y)) continue;
            if (c == ColorToRgb(clYellow) || c == ColorToRgb(clGreen)) ++filled;
            if (!close(rendered.pixel(x, y), c)) ++wrong;
        }
    EXPECT_GT(filled, drawn.width() * drawn.height() / 4);
    EXPECT_EQ(wrong, 0) << "of " << filled << " filled pixels";
}

INSTANTIATE_TEST_SUITE_P(Sizes, SvgFills, testing::Values(QSize(200, 140), QSize(333, 410)),
                         [](const auto& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

// Kept as drawn, a stroke drawn under Rotate draw keeps its rotated copies in the SVG after
// the rotation is turned off, as the canvas keeps them; not kept, the SVG follows the settings
// of now, as a redraw does.
TEST(SvgStrokes, KeptAsDrawnEachStrokeHasTheLinesOfItsOwnSymmetry) {
    for (const bool kept : {true, false}) {
        TDrawingDocument doc;
        doc.Width = doc.Height = 120;
        doc.CentreX = doc.CentreY = 60;
        doc.Settings.Keep.AsDrawn = kept;
        TStrokeRecord stroke;
        stroke.Color = clBlack;
        stroke.PenWidth = 1;
        for (TOffset p : {TOffset{10, 5}, TOffset{30, 8}, TOffset{40, 20}})
            stroke.Points.push_back(p);
        TSymmetry rotated = doc.OwnSymmetry();
        rotated.Rotation.Active = true;
        rotated.Rotation.Times = 4;
        rotated.Rotation.Degrees = 90;
        stroke.Symmetry = rotated;
        doc.Strokes.push_back(stroke);
        auto canvas = std::make_shared<TCanvas>();
        canvas->SetSize(120, 120);
        TDrawingEngine engine(canvas);
        engine.OpenDocument(doc);
        const QByteArray svg = EncodeSvg(engine);
        const int start = svg.indexOf("<g id=\"stroke-1\"");
        ASSERT_GE(start, 0);
        const QByteArray group = svg.mid(start, svg.indexOf("</g>", start) - start);
        const int lines = int(group.count('M'));
        if (kept)
            EXPECT_GE(lines, 4 * 2) << "two segments, each in four places";
        else
            EXPECT_EQ(lines, 2) << "two segments, no rotation now";
    }
}

} // namespace
} // namespace skrivel
