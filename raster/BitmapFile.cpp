// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster/BitmapFile.h"
#include "base/CpuFeatures.h"

#include "base/Exceptions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QIODevice>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#define SKRIVEL_BMP_X86 1
#endif

namespace skrivel {

namespace {

constexpr int kHeadersSize = 14 + 40;

void Put16(char*& p, std::uint16_t v) {
    qToLittleEndian(v, p);
    p += 2;
}

void Put32(char*& p, std::uint32_t v) {
    qToLittleEndian(v, p);
    p += 4;
}

void PutHeaders(char* p, std::int64_t w, std::int64_t h, std::int64_t pixelsSize) {
    *p++ = 'B';
    *p++ = 'M';
    Put32(p, std::uint32_t(kHeadersSize + pixelsSize));
    Put16(p, 0);
    Put16(p, 0);
    Put32(p, kHeadersSize);

    Put32(p, 40);
    Put32(p, std::uint32_t(w));
    // Positive height: the rows are stored bottom-up.
    Put32(p, std::uint32_t(h));
    Put16(p, 1);
    Put16(p, 24);
    Put32(p, 0); // BI_RGB
    Put32(p, std::uint32_t(pixelsSize));
    Put32(p, 0);
    Put32(p, 0);
    Put32(p, 0);
    Put32(p, 0);
}

// Pixels 0xAARRGGBB to bytes blue, green, red: four pixels make three 32-bit words.
void EncodeWords(const QRgb* src, std::int64_t n, char* out) {
    for (; n >= 4; n -= 4, src += 4, out += 12) {
        const std::uint32_t a = src[0], b = src[1], c = src[2], d = src[3];
        qToLittleEndian<std::uint32_t>((a & 0xFFFFFF) | (b << 24), out);
        qToLittleEndian<std::uint32_t>(((b >> 8) & 0xFFFF) | (c << 16), out + 4);
        qToLittleEndian<std::uint32_t>(((c >> 16) & 0xFF) | (d << 8), out + 8);
    }
    for (; n > 0; --n, ++src) {
        *out++ = char(qBlue(*src));
        *out++ = char(qGreen(*src));
        *out++ = char(qRed(*src));
    }
}

#ifdef SKRIVEL_BMP_X86
// Sixteen pixels a step: each vector of four loses its alpha bytes to a shuffle, and the four
// twelve-byte pieces are joined into three full stores.
[[gnu::target("ssse3")]] void EncodeSsse3(const QRgb* src, std::int64_t n, char* out) {
    const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    for (; n >= 16; n -= 16, src += 16, out += 48) {
        const __m128i* in = reinterpret_cast<const __m128i*>(src);
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(in), drop);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), drop);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), drop);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), drop);
        __m128i* o = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(o, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    EncodeWords(src, n, out);
}
#endif

using TEncoder = void (*)(const QRgb*, std::int64_t, char*);

TEncoder BestEncoder() {
#ifdef SKRIVEL_BMP_X86
    if (CpuFeatures().ssse3) return EncodeSsse3;
#endif
    return EncodeWords;
}

} // namespace

std::int64_t Bitmap24FileSize(std::int64_t w, std::int64_t h) {
    return kHeadersSize + (3 * w + 3) / 4 * 4 * h;
}

void CheckBitmap24Size(std::int64_t w, std::int64_t h) {
    // Past this the size fields would wrap and readers would take the file for another.
    if (Bitmap24FileSize(w, h) > kBitmapMaxFileSize)
        throw EFormatLimit(QCoreApplication::translate("skrivel::Errors",
                                                       "The picture of %1 x %2 pixels is too "
                                                       "large for a BMP file, which holds at "
                                                       "most 4 GiB")
                               .arg(w)
                               .arg(h));
}

QByteArray EncodeBitmap24(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteBitmap24(buffer, image);
    return bytes;
}

