#pragma once

#include <cmath>
#include <cstdint>

namespace skrivel {

// Rounding without a library call: on the base x86-64 instruction set floor, ceil and rint are
// calls, which the inner loops of drawing cannot afford.

// floor(v) as an integer, for |v| < 2^62.
inline std::int64_t FloorInt(double v) {
    const std::int64_t i = std::int64_t(v); // towards zero
    return i - (double(i) > v);
}

// v rounded to the nearest whole number, halves to even, as rint gives in the default rounding
// mode; any finite v.
inline double RoundEven(double v) {
    constexpr double kBig = 0x1p52; // from here on every double is whole
    const double a = std::fabs(v);
    if (!(a < kBig)) return v;
    return std::copysign((a + kBig) - kBig, v);
}

} // namespace skrivel
