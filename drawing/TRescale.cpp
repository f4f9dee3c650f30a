#include "drawing/TRescale.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace skrivel {

namespace {

// Rounding the exact product first to 64 bits and then to 53 differs from rounding it once only
// when the 64-bit result lands on a point half-way between two doubles. With the product's
// double p and its exact remainder e, that needs |e| within 2^-12 units in the last place of
// half a unit; a power of two or a number out of the normal range is left to the rule. An exact
// product needs no second look.
__attribute__((target_clones("arch=haswell", "default"))) std::size_t
ScaleAndMark(double* values, std::size_t count, double sx, double sy, std::uint8_t* doubtful) {
    std::size_t marked = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = values[i], s = (i & 1) ? sy : sx;
        const double p = v * s;
        const double e = std::fma(v, s, -p);
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(p);
        const std::uint64_t exponent = bits & 0x7FF0000000000000u;
        const std::uint64_t mantissa = bits & 0x000FFFFFFFFFFFFFu;
        // One unit in the last place of p, as a double: p's exponent less 52.
        const double ulp = std::bit_cast<double>(exponent - (std::uint64_t(52) << 52));
        const bool plain =
            exponent > (std::uint64_t(53) << 52) && exponent < 0x7FF0000000000000u && mantissa != 0;
        const bool nearHalf = std::fabs(std::fabs(e) - 0.5 * ulp) <= ulp * 0x1p-11;
        const bool doubt = e != 0 && (!plain || nearHalf);
        doubtful[i] = doubt;
        marked += doubt;
        values[i] = p;
    }
    return marked;
}

} // namespace

void ScaleOffsets(std::span<TOffset> offsets, double sx, double sy) {
    static_assert(sizeof(TOffset) == 2 * sizeof(double));
    double* values = &offsets.data()->X;
    constexpr std::size_t kBlock = 2048;
    std::uint8_t doubtful[kBlock];
    double original[kBlock];
    for (std::size_t start = 0; start < 2 * offsets.size(); start += kBlock) {
        const std::size_t n = std::min(kBlock, 2 * offsets.size() - start);
        std::memcpy(original, values + start, n * sizeof(double));
        if (ScaleAndMark(values + start, n, sx, sy, doubtful) == 0) continue;
        for (std::size_t i = 0; i < n; ++i)
            if (doubtful[i])
                values[start + i] = ReferenceScale(original[i], ((start + i) & 1) ? sy : sx);
    }
}

} // namespace skrivel
