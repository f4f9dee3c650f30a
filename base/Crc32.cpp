// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Crc32.h"
#include "base/CpuFeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <zlib.h>

#include <cstdint>

namespace skrivel {

namespace {

#if defined(__x86_64__)
// x's halves carried over by k's, added to the bytes that follow.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// The CRC-32 of zlib by carry-less multiplication, folding 64 bytes at a time: several times
// the speed of the table-driven sum on the sections' megabytes. The constants are the powers
// of x modulo the reflected polynomial that fold 512, 128 and 64 bits, then Barrett's
// reduction to 32 bits. Takes and gives the sum's register (the sum not inverted), over n
// bytes, n at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t FoldCrc(const unsigned char* p,
                                                               std::size_t n, std::uint32_t crc) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
    const auto load = [](const unsigned char* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x1 = Fold(x1, k1k2, load(p));
        x2 = Fold(x2, k1k2, load(p + 16));
        x3 = Fold(x3, k1k2, load(p + 32));
        x4 = Fold(x4, k1k2, load(p + 48));
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    for (; n >= 16; p += 16, n -= 16)
        x1 = Fold(x1, k3k4, load(p));
    // 128 bits to 64, to 32, then the remainder.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                       _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00));
    __m128i x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, mask32), poly, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    return std::uint32_t(_mm_extract_epi32(x1, 1));
}

bool CanFold() {
    return CpuFeatures().pclmul && CpuFeatures().sse41;
}
#endif

} // namespace

unsigned long Crc32(unsigned long crc, const unsigned char* p, std::size_t n) {
#if defined(__x86_64__)
    if (n >= 64 && CanFold()) {
        const std::size_t folded = n & ~std::size_t(15);
        crc = ~FoldCrc(p, folded, ~std::uint32_t(crc)) & 0xFFFFFFFFu;
        p += folded;
        n -= folded;
    }
#endif
    return crc32_z(crc, p, n);
}

} // namespace skrivel
