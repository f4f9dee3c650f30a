// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TChunkedArray.h"
#include "raster/TColor.h"

#include <cstdint>

namespace skrivel {

// A recorded point: its offset from the canvas centre in pixels (y grows downward), kept at full
// precision so that resizing never wears it down. It is rounded to whole pixels only where a
// pixel is drawn or a whole-pixel value is read.
struct TOffset {
    double X = 0.0;
    double Y = 0.0;
};

// A point in whole pixels from the centre with its polar form about the centre (angle
// counter-clockwise from +x with y up, in [0, 2*pi)): what the drawing works with.
struct TStrokePoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    double Radius = 0.0;
    double Angle = 0.0;
};

// One stroke: the pen it was begun with and its points, at least one.
struct TSegments {
    TColor Color = 0;
    std::int32_t PenWidth = 0;
    TChunkedArray<TOffset> Points;

    // Index of the last point; segment k joins point k - 1 to point k.
    std::int32_t LastIndex() const { return std::int32_t(Points.size()) - 1; }
};

// Fills Radius (rounded to a whole number) and Angle from X and Y.
void ComputePolar(TStrokePoint& P);

} // namespace skrivel
