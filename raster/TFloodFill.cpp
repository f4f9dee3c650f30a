// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster/TFloodFill.h"
#include "base/CpuFeatures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#define SKRIVEL_FILL_X86 1
#endif

namespace skrivel {

namespace {

// Pixels x1..x2 of row y, next to a run just filled in row y - dy: the part of row y still to
// be looked at from that run.
struct TSpan {
    int x1, x2, y, dy;
};

// The spans still to be looked at, last in first out: allocated once for a typical fill of the
// image, uninitialised, and grown by half when a fill needs more.
struct TSpanStack {
    std::unique_ptr<TSpan[]> spans;
    std::size_t size;

    explicit TSpanStack(std::size_t n)
        : spans(std::make_unique_for_overwrite<TSpan[]>(n)), size(n) {}
    TSpan* Base() const { return spans.get(); }
    TSpan* End() const { return spans.get() + size; }

    // Keeps the contents; top moves with them.
    [[gnu::noinline]] void Grow(TSpan*& top) {
        const std::size_t used = std::size_t(top - Base());
        const std::size_t bigger = size + size / 2 + 64;
        auto moved = std::make_unique_for_overwrite<TSpan[]>(bigger);
        std::copy(Base(), top, moved.get());
        spans = std::move(moved);
        size = bigger;
        top = Base() + used;
    }
};

// The combined scan-and-fill span fill. Each popped span is filled run by run as it is read;
// the runs seed the next row in the same direction, and only the parts that reach beyond the
// span they came from are sent back to the row before, so no pixel of the parent run is
// read again. Ops finds run ends a vector or a word at a time, reading only inside the row.
template <class Ops>
[[gnu::always_inline]] inline QRect SpanFill(const Ops& ops, QRgb* bits, qsizetype stride, int w,
                                             int h, int sx, int sy, TSpanStack& stack) {
    int minX = sx, maxX = sx, minY = sy, maxY = sy;
    TSpan* top = stack.Base();
    TSpan* end = stack.End();
    const auto push = [&](int x1, int x2, int y, int dy) {
        if (unsigned(y) >= unsigned(h)) return;
        if (top == end) [[unlikely]] {
            stack.Grow(top);
            end = stack.End();
        }
        *top++ = TSpan{x1, x2, y, dy};
        // Spans sent back to the row before are popped later.
        __builtin_prefetch(bits + qsizetype(y) * stride + x1, 1);
    };
    push(sx, sx, sy, 1);
    push(sx, sx, sy - 1, -1);
    while (top != stack.Base()) {
        TSpan s = *--top;
        // A corridor one pixel wide, walls on both sides: its pixel is the whole run, and the
        // span it sends on is the only one, so it is followed row by row without the stack.
        bool ended = false;
        while (s.x1 == s.x2) {
            QRgb* const at = bits + qsizetype(s.y) * stride + s.x1;
            if (!ops.IsTarget(at[0]) || (s.x1 > 0 && ops.IsTarget(at[-1])) ||
                (s.x1 + 1 < w && ops.IsTarget(at[1])))
                break;
            at[0] = ops.fill;
            minX = std::min(minX, s.x1);
            maxX = std::max(maxX, s.x1);
            minY = std::min(minY, s.y);
            maxY = std::max(maxY, s.y);
            s.y += s.dy;
            if (unsigned(s.y) >= unsigned(h)) {
                ended = true;
                break;
            }
            __builtin_prefetch(at + 3 * qsizetype(s.dy) * stride, 1);
        }
        if (ended) continue;
        QRgb* row = bits + qsizetype(s.y) * stride;
        // One row on in the span's direction, in bytes; only for prefetching, which may point
        // outside the image.
        const std::uintptr_t step = std::uintptr_t(qsizetype(s.dy) * stride * 4);
        int x1 = s.x1;
        int x = x1;
        if (ops.IsTarget(row[x1])) {
            x = ops.FillLeft(row, x1);
            if (x < x1) push(x, x1 - 1, s.y - s.dy, -s.dy);
        } else {
            // Begins on a wall, as a span along a corridor's side does: on to the first pixel
            // to fill.
            ++x1;
            if (x1 < s.x2) x1 = ops.FindTarget(row, x1, s.x2, w);
            x = x1;
        }
        while (x1 <= s.x2) {
            x1 = ops.FillRight(row, x1, w);
            if (x1 > x) {
                push(x, x1 - 1, s.y + s.dy, s.dy);
                // A corridor going on needs the rows after the next one soon: fetching
                // them now hides the memory latency that dominates narrow fills.
                const std::uintptr_t p = std::uintptr_t(row + x);
                __builtin_prefetch(reinterpret_cast<const void*>(p + 2 * step), 1);
                // And the ends of the run there, which the run's next rows start reading at.
                __builtin_prefetch(reinterpret_cast<const void*>(p + 2 * step - 32), 1);
                __builtin_prefetch(
                    reinterpret_cast<const void*>(p + 2 * step + std::uintptr_t(x1 - x) * 4), 1);
                __builtin_prefetch(reinterpret_cast<const void*>(p + 3 * step), 1);
                __builtin_prefetch(reinterpret_cast<const void*>(p + 4 * step), 1);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x1 - 1);
                minY = std::min(minY, s.y);
                maxY = std::max(maxY, s.y);
            }
            if (x1 - 1 > s.x2) push(s.x2 + 1, x1 - 1, s.y - s.dy, -s.dy);
            ++x1;
            if (x1 < s.x2) x1 = ops.FindTarget(row, x1, s.x2, w);
            x = x1;
        }
    }
    return QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

// What every path shares: the two colours and the pixel-at-a-time ends of a run, which the
// wider steps leave over.
struct TPixelOps {
    QRgb target, fill;

