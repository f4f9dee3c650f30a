// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TSegments.h"

#include "base/Numerics.h"

#include <cmath>

namespace skrivel {

void ComputePolar(TStrokePoint& P) {
    // 64-bit so that points dragged far outside the canvas cannot overflow.
    const std::uint64_t S =
        std::uint64_t(std::int64_t(P.X) * P.X) + std::uint64_t(std::int64_t(P.Y) * P.Y);
    P.Radius = double(RoundHalfEven(std::sqrt(LongDouble(S))));
    // Negated as an integer: a point on the x axis must not get atan2(-0, x).
    P.Angle = double(std::atan2(LongDouble(-std::int64_t(P.Y)), LongDouble(P.X)));
    if (P.Angle < 0) P.Angle = double(P.Angle + 2 * Pi);
}

} // namespace skrivel
