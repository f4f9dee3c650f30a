// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PointCodec.h"

#include "base/Crc32.h"
#include "output/DrawingFileText.h"
#include "output/TSectionReader.h"
#include "output/TSectionWriter.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace skrivel {

namespace {

// The most bytes a point takes in either form (two varints of at most 5 bytes, as steps between
// int32 values fit in 33 bits; or the XOR form's 17), and the whole words written past the last.
constexpr std::size_t kMostBytesAPoint = 17;
constexpr std::size_t kWordSlack = 8;

std::uint64_t ZigZag(std::int64_t v) {
    return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63);
}
std::int64_t UnZigZag(std::uint64_t v) {
    return std::int64_t(v >> 1) ^ -std::int64_t(v & 1);
}

// A whole-pixel offset that an int32 gives back bit for bit (so not -0.0).
[[maybe_unused]] bool Whole(double v, std::int32_t& out) {
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
    out = std::int32_t(v);
    return std::bit_cast<std::uint64_t>(double(out)) == std::bit_cast<std::uint64_t>(v);
}

// Whole-pixel steps, in one pass with the check that the offsets are whole; false at the first
// that is not, the caller then storing the stroke the other way.
bool EncodeWhole(const TStrokeSource& stroke, char*& out) {
    char* p = out;
    std::int64_t px = 0, py = 0;
    for (const std::span<const TOffset> piece : stroke.Pieces)
        for (const TOffset& pt : piece) {
            std::int32_t x, y;
#if defined(__SSE2__)
            static_assert(sizeof(TOffset) == 2 * sizeof(double));
            // Both offsets at once: truncated to int32 and back, the same bits when whole. An
            // offset out of range or NaN truncates to INT32_MIN, which gives back itself only.
            const __m128d v = _mm_loadu_pd(&pt.X);
            const __m128i truncated = _mm_cvttpd_epi32(v);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(_mm_cvtepi32_pd(truncated)),
                                                  _mm_castpd_si128(v))) != 0xFFFF)
                return false;
            const std::uint64_t both = std::uint64_t(_mm_cvtsi128_si64(truncated));
            x = std::int32_t(std::uint32_t(both));
            y = std::int32_t(std::uint32_t(both >> 32));
#else
            if (!Whole(pt.X, x) || !Whole(pt.Y, y)) return false;
#endif
            const std::uint64_t zx = ZigZag(x - px), zy = ZigZag(y - py);
            px = x;
            py = y;
            if ((zx | zy) < 0x80) {
                // A mouse's step: a byte each, without the loop.
                p[0] = char(zx);
                p[1] = char(zy);
                p += 2;
            } else {
                p = PutVarint(p, zx);
                p = PutVarint(p, zy);
            }
        }
    out = p;
    return true;
}

char* EncodeXor(const TStrokeSource& stroke, char* p) {
    std::uint64_t px = 0, py = 0;
    for (const std::span<const TOffset> piece : stroke.Pieces)
        for (const TOffset& pt : piece) {
            const std::uint64_t x = std::bit_cast<std::uint64_t>(pt.X);
            const std::uint64_t y = std::bit_cast<std::uint64_t>(pt.Y);
            const std::uint64_t dx = x ^ px, dy = y ^ py;
            const int nx = (64 - std::countl_zero(dx) + 7) / 8;
            const int ny = (64 - std::countl_zero(dy) + 7) / 8;
            // Whole words, of which the bytes beyond the lengths are written over next.
            *p = char(nx << 4 | ny);
            std::memcpy(p + 1, &dx, 8);
            std::memcpy(p + 1 + nx, &dy, 8);
            p += 1 + nx + ny;
            px = x;
            py = y;
        }
    return p;
}

// The low n bytes of a word, n from 0 to 8.
std::uint64_t LowBytes(std::uint64_t v, int n) {
    return n >= 8 ? v : v & ((std::uint64_t(1) << (8 * n)) - 1);
}

[[noreturn]] void OutOfRange() {
    Damaged(skrivel::DrawingFile::tr("a point is out of range"));
}
[[noreturn]] void NotFinite() {
    Damaged(skrivel::DrawingFile::tr("a point is not a finite number"));
}
void CheckFilled(const TSectionReader& r) {
    if (r.Left() != 0)
        Damaged(skrivel::DrawingFile::tr("a stroke's points do not fill their bytes"));
}

// Decoded a block at a time into a small buffer that stays in the cache, then appended: the
// store is not set to zero first, and the loops keep their state in registers. Each decoder
// takes the stroke's bytes by value, for the same reason, and checks that the points fill them.
constexpr std::uint32_t kBlock = 512;

