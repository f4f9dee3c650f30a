#include "raster/BitmapFile.h"

#include "raster/Exceptions.h"

#include <QIODevice>
#include <QImage>

#include <cstdint>

namespace skrivel {

namespace {

constexpr int kHeadersSize = 14 + 40;

void Put16(char*& p, std::uint16_t v) {
    *p++ = char(v & 0xFF);
    *p++ = char(v >> 8);
}

void Put32(char*& p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        *p++ = char((v >> (8 * i)) & 0xFF);
}

} // namespace

QByteArray EncodeBitmap24(const QImage& source) {
    const QImage image = source.format() == QImage::Format_RGB32
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    const std::int64_t w = image.width();
    const std::int64_t h = image.height();
    const std::int64_t rowSize = (3 * w + 3) / 4 * 4;
    const std::int64_t pixelsSize = rowSize * h;

    // Zero-filled, so the row padding needs no writing.
    QByteArray bytes(qsizetype(kHeadersSize + pixelsSize), '\0');
    char* p = bytes.data();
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

    for (std::int64_t y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(int(h - 1 - y)));
        char* out = bytes.data() + kHeadersSize + y * rowSize;
        for (std::int64_t x = 0; x < w; ++x) {
            *out++ = char(qBlue(row[x]));
            *out++ = char(qGreen(row[x]));
            *out++ = char(qRed(row[x]));
        }
    }
    return bytes;
}

void WriteBitmap24(QIODevice& device, const QImage& image) {
    const QByteArray bytes = EncodeBitmap24(image);
    if (device.write(bytes) != bytes.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}

} // namespace skrivel
