// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PictureCodec.h"

#include "base/Crc32.h"
#include "base/TEncodeRoom.h"
#include "base/TWorkerPool.h"
#include "output/DrawingFile.h"
#include "output/DrawingFileText.h"
#include "output/DrawingFormat.h"
#include "output/PointCodec.h"
#include "output/TSectionReader.h"
#include "output/TSectionWriter.h"

#include <zlib.h>

#include <algorithm>
#include <span>
#include <vector>

namespace skrivel {

namespace {

// A band of rows as runs, from p on; gives the end.
char* EncodeRows(const QImage& image, int top, int bottom, char* p) {
    const int width = image.width();
    for (int y = top; y < bottom; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width;) {
            const QRgb c = row[x] & 0xFFFFFF;
            int end = x + 1;
            while (end < width && (row[end] & 0xFFFFFF) == c)
                ++end;
            p = PutVarint(p, std::uint64_t(end - x));
            p[0] = char(c & 0xFF);
            p[1] = char((c >> 8) & 0xFF);
            p[2] = char((c >> 16) & 0xFF);
            p += 3;
            x = end;
        }
    }
    return p;
}

// One row's runs, checked already to be all there and to add up to the width.
void DecodeRow(const uchar* p, QRgb* row, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width;) {
        // At most ten bytes, as checked; a count padded with zero groups still fits.
        std::uint64_t n = 0;
        for (int shift = 0;; shift += 7) {
            const uchar b = *p++;
            n |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        std::fill_n(row + x, std::size_t(n), qRgb(p[2], p[1], p[0]));
        p += 3;
        x += std::uint32_t(n);
    }
}

} // namespace

void WritePicture(TSectionWriter& w, const QImage& picture) {
    w.BeginSection(kPicture);
    const QImage image =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    w.Value<std::uint32_t>(std::uint32_t(image.width()));
    w.Value<std::uint32_t>(std::uint32_t(image.height()));
    w.U8(0);
    const int width = image.width(), height = image.height();
    constexpr int kBandRows = 64;
    const std::size_t bands = std::size_t((height + kBandRows - 1) / kBandRows);
    // A few bands a thread at a time, so that a large picture is not held whole.
    const std::size_t group = std::size_t(4 * TWorkerPool::Shared().Concurrency());
    // A run of one pixel takes 4 bytes, a longer one at most 6 (a count below 2^21). The
    // bands' room is taken once, before the threads start, and reused by every group.
    const std::size_t need = std::size_t(std::min(kBandRows, height)) * std::size_t(width) * 4 + 8;
    std::vector<TEncodedPoints> encoded(std::min(group, bands));
    TEncodeRoom room(w.ToFile(), encoded.size() * (need + 64));
    for (std::size_t k = 0; k < encoded.size(); ++k)
        encoded[k].Data = room.Cut(k, need);
    for (std::size_t first = 0; first < bands; first += group) {
        const std::size_t n = std::min(group, bands - first);
        TWorkerPool::Shared().Run(n, [&](std::size_t k) {
            const int top = int(first + k) * kBandRows, bottom = std::min(height, top + kBandRows);
            TEncodedPoints& e = encoded[k];
            e.Size = std::size_t(EncodeRows(image, top, bottom, e.Data) - e.Data);
            e.Crc = Crc32(crc32(0, nullptr, 0), reinterpret_cast<const uchar*>(e.Data), e.Size);
        });
        std::size_t bytes = 0;
        for (const TEncodedPoints& e : std::span(encoded).first(n))
            bytes += e.Size;
        room.Wrote(n, bytes);
        for (std::size_t k = 0; k < n; ++k)
            w.Summed(encoded[k].Data, encoded[k].Size, encoded[k].Crc);
    }
    w.EndSection();
}

void ReadPicture(TSectionReader r, TDrawingDocument& doc) {
    const std::uint32_t w = r.Value<std::uint32_t>(), h = r.Value<std::uint32_t>();
    if (std::int64_t(w) != doc.Width || std::int64_t(h) != doc.Height)
        Damaged(skrivel::DrawingFile::tr("the picture's size is not the canvas size"));
    if (std::int64_t(w) * h > kDrawingMaxPicturePixels)
        Damaged(skrivel::DrawingFile::tr("the picture is too large"));
    if (r.U8() != 0) Damaged(skrivel::DrawingFile::tr("the picture is stored in an unknown way"));
    // The runs are checked before the image is made, so that only a complete picture is
    // allocated for; where each row begins is kept, so that bands of rows are filled in on the
    // pool's threads.
    std::vector<const uchar*> rows(h);
    for (std::uint32_t y = 0; y < h; ++y) {
        rows[y] = r.Here();
        for (std::uint64_t x = 0; x < w;) {
            const std::uint64_t n = r.Varint();
            if (n == 0 || n > w - x)
                Damaged(skrivel::DrawingFile::tr("a row of the picture does not add up"));
            r.Skip(3);
            x += n;
        }
    }
    if (r.Left() != 0) Damaged(skrivel::DrawingFile::tr("the picture section has bytes left over"));
    QImage image(int(w), int(h), QImage::Format_RGB32);
    if (image.isNull()) FailReading(skrivel::DrawingFile::tr("not enough memory for its picture"));
    constexpr std::uint32_t kBandRows = 64;
    // Taken once: scanLine() on a shared image would copy it.
    uchar* const bits = image.bits();
    const std::size_t stride = std::size_t(image.bytesPerLine());
    TWorkerPool::Shared().Run((h + kBandRows - 1) / kBandRows, [&](std::size_t band) {
        const std::uint32_t top = std::uint32_t(band) * kBandRows;
        const std::uint32_t bottom = std::min(h, top + kBandRows);
        for (std::uint32_t y = top; y < bottom; ++y)
            DecodeRow(rows[y], reinterpret_cast<QRgb*>(bits + y * stride), w);
    });
    doc.Picture = std::move(image);
}

} // namespace skrivel
