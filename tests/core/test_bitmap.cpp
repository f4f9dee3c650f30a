// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Exceptions.h"
#include "base/TWorkerPool.h"
#include "raster/BitmapFile.h"
#include "raster/TColor.h"
#include "testkit/core/Pixels.h"

#include <QIODevice>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace skrivel {
namespace {

// The file written the plain way: headers, then every row bottom-up, pixel by pixel, padded.
QByteArray PlainBitmap(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    const int rowSize = (3 * w + 3) / 4 * 4;
    const auto le = [](QByteArray& out, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray out("BM");
    le(out, quint32(54 + rowSize * h), 4);
    le(out, 0, 4);
    le(out, 54, 4);
    le(out, 40, 4);
    le(out, quint32(w), 4);
    le(out, quint32(h), 4);
    le(out, 1, 2);
    le(out, 24, 2);
    le(out, 0, 4);
    le(out, quint32(rowSize * h), 4);
    out.append(QByteArray(16, '\0'));
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            out.append(char(qBlue(p)));
            out.append(char(qGreen(p)));
            out.append(char(qRed(p)));
        }
        out.append(QByteArray(rowSize - 3 * w, '\0'));
    }
    return out;
}

QImage RandomImage(int w, int h, std::uint32_t seed) {
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 gen(seed);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | (gen() & 0xFFFFFF);
    }
    return image;
}

// Keeps what it is given, up to `room` bytes; past that it takes what still fits, then
// nothing, as a full disk does. Remembers the size of every write.
class TRecordingDevice : public QIODevice {
public:
    explicit TRecordingDevice(qint64 room = std::numeric_limits<qint64>::max()) : room_(room) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    QByteArray Written;
    std::vector<qint64> Writes;
    // Writes asked for after one that was not taken whole.
    int WritesAfterAShortOne = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        Writes.push_back(len);
        WritesAfterAShortOne += short_;
        const qint64 n = std::min(len, room_ - qint64(Written.size()));
        short_ = n < len;
        if (n <= 0) return -1;
        Written.append(data, n);
        return n;
    }

private:
    qint64 room_;
    bool short_ = false;
};

// An image of w x h from colours given row by row, top row first.
QImage MakeImage(int w, int h, std::initializer_list<TColor> colors) {
    QImage image(w, h, QImage::Format_RGB32);
    auto it = colors.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, ColorToRgb(*it++));
    return image;
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

QByteArray Headers(int w, int h, int rowSize) {
    const int image = rowSize * h;
    const int file = 54 + image;
    auto le32 = [](int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24}); };
    return Bytes({'B', 'M'}) + le32(file) + Bytes({0, 0, 0, 0}) + le32(54) + le32(40) + le32(w) +
           le32(h) + Bytes({1, 0, 24, 0}) + le32(0) + le32(image) + QByteArray(16, '\0');
}

// ---- two files written out by hand ----

TEST(BitmapBytes, ThreeByTwoCanvasHasTwelveByteRowsAndSeventyEightBytes) {
    const QImage image = MakeImage(3, 2,
                                   {clRed, clLime, clBlue, //
                                    clWhite, clBlack, RGBToColor(0x12, 0x34, 0x56)});
    const QByteArray expected =
        Headers(3, 2, 12) +
        // The bottom row comes first; each pixel blue, green, red; three zero bytes pad the row.
        Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x56, 0x34, 0x12, 0, 0, 0}) +
        Bytes({0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0});
    const QByteArray bytes = EncodeBitmap24(image);
    ASSERT_EQ(bytes.size(), 78);
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
}

