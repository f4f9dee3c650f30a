// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"

#include <cstdint>

namespace skrivel {

// What rebuilding a drawing on a canvas costs, estimated from its counts before any of it is
// drawn: every segment becomes a line for each rotated copy and each mirror image, and each
// line paints about its length times its pen's width, never more than the canvas.
struct TRedrawCost {
    // Lines the geometry makes and the redraw sorts: what the redraw's memory grows with.
    std::uint64_t Lines = 0;
    // Pixels painted, a line's overhead counted as a few dozen.
    std::uint64_t Work = 0;
};

// The cost of one segment's lines on a canvas of w x h pixels, the points as the document has
// them scaled by `scale`.
TRedrawCost SegmentCost(const TDrawingDocument& doc, const TOffset& from, const TOffset& to,
                        std::int32_t penWidth, int w, int h, long double scale);

// The whole drawing's cost on a canvas of w x h pixels.
TRedrawCost RedrawCost(const TDrawingDocument& doc, int w, int h);

// What opening the drawing costs on a canvas of w x h pixels (0 x 0: not laid out yet, so it
// takes the document's size): nothing when the canvas can show the document's picture, else
// the whole redraw.
TRedrawCost OpenCost(const TDrawingDocument& doc, int w, int h);

// Roughly how long a redraw of that cost takes on the window's canvas, all cores drawing.
double RedrawSeconds(const TRedrawCost& cost);

// Keeps of the strokes, in order, what fits in the budget (the last one cut short where it
// runs out) and returns whether anything was left out.
bool TrimToBudget(TDrawingDocument& doc, int w, int h, const TRedrawCost& budget);

} // namespace skrivel