    bool IsTarget(QRgb p) const { return p == target; }
    // Fills from x to the right while the pixels are the target, stopping at end; returns the
    // first x not filled.
    int FillRightByPixel(QRgb* row, int x, int end) const {
        while (x < end && row[x] == target)
            row[x++] = fill;
        return x;
    }
    // Fills x - 1, x - 2, ... while they are the target; returns the leftmost x filled, or x.
    int FillLeftByPixel(QRgb* row, int x) const {
        while (x > 0 && row[x - 1] == target)
            row[--x] = fill;
        return x;
    }
    // The first x in [x, limit) that is the target, or limit.
    int FindTargetByPixel(const QRgb* row, int x, int limit) const {
        while (x < limit && row[x] != target)
            ++x;
        return x;
    }
};

// Two pixels a 64-bit word, for processors without the vector paths.
struct TWordOps : TPixelOps {
    std::uint64_t target2, fill2;

    TWordOps(QRgb t, QRgb f)
        : TPixelOps{t, f}, target2(std::uint64_t(t) * 0x100000001u),
          fill2(std::uint64_t(f) * 0x100000001u) {}

    // As FillRightByPixel.
    int FillRight(QRgb* row, int x, int end) const {
        std::uint64_t v;
        while (end - x >= 2) {
            std::memcpy(&v, row + x, 8);
            if (v != target2) break;
            std::memcpy(row + x, &fill2, 8);
            x += 2;
        }
        return FillRightByPixel(row, x, end);
    }

    // As FillLeftByPixel.
    int FillLeft(QRgb* row, int x) const {
        std::uint64_t v;
        while (x >= 2) {
            std::memcpy(&v, row + x - 2, 8);
            if (v != target2) break;
            std::memcpy(row + x - 2, &fill2, 8);
            x -= 2;
        }
        return FillLeftByPixel(row, x);
    }

    // The first x in [x, limit) that is the target, or some x >= limit when there is none, as
    // the caller stops there anyway. May read up to end.
    int FindTarget(const QRgb* row, int x, int limit, int) const {
        return FindTargetByPixel(row, x, limit);
    }
};

#ifdef SKRIVEL_FILL_X86

// Lanes of a mask: 4 or 8 lanes loaded at kLaneMask + 8 - n have the first n set; loaded at
// kLaneMask + 16 - lanes + n, the last n.
alignas(64) constexpr std::int32_t kLaneMask[24] = {-1, -1, -1, -1, -1, -1, -1, -1, 0,  0,  0,  0,
                                                    0,  0,  0,  0,  -1, -1, -1, -1, -1, -1, -1, -1};

struct TSse2Ops : TPixelOps {
    __m128i t, f;

