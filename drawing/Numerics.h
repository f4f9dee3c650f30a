#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Floating expressions are worked in long double and stored in double.
inline constexpr long double Pi = 3.141592653589793238462643383279502884L;

inline long double DegToRad(int degrees) {
    return degrees * Pi / 180;
}

// Round to nearest, halves to even (the default rounding mode).
inline long double RoundHalfEven(long double v) {
    return std::nearbyint(v);
}

// Whole-pixel coordinates are 32-bit; far-off values saturate well inside that range so that
// pen reach and sums cannot wrap.
inline constexpr std::int32_t kCoordLimit = 1 << 30;

inline std::int32_t SaturateCoord(long double v) {
    if (std::isnan(v)) return 0;
    return std::int32_t(std::clamp<long double>(v, -kCoordLimit, kCoordLimit));
}

inline std::int32_t RoundToCoord(long double v) {
    return SaturateCoord(RoundHalfEven(v));
}