TEST(BitmapBytes, FourPixelWideRowsNeedNoPadding) {
    const QImage image = MakeImage(4, 2,
                                   {clBlue, clRed, clBlack, clWhite, //
                                    clGray, RGBToColor(1, 2, 3), clYellow, clLime});
    const QByteArray expected =
        Headers(4, 2, 12) +
        Bytes({0x80, 0x80, 0x80, 0x03, 0x02, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00}) +
        Bytes({0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(EncodeBitmap24(image).toHex(' '), expected.toHex(' '));
}

// ---- the writer against the plain bytes ----

// The writer alone, and with its rows encoded across three threads.
struct TWriter {
    const char* name;
    TParallelFor parallel;
};
TWorkerPool threePool(2);
const TWriter kWriters[] = {
    {"alone", {}},
    {"on three threads", [](std::size_t count, const std::function<void(std::size_t)>& piece) {
         threePool.Run(count, piece);
     }}};

TEST(BitmapStream, EveryPaddingGivesThePlainBytes) {
    for (const TWriter& writer : kWriters)
        for (int w = 1; w <= 9; ++w)
            for (int h : {1, 2, 5}) {
                SCOPED_TRACE(testing::Message() << writer.name << ", " << w << " x " << h);
                const QImage image = RandomImage(w, h, std::uint32_t(w * 10 + h));
                TRecordingDevice device;
                WriteBitmap24(device, image, writer.parallel);
                EXPECT_EQ(device.Written, PlainBitmap(image));
                EXPECT_EQ(device.Writes.size(), 1u) << "a small file is one write";
                EXPECT_EQ(EncodeBitmap24(image), PlainBitmap(image));
            }
}

TEST(BitmapStream, LargeImagesAreWrittenInChunksWithThePlainBytes) {
    // Chunks that end inside a pixel, inside a row's padding (523 wide) and a row longer than a
    // chunk; other pixel formats are written as their RGB32 conversion.
    QImage translucent = RandomImage(300, 1200, 3).convertToFormat(QImage::Format_ARGB32);
    translucent.setPixel(5, 5, qRgba(10, 20, 30, 40));
    const QImage images[] = {RandomImage(523, 2003, 1), RandomImage(1024, 683, 2),
                             RandomImage(400'003, 2, 4), translucent};
    for (const TWriter& writer : kWriters)
        for (const QImage& image : images) {
            SCOPED_TRACE(testing::Message()
                         << writer.name << ", " << image.width() << " x " << image.height());
            TRecordingDevice device;
            WriteBitmap24(device, image, writer.parallel);
            const QByteArray plain = PlainBitmap(image);
            ASSERT_GT(plain.size(), kBitmapChunk);
            EXPECT_EQ(device.Written.size(), plain.size());
            EXPECT_TRUE(device.Written == plain);
            EXPECT_GE(device.Writes.size(), std::size_t(plain.size() / kBitmapChunk + 1));
            EXPECT_LE(*std::max_element(device.Writes.begin(), device.Writes.end()), kBitmapChunk)
                << "no write is bigger than a chunk";
        }
}

TEST(BitmapStream, ADeviceThatFillsUpPartWayGivesStreamWriteError) {
    const QImage image = RandomImage(1500, 800, 5);
    const qint64 size = PlainBitmap(image).size();
    ASSERT_GT(size, 3 * kBitmapChunk);
    // Full from the start, inside the headers, after them, inside a later chunk, one byte short.
    for (const TWriter& writer : kWriters)
        for (const qint64 room :
             {qint64(0), qint64(10), qint64(54), 5 * kBitmapChunk / 2, size - 1}) {
            SCOPED_TRACE(testing::Message() << writer.name << ", room " << room);
            TRecordingDevice device(room);
            try {
                WriteBitmap24(device, image, writer.parallel);
                ADD_FAILURE() << "no error";
            } catch (const EWriteError& e) {
                EXPECT_EQ(e.Message(), "Stream write error");
            }
            EXPECT_EQ(device.Written.size(), room);
            EXPECT_EQ(device.WritesAfterAShortOne, 0) << "the writing stops at the first failure";
        }
    for (const TWriter& writer : kWriters) {
        TRecordingDevice exact(size);
        WriteBitmap24(exact, image, writer.parallel);
        EXPECT_EQ(exact.Written.size(), size) << writer.name;
    }
}

// The size fields are 32 bits: past 4 GiB they would wrap into a header that lies.
TEST(BitmapStream, AnImageTooLargeForTheFormatIsRefusedBeforeAnythingIsWritten) {
    const struct {
        int w, h;
        bool fits;
    } table[] = {
        // Rows of 65540 bytes: 65531 of them make 4294901794 bytes, one more 4294967334.
        {21846, 65531, true},   {21846, 65532, false},
        {21846, 65537, false}, // the wrapped size would have been 327738 bytes
        {1431655746, 1, true}, // a row of 4294967240 bytes, a file of 4294967294
        {1431655747, 1, false}, {65536, 65536, false},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(testing::Message() << t.w << " x " << t.h);
        const std::int64_t row = (3 * std::int64_t(t.w) + 3) / 4 * 4;
        EXPECT_EQ(Bitmap24FileSize(t.w, t.h), 54 + row * t.h);
        EXPECT_EQ(Bitmap24FileSize(t.w, t.h) <= 0xFFFFFFFFll, t.fits);
        if (t.fits) {
            EXPECT_NO_THROW(CheckBitmap24Size(t.w, t.h));
            continue;
        }
        EXPECT_THROW(CheckBitmap24Size(t.w, t.h), EFormatLimit);
        // An image row holds at most 2 GiB.
        if (t.h == 1) continue;
        const QImage image = UntouchedImage(t.w, t.h);
        ASSERT_FALSE(image.isNull());
        for (const TWriter& writer : kWriters) {
            TRecordingDevice device;
            try {
                WriteBitmap24(device, image, writer.parallel);
                ADD_FAILURE() << "written";
            } catch (const EFormatLimit& e) {
                EXPECT_EQ(e.Message(), QString("The picture of %1 x %2 pixels is too large for a "
                                               "BMP file, which holds at most 4 GiB")
                                           .arg(t.w)
                                           .arg(t.h));
            }
            EXPECT_TRUE(device.Written.isEmpty()) << writer.name;
        }
    }
}

} // namespace
} // namespace skrivel
