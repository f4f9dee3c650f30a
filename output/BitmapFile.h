#pragma once

#include <QByteArray>
#include <QString>

class QImage;
class QIODevice;

// The image as a 24-bit uncompressed BMP file: 14-byte file header, 40-byte info header, no
// colour table, rows bottom-up in blue-green-red order, each padded with zeros to four bytes.
QByteArray EncodeBitmap24(const QImage& image);

// Writes the file to an open device; throws EWriteError when the device takes less than all.
void WriteBitmap24(QIODevice& device, const QImage& image);

// Saves the image as a 24-bit BMP file, creating it or replacing an existing one. The file is
// written beside the target and moved over it only when complete, so a failure leaves the old
// file as it was. Throws EFCreateError when the file cannot be created, EWriteError when the
// writing fails part-way.
void SaveBitmapToFile(const QString& fileName, const QImage& image);
