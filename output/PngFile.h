// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;
class QImage;

namespace skrivel {

class TWorkerPool;

// A picture of at most 256 colours, as drawings nearly always are, is written with a palette at
// the fewest bits a pixel that holds them, unfiltered, which makes it both smaller and faster
// than 24-bit colour; any other picture as 24-bit colour with the usual adaptive filters. The
// colours are found and the rows deflated in bands across the pool (the program's by default),
// each band its own deflate stream ended on a byte boundary; the file's bytes do not depend on
// how many threads took part. Throws EWriteError when the device takes less than it is given.
void WritePng(QIODevice& device, const QImage& image, TWorkerPool* pool = nullptr);
QByteArray EncodePng(const QImage& image);

// The picture's image data as WritePng makes it: the zlib stream of its filtered rows, each row
// led by its filter type (none for palette indices), in pieces to be joined in order. A page's
// picture is carried in a PDF job this way too.
struct TPngImageData {
    int Bits = 24;             // a palette's 1, 2, 4 or 8, or 24: red, green, blue
    std::vector<QRgb> Palette; // empty for colour
    std::vector<std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t>> Pieces;
};
// Throws EWriteError for an empty picture.
TPngImageData EncodePngImageData(const QImage& image, TWorkerPool* pool = nullptr);

// The most filtered bytes, filter types included, that WritePng puts in one band, unless one row
// alone is longer.
inline constexpr std::size_t kPngBandBytes = std::size_t(1) << 19;
// Rows in one band of a picture this wide at this many bits a pixel (1, 2, 4, 8: a palette's
// indices; 24: colour); the last band may have fewer.
int PngBandRows(int width, int bitsPerPixel);

// Saves through a safe replace (TSafeReplace), as the bitmap is saved. Throws EFCreateError when
// the file cannot be created, EWriteError when the writing fails part-way.
void SavePngToFile(const QString& fileName, const QImage& image);

} // namespace skrivel