    TSse2Ops(QRgb tc, QRgb fc)
        : TPixelOps{tc, fc}, t(_mm_set1_epi32(int(tc))), f(_mm_set1_epi32(int(fc))) {}

    static __m128i Load(const QRgb* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static void Store(QRgb* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    __m128i Same(__m128i v) const { return _mm_cmpeq_epi32(v, t); }
    static int Bits(__m128i m) { return _mm_movemask_ps(_mm_castsi128_ps(m)); }
    // v with the lanes of mask in the fill colour.
    __m128i Blend(__m128i v, __m128i mask) const {
        return _mm_or_si128(_mm_and_si128(mask, f), _mm_andnot_si128(mask, v));
    }
    static __m128i Mask(int offset) {
        return Load(reinterpret_cast<const QRgb*>(kLaneMask) + offset);
    }

    // All four lanes of the pixels at p are the target.
    bool AllSame(const QRgb* p) const { return Bits(Same(Load(p))) == 0xF; }
    // Sixteen pixels at p, a cache line, are all the target.
    bool AllSame16(const QRgb* p) const {
        const __m128i a = Same(Load(p)), b = Same(Load(p + 4));
        const __m128i c = Same(Load(p + 8)), d = Same(Load(p + 12));
        return Bits(_mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d))) == 0xF;
    }
    void Fill16(QRgb* p) const {
        Store(p, f);
        Store(p + 4, f);
        Store(p + 8, f);
        Store(p + 12, f);
    }

    int FillRight(QRgb* row, int x, int end) const {
        while (end - x >= 4) {
            const __m128i v = Load(row + x);
            const int same = Bits(Same(v));
            if (same != 0xF) {
                const int n = __builtin_ctz(~same);
                Store(row + x, Blend(v, Mask(8 - n)));
                return x + n;
            }
            Store(row + x, f);
            x += 4;
            // A long run: a cache line at a time until its last one.
            for (; end - x >= 16 && AllSame16(row + x); x += 16)
                Fill16(row + x);
        }
        return FillRightByPixel(row, x, end);
    }

    int FillLeft(QRgb* row, int x) const {
        while (x >= 4) {
            const __m128i v = Load(row + x - 4);
            const int same = Bits(Same(v));
            if (same != 0xF) {
                // Lanes above the highest differing one are the run.
                const int n = 3 - (31 - __builtin_clz(~same & 0xF));
                Store(row + x - 4, Blend(v, Mask(12 + n)));
                return x - n;
            }
            Store(row + x - 4, f);
            x -= 4;
            for (; x >= 16 && AllSame16(row + x - 16); x -= 16)
                Fill16(row + x - 16);
        }
        return FillLeftByPixel(row, x);
    }

    int FindTarget(const QRgb* row, int x, int limit, int end) const {
        while (x < limit && end - x >= 4) {
            const int same = Bits(Same(Load(row + x)));
            if (same) return x + __builtin_ctz(same);
            x += 4;
        }
        return FindTargetByPixel(row, x, limit);
    }
};

QRect FillSse2(QRgb* bits, qsizetype stride, int w, int h, int x, int y, QRgb target, QRgb fill,
               TSpanStack& stack) {
    return SpanFill(TSse2Ops(target, fill), bits, stride, w, h, x, y, stack);
}

#define SKRIVEL_AVX2 [[gnu::target("avx2")]]

struct TAvx2Ops : TPixelOps {
    __m256i t, f;

    SKRIVEL_AVX2 TAvx2Ops(QRgb tc, QRgb fc)
        : TPixelOps{tc, fc}, t(_mm256_set1_epi32(int(tc))), f(_mm256_set1_epi32(int(fc))) {}

