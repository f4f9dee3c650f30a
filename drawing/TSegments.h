// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TChunkedArray.h"
#include "drawing/TDrawSettings.h"
#include "drawing/TMirrorFan.h"
#include "raster/TColor.h"

#include <cstdint>

namespace skrivel {

// A recorded point: its offset from the canvas centre in pixels (y grows downward), kept at full
// precision so that resizing never wears it down. It is rounded to whole pixels only where a
// pixel is drawn or a whole-pixel value is read.
struct TOffset {
    double X = 0.0;
    double Y = 0.0;
    bool operator==(const TOffset&) const = default;
};

// A point in whole pixels from the centre with its polar form about the centre (angle
// counter-clockwise from +x with y up, in [0, 2*pi)): what the drawing works with.
struct TStrokePoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    double Radius = 0.0;
    double Angle = 0.0;
};

// The copies and mirrors a stroke or fill was made under: the rotation, the mirror fan and
// whether the kaleidoscope was active, and the pattern. The centre is the canvas's, moved and
// scaled with it.
struct TSymmetry {
    TRotationSettings Rotation;
    TMirrorFan Fan;
    bool Kaleidoscope = false;
    TPatternSettings Pattern;
    bool operator==(const TSymmetry&) const = default;
};

// One stroke: the pen and symmetry it was begun with and its points, at least one.
struct TSegments {
    TColor Color = 0;
    std::int32_t PenWidth = 0;
    TChunkedArray<TOffset> Points;
    TSymmetry Symmetry = {};

    // Index of the last point; segment k joins point k - 1 to point k.
    std::int32_t LastIndex() const { return std::int32_t(Points.size()) - 1; }
};

// One fill: where it was clicked (an offset from the centre, scaled with the strokes), its colour,
// how many strokes came before it, and the symmetry it was made under. Mirrored, it also filled
// at every image of the click, all seeds taken on the picture before it.
struct TFillRecord {
    TOffset Click;
    TColor Color = 0;
    std::uint32_t StrokesBefore = 0;
    TSymmetry Symmetry;
    bool Mirrored = false;
    bool operator==(const TFillRecord&) const = default;
};

// Fills Radius (rounded to a whole number) and Angle from X and Y.
void ComputePolar(TStrokePoint& P);

} // namespace skrivel
