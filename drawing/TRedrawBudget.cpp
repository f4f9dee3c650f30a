// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TRedrawBudget.h"

#include "drawing/TGeometry.h"
#include "drawing/TPatternGroup.h"

#include <algorithm>
#include <cmath>

namespace skrivel {

namespace {

// What a line costs besides its pixels: its geometry, its clipping, its place in a band.
constexpr std::uint64_t kLineOverhead = 40;

// A pattern's images are counted on the document's canvas in its own pixels: their number does
// not change when the drawing is rebuilt at another size with its cells scaled.
std::uint64_t LinesPerSegment(const TSymmetry& symmetry, QSize canvas) {
    const std::uint64_t copies =
        symmetry.Rotation.Active ? std::uint64_t(std::max(0, symmetry.Rotation.Times)) + 1 : 1;
    const std::uint64_t images = symmetry.Kaleidoscope && symmetry.Fan.MirrorCount > 0
                                     ? 2 * std::uint64_t(symmetry.Fan.MirrorCount)
                                     : 1;
    const std::uint64_t pattern =
        symmetry.Pattern.Active
            ? std::uint64_t(std::clamp(PatternImagesPerLine(symmetry.Pattern, canvas), 1.0, 1e9))
            : 1;
    return copies * images * pattern;
}

QSize CanvasOf(const TDrawingDocument& doc) {
    return QSize(doc.Width, doc.Height);
}

std::uint64_t LinesPerSegment(const TDrawingDocument& doc) {
    return LinesPerSegment(doc.OwnSymmetry(), CanvasOf(doc));
}

// A stroke is rebuilt under the settings of now or, kept as drawn, under its own: the larger
// of the two is counted, so that a file cannot hide its cost in its strokes' own settings.
std::uint64_t LinesPerSegment(const TDrawingDocument& doc, const TStrokeRecord& stroke) {
    return std::max(LinesPerSegment(doc), LinesPerSegment(doc.SymmetryOf(stroke), CanvasOf(doc)));
}

// A fill paints at most the canvas, at each of its seeds when it is mirrored.
std::uint64_t FillWork(const TDrawingDocument& doc, const TFillRecord& fill, int w, int h) {
    const std::uint64_t seeds =
        fill.Mirrored
            ? std::max(LinesPerSegment(doc), LinesPerSegment(fill.Symmetry, CanvasOf(doc)))
            : 1;
    return seeds * (std::uint64_t(std::max(1, w)) * std::uint64_t(std::max(1, h)) + kLineOverhead);
}

long double ScaleOf(const TDrawingDocument& doc, int w, int h) {
    if (doc.Width <= 0 || doc.Height <= 0) return 1;
    return std::max((long double)w / doc.Width, (long double)h / doc.Height);
}

} // namespace

namespace {

TRedrawCost LinesCost(std::uint64_t lines, const TOffset& from, const TOffset& to,
                      std::int32_t penWidth, int w, int h, long double scale) {
    const long double length =
        std::hypot((long double)to.X - from.X, (long double)to.Y - from.Y) * scale;
    const long double pen = std::max<long double>(1, penWidth);
    const long double area = std::max<long double>(1, (long double)w * h);
    // A line paints no more than the canvas, however long or wide.
    const long double pixels = std::min(area, (std::min(length, 1e12L) + pen) * (pen + 1));
    return {lines, lines * (std::uint64_t(pixels) + kLineOverhead)};
}

} // namespace

TRedrawCost SegmentCost(const TDrawingDocument& doc, const TOffset& from, const TOffset& to,
                        std::int32_t penWidth, int w, int h, long double scale) {
    return LinesCost(LinesPerSegment(doc), from, to, penWidth, w, h, scale);
}

TRedrawCost RedrawCost(const TDrawingDocument& doc, int w, int h) {
    const long double scale = ScaleOf(doc, w, h);
    TRedrawCost total;
    for (const TStrokeRecord& stroke : doc.Strokes) {
        const std::uint64_t lines = LinesPerSegment(doc, stroke);
        for (std::size_t k = 0; k < stroke.Points.size(); ++k) {
            const TRedrawCost c = LinesCost(lines, stroke.Points[k > 0 ? k - 1 : 0],
                                            stroke.Points[k], stroke.PenWidth, w, h, scale);
            total.Lines += c.Lines;
            total.Work += c.Work;
        }
    }
    for (const TFillRecord& fill : doc.Fills)
        total.Work += FillWork(doc, fill, w, h);
    return total;
}

TRedrawCost OpenCost(const TDrawingDocument& doc, int w, int h) {
    if ((w == 0 || h == 0) && doc.Width > 0 && doc.Height > 0) {
        w = doc.Width;
        h = doc.Height;
    }
    const QImage& picture = doc.Picture;
    if (doc.Width == w && doc.Height == h && !picture.isNull() && picture.width() == w &&
        picture.height() == h)
        return {};
    TRedrawCost cost = RedrawCost(doc, w, h);
    // The budget counts a mirror image of every rotated copy, to be safe; a redraw draws the
    // copies and the images of the segment alone, and a window's time is what counts here.
    const std::uint64_t counted = LinesPerSegment(doc);
    const auto drawn =
        std::uint64_t(LinesPerSegment(TSegmentContext{{},
                                                      doc.Settings.Rotation,
                                                      doc.Fan,
                                                      doc.Settings.Kaleidoscope.Active,
                                                      {},
                                                      doc.Settings.Pattern,
                                                      CanvasOf(doc)}));
    if (counted > drawn) {
        // The fills' share is not the segments': each fill floods as often however many
        // copies a segment gets.
        std::uint64_t fills = 0;
        for (const TFillRecord& fill : doc.Fills)
            fills += FillWork(doc, fill, w, h);
        cost.Lines = cost.Lines / counted * drawn;
        cost.Work = (cost.Work - fills) / counted * drawn + fills;
    }
    return cost;
}

double RedrawSeconds(const TRedrawCost& cost) {
    // Measured opening drawings of plain, rosette and heavy settings on 800 x 600 to 1600 x 1000
    // canvases with 15 cores, under load: 1.4e9 to 5.5e9 a second; the low end, so that a slow
    // opening rather shows its progress than not.
    constexpr double kWorkPerSecond = 2e9;
    return double(cost.Work) / kWorkPerSecond;
}

bool TrimToBudget(TDrawingDocument& doc, int w, int h, const TRedrawCost& budget) {
    // Every line painting the whole canvas bounds the cost from the counts alone: an ordinary
    // drawing fits that way without a look at its points.
    const long double canvasWork =
        (long double)std::max(1, w) * (long double)std::max(1, h) + kLineOverhead;
    long double boundLines = 0, boundWork = 0;
    for (const TStrokeRecord& stroke : doc.Strokes)
        boundLines += (long double)stroke.Points.size() * LinesPerSegment(doc, stroke);
    boundWork = boundLines * canvasWork;
    for (const TFillRecord& fill : doc.Fills)
        boundWork += FillWork(doc, fill, w, h);
    if (boundLines <= budget.Lines && boundWork <= budget.Work) return false;

    const long double scale = ScaleOf(doc, w, h);
    TRedrawCost used;
    const auto over = [&] { return used.Lines > budget.Lines || used.Work > budget.Work; };
    // The fills come in their place among the strokes: those before stroke s, then stroke s.
    std::size_t f = 0;
    const auto fillsBefore = [&](std::size_t s) {
        for (; f < doc.Fills.size() && doc.Fills[f].StrokesBefore <= s; ++f) {
            used.Work += FillWork(doc, doc.Fills[f], w, h);
            if (over()) {
                doc.Fills.resize(f);
                doc.Strokes.resize(std::min(doc.Strokes.size(), s));
                return true;
            }
        }
        return false;
    };
    for (std::size_t s = 0; s < doc.Strokes.size(); ++s) {
        if (fillsBefore(s)) return true;
        TStrokeRecord& stroke = doc.Strokes[s];
        const std::uint64_t lines = LinesPerSegment(doc, stroke);
        // A stroke's first point draws a dot, the rest a segment each.
        for (std::size_t k = 0; k < stroke.Points.size(); ++k) {
            const TRedrawCost c = LinesCost(lines, stroke.Points[k > 0 ? k - 1 : 0],
                                            stroke.Points[k], stroke.PenWidth, w, h, scale);
            used.Lines += c.Lines;
            used.Work += c.Work;
            if (over()) {
                stroke.Points.resize(k);
                doc.Strokes.resize(stroke.Points.empty() ? s : s + 1);
                // Fills after the cut would land among strokes that are not drawn.
                doc.Fills.resize(f);
                return true;
            }
        }
    }
    return fillsBefore(doc.Strokes.size());
}

} // namespace skrivel
