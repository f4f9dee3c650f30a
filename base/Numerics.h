#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace skrivel {

// Floating expressions are worked in long double and stored in double.
inline constexpr long double Pi = 3.141592653589793238462643383279502884L;

inline long double DegToRad(int degrees) {
    return degrees * Pi / 180;
}

// Round to nearest, halves to even (the default rounding mode). rint rather than nearbyint:
// the same result without saving the floating-point state on every call.
inline long double RoundHalfEven(long double v) {
    return std::rint(v);
}

// Whole-pixel coordinates are 32-bit; far-off values saturate well inside that range so that
// pen reach and sums cannot wrap.
inline constexpr std::int32_t kCoordLimit = 1 << 30;

// For whole values; lrint converts without switching the x87 rounding mode as a cast does.
inline std::int32_t SaturateCoord(long double v) {
    if (std::isnan(v)) return 0;
    return std::int32_t(std::lrint(std::clamp<long double>(v, -kCoordLimit, kCoordLimit)));
}

inline std::int32_t RoundToCoord(long double v) {
    return SaturateCoord(RoundHalfEven(v));
}

} // namespace skrivel
