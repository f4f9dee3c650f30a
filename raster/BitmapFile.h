// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>

class QImage;
class QIODevice;

namespace skrivel {

// The image as a 24-bit uncompressed BMP file: 14-byte file header, 40-byte info header, no
// colour table, rows bottom-up in blue-green-red order, each padded with zeros to four bytes.
[[nodiscard]] QByteArray EncodeBitmap24(const QImage& image);

// The length of the file for an image of w x h; the format's 32-bit size fields hold at most
// kBitmapMaxFileSize.
std::int64_t Bitmap24FileSize(std::int64_t w, std::int64_t h);
inline constexpr std::int64_t kBitmapMaxFileSize = 0xFFFFFFFF;
// Throws EFormatLimit when an image of w x h makes a file too long for the format.
void CheckBitmap24Size(std::int64_t w, std::int64_t h);

// The most WriteBitmap24 hands the device at once.
inline constexpr qint64 kBitmapChunk = 1 << 20;

// Calls piece(i) for every i in [0, count), on several threads if it likes, and returns when all
// are done.
using TParallelFor =
    std::function<void(std::size_t count, const std::function<void(std::size_t)>& piece)>;

// Writes the file to an open device in chunks of at most kBitmapChunk bytes, encoding the rows
// as it goes, so no buffer of the whole file is made; throws EFormatLimit, before writing
// anything, when the image is too large for the format, and EWriteError when the device takes
// less than all of a chunk. Given a parallel loop, the rows of a few chunks are encoded at once
// across its threads before those chunks are written, in order.
void WriteBitmap24(QIODevice& device, const QImage& image, const TParallelFor& parallel = {});

} // namespace skrivel
