// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>

#include <cstdint>

namespace skrivel {

// Which pixels a line of the canvas covers. Lines are aliased and solid, with round caps; their
// end points are whole pixels. This is the definition; the rasteriser draws exactly these pixels.
//
// Width 2 and more: the pixels whose centres (x + 1/2, y + 1/2) lie within width / 2 of the
// segment (a capsule, so the caps and joins are round). A horizontal or vertical line of width w
// is w pixels thick. A centre exactly on the outline counts when its offset from the nearest
// point of the segment points down, or, when level, to the right.
//
// Width 1 and less: a connected line one pixel across, both end pixels included, with the end
// points taken as pixel corners: along the longer axis every pixel between the ends; across it,
// for a line falling to the right, the pixel the line crosses at the middle of the column (or
// row), the upper (or left) one where it crosses on a pixel edge; for a line rising to the right,
// the pixel the line enters the column (or row) in. This is how an aliased one-pixel pen draws.
//
// Neither rule depends on the direction, so a line and its reverse cover the same pixels.
bool PixelInLine(std::int64_t px, std::int64_t py, QPoint a, QPoint b, int width);

// For a width-1 line: the pixels it covers in row py form the run [first, last] (empty when
// first > last). Exact for every int end point.
struct TPixelRun {
    std::int64_t First = 0;
    std::int64_t Last = -1;
};
TPixelRun ThinLineRun(std::int64_t py, QPoint a, QPoint b);

} // namespace skrivel