void WriteBitmap24(QIODevice& device, const QImage& source, const TParallelFor& parallel) {
    static const TEncoder encode = BestEncoder();
    CheckBitmap24Size(source.width(), source.height());
    const QImage image = source.format() == QImage::Format_RGB32
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    const std::int64_t w = image.width();
    const std::int64_t h = image.height();
    const std::int64_t rowSize = (3 * w + 3) / 4 * 4;
    const std::int64_t pad = rowSize - 3 * w;
    const auto put = [&device](const char* bytes, std::int64_t n) {
        for (std::int64_t done = 0; done < n;) {
            const std::int64_t part = std::min<std::int64_t>(n - done, kBitmapChunk);
            if (device.write(bytes + done, part) != part)
                throw EWriteError(
                    QCoreApplication::translate("skrivel::Errors", "Stream write error"));
            done += part;
        }
    };

    if (parallel && h > 0 && kHeadersSize + rowSize <= kBitmapChunk) {
        // Rows of the file, the image's bottom row first, in pieces of about a chunk; a group of
        // pieces is encoded at once on all threads while one of them writes the group before,
        // so that the encoding hides behind the writing. The first group is one piece, so that
        // the writing starts at once. Two groups' room, used in turn.
        constexpr std::int64_t kPiecesAtOnce = 8;
        const std::int64_t rowsPerPiece = std::max<std::int64_t>(1, kBitmapChunk / rowSize);
        const std::int64_t rowsAtOnce = rowsPerPiece * kPiecesAtOnce;
        const std::size_t room = std::size_t(kHeadersSize + std::min(rowsAtOnce, h) * rowSize);
        const std::unique_ptr<char[]> buffers[2] = {std::make_unique_for_overwrite<char[]>(room),
                                                    std::make_unique_for_overwrite<char[]>(room)};
        const char* pending = nullptr; // the group encoded last, not yet written
        std::int64_t pendingBytes = 0;
        int turn = 0;
        for (std::int64_t first = 0; first < h; turn ^= 1) {
            const std::int64_t rows = std::min(first == 0 ? rowsPerPiece : rowsAtOnce, h - first);
            // The headers lead the first group.
            const std::int64_t lead = first == 0 ? kHeadersSize : 0;
            char* const body = buffers[turn].get() + kHeadersSize;
            if (lead) PutHeaders(buffers[turn].get(), w, h, rowSize * h);
            const std::int64_t pieces = (rows + rowsPerPiece - 1) / rowsPerPiece;
            // Piece 0 writes, so that it starts first.
            parallel(std::size_t(pieces + 1), [&](std::size_t p) {
                if (p == 0) {
                    if (pending) put(pending, pendingBytes);
                    return;
                }
                const std::int64_t from = std::int64_t(p - 1) * rowsPerPiece;
                const std::int64_t to = std::min(rows, from + rowsPerPiece);
                for (std::int64_t r = from; r < to; ++r) {
                    const std::int64_t y = h - 1 - (first + r);
                    char* out = body + r * rowSize;
                    encode(reinterpret_cast<const QRgb*>(image.constScanLine(int(y))), w, out);
                    std::memset(out + 3 * w, 0, std::size_t(pad));
                }
            });
            pending = body - lead;
            pendingBytes = lead + rows * rowSize;
            first += rows;
        }
        put(pending, pendingBytes);
        return;
    }

    const auto chunk = std::make_unique_for_overwrite<char[]>(std::size_t(kBitmapChunk));
    std::int64_t used = kHeadersSize;
    PutHeaders(chunk.get(), w, h, rowSize * h);
    const auto flush = [&] {
        put(chunk.get(), used);
        used = 0;
    };

    for (std::int64_t y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
        // A chunk ends where the next pixel would not fit, inside a row if need be.
        for (std::int64_t x = 0; x < w;) {
            if (kBitmapChunk - used < 3) flush();
            const std::int64_t n = std::min<std::int64_t>(w - x, (kBitmapChunk - used) / 3);
            encode(row + x, n, chunk.get() + used);
            used += 3 * n;
            x += n;
        }
        if (kBitmapChunk - used < pad) flush();
        std::memset(chunk.get() + used, 0, std::size_t(pad));
        used += pad;
    }
    if (used > 0) flush();
}

} // namespace skrivel
