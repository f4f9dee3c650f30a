#pragma once

#include <QByteArray>

class QImage;
class QIODevice;

namespace skrivel {

// The image as a 24-bit uncompressed BMP file: 14-byte file header, 40-byte info header, no
// colour table, rows bottom-up in blue-green-red order, each padded with zeros to four bytes.
QByteArray EncodeBitmap24(const QImage& image);

// Writes the file to an open device; throws EWriteError when the device takes less than all.
void WriteBitmap24(QIODevice& device, const QImage& image);

} // namespace skrivel
