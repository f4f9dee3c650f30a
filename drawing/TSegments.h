#pragma once

#include "platform/TColor.h"

#include <cstdint>
#include <vector>

// One recorded point: its offset from the canvas centre (y grows downward) and its polar form
// about the centre (angle counter-clockwise from +x with y up, in [0, 2*pi)).
struct TStrokePoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    double Radius = 0.0;
    double Angle = 0.0;
};

// One stroke. Points may hold more entries than LastIndex + 1 while it is being drawn.
struct TSegments {
    TColor Color = 0;
    std::int32_t PenWidth = 0;
    std::int32_t LastIndex = 0;
    std::vector<TStrokePoint> Points;
};

// Fills Radius (rounded to a whole number) and Angle from X and Y.
void ComputePolar(TStrokePoint& P);
