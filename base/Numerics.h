// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace skrivel {

// The extended type the reference rule evaluates in, by a one-word name so that conversions to
// it read as every other conversion does: LongDouble(v).
using LongDouble = long double;

// Floating expressions are worked in long double and stored in double.
inline constexpr long double Pi = 3.141592653589793238462643383279502884L;

[[nodiscard]] inline long double DegToRad(int degrees) {
    return degrees * Pi / 180;
}

// ---- rounding ----

// Round to nearest, halves to even (the default rounding mode). rint rather than nearbyint:
// the same result without saving the floating-point state on every call.
[[nodiscard]] inline long double RoundHalfEven(long double v) {
    return std::rint(v);
}

// The same for a double, without a library call: on the base x86-64 instruction set floor, ceil
// and rint are calls, which the inner loops of drawing cannot afford. Any finite v.
[[nodiscard]] inline double RoundHalfEven(double v) {
    constexpr double kBig = 0x1p52; // from here on every double is whole
    const double a = std::fabs(v);
    if (!(a < kBig)) return v;
    return std::copysign((a + kBig) - kBig, v);
}

// floor(v) as an integer without a library call, for |v| < 2^62.
[[nodiscard]] inline std::int64_t FloorInt(double v) {
    const std::int64_t i = std::int64_t(v); // towards zero
    return i - (double(i) > v);
}

// ---- saturation: far-off values clamp to the edge of a range instead of wrapping ----

// Whole-pixel coordinates are 32-bit; far-off values saturate well inside that range, to
// [-kCoordLimit, kCoordLimit], so that pen reach and sums cannot wrap.
inline constexpr std::int32_t kCoordLimit = 1 << 30;

// A whole value into the coordinate range; NaN counts as 0. lrint converts without switching
// the x87 rounding mode as a cast does.
[[nodiscard]] inline std::int32_t SaturateToCoordRange(long double v) {
    if (std::isnan(v)) return 0;
    return std::int32_t(std::lrint(std::clamp<long double>(v, -kCoordLimit, kCoordLimit)));
}

// A whole-pixel sum into the coordinate range.
[[nodiscard]] inline std::int32_t SaturateToCoordRange(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, -kCoordLimit, kCoordLimit));
}

[[nodiscard]] inline std::int32_t RoundToCoord(long double v) {
    return SaturateToCoordRange(RoundHalfEven(v));
}

// The whole number at or below v, saturated to the full int range: a position far outside any
// screen must land on its own side, and converting a double beyond the range is undefined. NaN
// has no side; it counts as 0, as the coordinate saturation does.
[[nodiscard]] inline int FloorToIntRange(double v) {
    if (std::isnan(v)) return 0;
    const double f = std::floor(v);
    if (f <= double(INT_MIN)) return INT_MIN;
    if (f >= double(INT_MAX)) return INT_MAX;
    return int(f);
}

} // namespace skrivel