    SKRIVEL_AVX2 static __m256i Load(const QRgb* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    SKRIVEL_AVX2 static void Store(QRgb* p, __m256i v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    SKRIVEL_AVX2 __m256i Same(__m256i v) const { return _mm256_cmpeq_epi32(v, t); }
    SKRIVEL_AVX2 static int Bits(__m256i m) { return _mm256_movemask_ps(_mm256_castsi256_ps(m)); }
    SKRIVEL_AVX2 __m256i Blend(__m256i v, __m256i mask) const {
        return _mm256_blendv_epi8(v, f, mask);
    }
    SKRIVEL_AVX2 static __m256i Mask(int offset) {
        return Load(reinterpret_cast<const QRgb*>(kLaneMask) + offset);
    }

    SKRIVEL_AVX2 bool AllSame16(const QRgb* p) const {
        return Bits(_mm256_and_si256(Same(Load(p)), Same(Load(p + 8)))) == 0xFF;
    }
    SKRIVEL_AVX2 void Fill16(QRgb* p) const {
        Store(p, f);
        Store(p + 8, f);
    }

    SKRIVEL_AVX2 int FillRight(QRgb* row, int x, int end) const {
        while (end - x >= 8) {
            const __m256i v = Load(row + x);
            const int same = Bits(Same(v));
            if (same != 0xFF) {
                const int n = __builtin_ctz(~same);
                Store(row + x, Blend(v, Mask(8 - n)));
                return x + n;
            }
            Store(row + x, f);
            x += 8;
            for (; end - x >= 16 && AllSame16(row + x); x += 16)
                Fill16(row + x);
        }
        return FillRightByPixel(row, x, end);
    }

    SKRIVEL_AVX2 int FillLeft(QRgb* row, int x) const {
        while (x >= 8) {
            const __m256i v = Load(row + x - 8);
            const int same = Bits(Same(v));
            if (same != 0xFF) {
                const int n = __builtin_clz(~unsigned(same) << 24);
                Store(row + x - 8, Blend(v, Mask(8 + n)));
                return x - n;
            }
            Store(row + x - 8, f);
            x -= 8;
            for (; x >= 16 && AllSame16(row + x - 16); x -= 16)
                Fill16(row + x - 16);
        }
        return FillLeftByPixel(row, x);
    }

    SKRIVEL_AVX2 int FindTarget(const QRgb* row, int x, int limit, int end) const {
        while (x < limit && end - x >= 8) {
            const int same = Bits(Same(Load(row + x)));
            if (same) return x + __builtin_ctz(same);
            x += 8;
        }
        return FindTargetByPixel(row, x, limit);
    }
};

SKRIVEL_AVX2 QRect FillAvx2(QRgb* bits, qsizetype stride, int w, int h, int x, int y, QRgb target,
                            QRgb fill, TSpanStack& stack) {
    return SpanFill(TAvx2Ops(target, fill), bits, stride, w, h, x, y, stack);
}

#endif

} // namespace

bool FillPathAvailable(TFillPath path) {
    switch (path) {
    case TFillPath::Portable:
        return true;
#ifdef SKRIVEL_FILL_X86
    case TFillPath::Sse2:
        return true;
    case TFillPath::Avx2:
        return CpuFeatures().avx2;
#endif
    default:
        return false;
    }
}

QRect FloodFillSurface(TFillPath path, QImage& image, int x, int y, QRgb target, QRgb fill) {
    if (!FillPathAvailable(path)) return QRect();
    if (target == fill || image.depth() != 32 || !image.valid(x, y)) return QRect();
    if (reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] != target) return QRect();
    // Only now, as it may copy shared pixels.
    QRgb* bits = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    const int w = image.width(), h = image.height();
    // Room for a few spans a row covers most fills without growing.
    TSpanStack stack(std::clamp<std::size_t>(4 * std::size_t(h), 1024, 1 << 16));
    switch (path) {
#ifdef SKRIVEL_FILL_X86
    case TFillPath::Avx2:
        return FillAvx2(bits, stride, w, h, x, y, target, fill, stack);
    case TFillPath::Sse2:
        return FillSse2(bits, stride, w, h, x, y, target, fill, stack);
#endif
    default:
        return SpanFill(TWordOps(target, fill), bits, stride, w, h, x, y, stack);
    }
}

QRect FloodFillSurface(QImage& image, int x, int y, QRgb target, QRgb fill) {
    static const TFillPath best = FillPathAvailable(TFillPath::Avx2)   ? TFillPath::Avx2
                                  : FillPathAvailable(TFillPath::Sse2) ? TFillPath::Sse2
                                                                       : TFillPath::Portable;
    return FloodFillSurface(best, image, x, y, target, fill);
}

} // namespace skrivel