void DecodeWhole(TSectionReader r, std::uint32_t points, TPointList& out) {
    TOffset block[kBlock];
    std::int64_t x = 0, y = 0;
    // Each point lies within 32 bits, so a step beyond 33 bits lands out of range; it is
    // refused before the sum could overflow.
    const auto step = [&](std::int64_t& v, std::int64_t delta) {
        constexpr std::int64_t kMaxStep = std::int64_t(1) << 33;
        if (delta < -kMaxStep || delta > kMaxStep) OutOfRange();
        v += delta;
    };
    for (std::uint32_t done = 0; done < points;) {
        const std::uint32_t n = std::min(kBlock, points - done);
        for (std::uint32_t i = 0; i < n; ++i) {
            const uchar* p = r.Here();
            if (r.Left() >= 2 && ((p[0] | p[1]) & 0x80) == 0) {
                // A byte each, as a mouse's steps are: no loop, and no step that could
                // overflow.
                x += UnZigZag(p[0]);
                y += UnZigZag(p[1]);
                r.Seek(p + 2);
            } else {
                step(x, UnZigZag(r.Varint()));
                step(y, UnZigZag(r.Varint()));
            }
            if (x < std::numeric_limits<std::int32_t>::min() ||
                x > std::numeric_limits<std::int32_t>::max() ||
                y < std::numeric_limits<std::int32_t>::min() ||
                y > std::numeric_limits<std::int32_t>::max())
                OutOfRange();
            block[i] = {double(x), double(y)};
        }
        out.insert(out.end(), block, block + n);
        done += n;
    }
    CheckFilled(r);
}

void DecodeRaw(TSectionReader r, std::uint32_t points, TPointList& out) {
    out.resize(points);
    std::memcpy(out.data(), r.Here(), std::size_t(points) * sizeof(TOffset));
    r.Skip(std::size_t(points) * sizeof(TOffset));
    for (const TOffset& p : out)
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) NotFinite();
    CheckFilled(r);
}

void DecodeXor(TSectionReader r, std::uint32_t points, TPointList& out) {
    TOffset block[kBlock];
    std::uint64_t x = 0, y = 0;
    for (std::uint32_t done = 0; done < points;) {
        const std::uint32_t n = std::min(kBlock, points - done);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t lengths = r.U8();
            const int nx = lengths >> 4, ny = lengths & 15;
            if (nx > 8 || ny > 8)
                Damaged(skrivel::DrawingFile::tr("a point is stored in an unknown way"));
            std::uint64_t dx = 0, dy = 0;
            const uchar* p = r.Here();
            if (r.Left() >= 16) {
                // Whole words, cut to their lengths, rather than copies of a varying length.
                std::memcpy(&dx, p, 8);
                std::memcpy(&dy, p + nx, 8);
                dx = LowBytes(dx, nx);
                dy = LowBytes(dy, ny);
                r.Seek(p + nx + ny);
            } else {
                r.Need(std::size_t(nx + ny));
                std::memcpy(&dx, p, std::size_t(nx));
                std::memcpy(&dy, p + nx, std::size_t(ny));
                r.Skip(std::size_t(nx + ny));
            }
            x ^= dx;
            y ^= dy;
            block[i] = {std::bit_cast<double>(x), std::bit_cast<double>(y)};
            if (!std::isfinite(block[i].X) || !std::isfinite(block[i].Y)) NotFinite();
        }
        out.insert(out.end(), block, block + n);
        done += n;
    }
    CheckFilled(r);
}

} // namespace

std::size_t MostEncodedBytes(const TStrokeSource& stroke) {
    return stroke.Count * kMostBytesAPoint + kWordSlack;
}

void EncodePoints(const TStrokeSource& stroke, TEncodedPoints& e) {
    char* p = e.Data;
    e.Encoding = kWholeDeltas;
    if (!EncodeWhole(stroke, p)) {
        e.Encoding = kXorDoubles;
        p = EncodeXor(stroke, e.Data);
    }
    e.Size = std::size_t(p - e.Data);
    e.Crc = Crc32(crc32(0, nullptr, 0), reinterpret_cast<const uchar*>(e.Data), e.Size);
}

void DecodePoints(TSectionReader r, std::uint8_t encoding, std::uint32_t points, TPointList& out) {
    out.clear();
    out.reserve(points);
    if (encoding == kWholeDeltas)
        DecodeWhole(r, points, out);
    else if (encoding == kRawDoubles)
        DecodeRaw(r, points, out);
    else
        DecodeXor(r, points, out);
}

} // namespace skrivel
