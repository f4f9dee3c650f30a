// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TRescale.h"
#include "base/CpuFeatures.h"

#include <bit>
#include <cmath>
#include <cstdint>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace skrivel {

namespace {

// Rounding the exact product first to 64 bits and then to 53 differs from rounding it once only
// when the 64-bit result lands on a point half-way between two doubles. With the product's
// double p and its exact remainder e, that needs |e| within 2^-12 units in the last place of
// half a unit; a power of two or a number out of the normal range is left to the rule. An exact
// product needs no second look.
//
// Each kernel scales values[0, count) (x at even places, y at odd), leaves a doubtful value as
// it was and notes its place; it returns how many it noted.

constexpr std::uint64_t kExponentBits = 0x7FF0000000000000u;
constexpr std::uint64_t kMantissaBits = 0x000FFFFFFFFFFFFFu;
constexpr std::uint64_t kLowestPlain = std::uint64_t(53) << 52;

// Whether p with remainder e needs the rule.
inline bool Doubtful(double p, double e, bool inRange) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(p);
    const std::uint64_t exponent = bits & kExponentBits;
    // One unit in the last place of p, as a double: p's exponent less 52.
    const double ulp = std::bit_cast<double>(exponent - (std::uint64_t(52) << 52));
    const bool plain = inRange && exponent > kLowestPlain && exponent < kExponentBits &&
                       (bits & kMantissaBits) != 0;
    const bool nearHalf = std::fabs(std::fabs(e) - 0.5 * ulp) <= ulp * 0x1p-11;
    return e != 0 && (!plain || nearHalf);
}

// The exact remainder of a product in plain double arithmetic (the halves of each factor
// multiplied out). It is exact while no part overflows or underflows, which holds for factors
// under 2^990 and products from 2^-900 to 2^900; anything else goes to the rule.
std::size_t ScalePlain(double* values, std::size_t count, double sx, double sy,
                       std::uint16_t* doubtful) {
    constexpr double kSplit = 134217729.0; // 2^27 + 1
    const auto split = [](double a, double& hi, double& lo) {
        const double c = kSplit * a;
        hi = c - (c - a);
        lo = a - hi;
    };
    double sHi[2], sLo[2];
    split(sx, sHi[0], sLo[0]);
    split(sy, sHi[1], sLo[1]);
    const bool scalesInRange = std::fabs(sx) < 0x1p990 && std::fabs(sy) < 0x1p990;
    std::size_t marked = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t axis = i & 1;
        const double v = values[i], s = axis ? sy : sx;
        const double p = v * s;
        double vHi, vLo;
        split(v, vHi, vLo);
        const double e =
            ((vHi * sHi[axis] - p) + vHi * sLo[axis] + vLo * sHi[axis]) + vLo * sLo[axis];
        const double a = std::fabs(p);
        const bool inRange =
            scalesInRange && std::fabs(v) < 0x1p990 && a >= 0x1p-900 && a <= 0x1p900;
        if (Doubtful(p, e, inRange)) {
            doubtful[marked++] = std::uint16_t(i);
            continue;
        }
        values[i] = p;
    }
    return marked;
}

#ifdef __x86_64__
#define SKRIVEL_AVX2_FMA [[gnu::target("avx2,fma")]]

