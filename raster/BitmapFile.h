#pragma once

#include <QByteArray>

class QImage;
class QIODevice;

namespace skrivel {

// The image as a 24-bit uncompressed BMP file: 14-byte file header, 40-byte info header, no
// colour table, rows bottom-up in blue-green-red order, each padded with zeros to four bytes.
QByteArray EncodeBitmap24(const QImage& image);

// The most WriteBitmap24 hands the device at once.
inline constexpr qint64 kBitmapChunk = 1 << 20;

// Writes the file to an open device in chunks of at most kBitmapChunk bytes, encoding the rows
// as it goes, so no buffer of the whole file is made; throws EWriteError when the device takes
// less than all of a chunk.
void WriteBitmap24(QIODevice& device, const QImage& image);

} // namespace skrivel