SKRIVEL_AVX2_FMA std::size_t ScaleAvx2Fma(double* values, std::size_t count, double sx, double sy,
                                          std::uint16_t* doubtful) {
    std::size_t marked = 0;
    std::size_t i = 0;
    const __m256d s = _mm256_setr_pd(sx, sy, sx, sy);
    const __m256i exponentBits = _mm256_set1_epi64x(std::int64_t(kExponentBits));
    const __m256i mantissaBits = _mm256_set1_epi64x(std::int64_t(kMantissaBits));
    const __m256i lowestPlain = _mm256_set1_epi64x(std::int64_t(kLowestPlain));
    const __m256i ulpShift = _mm256_set1_epi64x(std::int64_t(52) << 52);
    const __m256i zero = _mm256_setzero_si256();
    const __m256d signless = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m256d half = _mm256_set1_pd(0.5), near = _mm256_set1_pd(0x1p-11);
    // count is even and so is every start: the scales sit in the lanes as x, y, x, y.
    for (; i + 4 <= count; i += 4) {
        const __m256d v = _mm256_loadu_pd(values + i);
        const __m256d p = _mm256_mul_pd(v, s);
        const __m256d e = _mm256_fmsub_pd(v, s, p);
        const __m256i bits = _mm256_castpd_si256(p);
        const __m256i exponent = _mm256_and_si256(bits, exponentBits);
        const __m256d ulp = _mm256_castsi256_pd(_mm256_sub_epi64(exponent, ulpShift));
        const __m256i plain =
            _mm256_andnot_si256(_mm256_cmpeq_epi64(_mm256_and_si256(bits, mantissaBits), zero),
                                _mm256_and_si256(_mm256_cmpgt_epi64(exponent, lowestPlain),
                                                 _mm256_cmpgt_epi64(exponentBits, exponent)));
        const __m256d distance = _mm256_and_pd(
            _mm256_sub_pd(_mm256_and_pd(e, signless), _mm256_mul_pd(half, ulp)), signless);
        const __m256d nearHalf = _mm256_cmp_pd(distance, _mm256_mul_pd(ulp, near), _CMP_LE_OQ);
        const __m256d inexact = _mm256_cmp_pd(e, _mm256_setzero_pd(), _CMP_NEQ_UQ);
        const __m256d doubt =
            _mm256_and_pd(inexact, _mm256_or_pd(_mm256_castsi256_pd(_mm256_xor_si256(
                                                    plain, _mm256_cmpeq_epi64(zero, zero))),
                                                nearHalf));
        _mm256_storeu_pd(values + i, _mm256_blendv_pd(p, v, doubt));
        if (int mask = _mm256_movemask_pd(doubt))
            for (; mask; mask &= mask - 1)
                doubtful[marked++] =
                    std::uint16_t(i + std::size_t(std::countr_zero(unsigned(mask))));
    }
    for (; i < count; ++i) {
        const double v = values[i], s1 = (i & 1) ? sy : sx;
        const double p = v * s1;
        if (Doubtful(p, std::fma(v, s1, -p), true))
            doubtful[marked++] = std::uint16_t(i);
        else
            values[i] = p;
    }
    return marked;
}
#endif

using TKernel = std::size_t (*)(double*, std::size_t, double, double, std::uint16_t*);

TKernel KernelOf(TRescalePath path) {
#ifdef __x86_64__
    if (path == TRescalePath::Avx2Fma) return ScaleAvx2Fma;
#endif
    (void)path;
    return ScalePlain;
}

void ScaleWith(TKernel kernel, std::span<TOffset> offsets, double sx, double sy) {
    static_assert(sizeof(TOffset) == 2 * sizeof(double));
    double* values = &offsets.data()->X;
    constexpr std::size_t kBlock = 2048; // even, as the kernels need
    std::uint16_t doubtful[kBlock];
    for (std::size_t start = 0; start < 2 * offsets.size(); start += kBlock) {
        const std::size_t n = std::min(kBlock, 2 * offsets.size() - start);
        const std::size_t marked = kernel(values + start, n, sx, sy, doubtful);
        for (std::size_t k = 0; k < marked; ++k) {
            const std::size_t i = start + doubtful[k];
            values[i] = ReferenceScale(values[i], (i & 1) ? sy : sx);
        }
    }
}

} // namespace

bool RescalePathAvailable(TRescalePath path) {
    switch (path) {
    case TRescalePath::Plain:
        return true;
    case TRescalePath::Avx2Fma:
#ifdef __x86_64__
        // By what the processor can do, not by its model.
        return CpuFeatures().avx2 && CpuFeatures().fma;
#else
        return false;
#endif
    }
    return false;
}

void ScaleOffsetsWith(TRescalePath path, std::span<TOffset> offsets, double sx, double sy) {
    if (!RescalePathAvailable(path)) path = TRescalePath::Plain;
    ScaleWith(KernelOf(path), offsets, sx, sy);
}

void ScaleOffsets(std::span<TOffset> offsets, double sx, double sy) {
    static const TKernel best = KernelOf(
        RescalePathAvailable(TRescalePath::Avx2Fma) ? TRescalePath::Avx2Fma : TRescalePath::Plain);
    ScaleWith(best, offsets, sx, sy);
}

void ScaleSymmetryCentre(TSymmetryRef& symmetry, double sx, double sy) {
    if (symmetry.Get().Centre == TOffset{}) return;
    TSymmetry scaled = symmetry.Get();
    ScaleOffsets(std::span<TOffset>(&scaled.Centre, 1), sx, sy);
    symmetry = scaled;
}

} // namespace skrivel
