// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The PNG writer finds the colours and deflates the rows in bands across the pool, each band a
// stream of its own, joined into one. These tests decode what it writes with the toolkit's
// reader and with libspng, and walk its chunks and its zlib stream by hand, for pictures of
// every shape the bands meet: inside one band, exactly one, many, a row longer than a band.

#include "output/PngFile.h"

#include "base/Exceptions.h"
#include "base/TWorkerPool.h"
#include "testkit/core/Pixels.h"

#include <QIODevice>
#include <QImage>

#include <gtest/gtest.h>

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace skrivel {
namespace {

// How a case's picture is painted.
enum class TPaint {
    Two,      // 1-bit palette
    Four,     // 2-bit
    Sixteen,  // 4-bit
    Many,     // 200 colours: 8-bit
    Smooth,   // colour gradients with noise: the row filters all get used
    Noise,    // random colour
    LateInks, // few colours, each band meeting them in another order
};

// Colours of a palette case, the first of them the background.
std::vector<QRgb> Inks(int count) {
    std::vector<QRgb> inks;
    for (int i = 0; i < count; ++i)
        inks.push_back(0xFF000000u | ((0x9E3779B1u * std::uint32_t(i + 1)) & 0xFFFFFF));
    inks[0] = 0xFFFFFFFFu;
    return inks;
}

QImage Paint(int w, int h, TPaint paint, std::uint32_t seed) {
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 gen(seed);
    const auto palette = [&](int count) {
        const std::vector<QRgb> inks = Inks(count);
        // Strokes of ink on the background, in runs, as a drawing has them.
        for (int y = 0; y < h; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w;) {
                const QRgb ink = inks[gen() % inks.size()];
                const int run = 1 + int(gen() % 40);
                for (int k = 0; k < run && x < w; ++k)
                    row[x++] = ink;
            }
        }
    };
    switch (paint) {
    case TPaint::Two:
        palette(2);
        break;
    case TPaint::Four:
        palette(4);
        break;
    case TPaint::Sixteen:
        palette(16);
        break;
    case TPaint::Many:
        palette(200);
        break;
    case TPaint::Smooth:
        // Stripes of rows that each filter suits best: noise, ramps along the row, a row
        // repeated, ramps across both with a little noise.
        for (int y = 0; y < h; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const int n = int(gen() % 4);
                switch ((y / 8 + 3) % 4) {
                case 0:
                    row[x] = qRgb(x & 0xFF, (2 * x) & 0xFF, (3 * x) & 0xFF);
                    break;
                case 1:
                    row[x] = 0xFF000000u | ((std::uint32_t(x) * 0x9E3779B1u) >> 8);
                    break;
                case 2:
                    row[x] = qRgb((x + y + n) & 0xFF, (x - y) & 0xFF, (2 * y + n) & 0xFF);
                    break;
                default:
                    row[x] = 0xFF000000u | (gen() & 0xFFFFFF);
                    break;
                }
            }
        }
        break;
    case TPaint::Noise:
        for (int y = 0; y < h; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] = 0xFF000000u | (gen() & 0xFFFFFF);
        }
        break;
    case TPaint::LateInks: {
        // White, then from the bottom up a new ink every few rows: the later bands find the
        // inks in another order than the picture does, and only the picture's order counts.
        const std::vector<QRgb> inks = Inks(40);
        image.fill(inks[0]);
        for (int y = 0; y < h; ++y) {
            const QRgb ink = inks[1 + std::size_t(h - 1 - y) * 39 / std::size_t(h)];
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = int(gen() % std::uint32_t(w)); x < w; x += 7)
                row[x] = ink;
        }
        break;
    }
    }
    return image;
}

int PaintBits(TPaint paint) {
    switch (paint) {
    case TPaint::Two:
        return 1;
    case TPaint::Four:
        return 2;
    case TPaint::Sixteen:
        return 4;
    case TPaint::Many:
    case TPaint::LateInks:
        return 8;
    default:
        return 24;
    }
}

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

struct TChunk {
    std::string Type;
    std::vector<std::uint8_t> Data;
};

// The file's chunks, each one's CRC checked; fails the test on any flaw of the layout.
std::vector<TChunk> Chunks(const QByteArray& file) {
    std::vector<TChunk> chunks;
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.constData());
    const std::size_t n = std::size_t(file.size());
    EXPECT_GE(n, 8u);
    EXPECT_EQ(file.left(8), QByteArray("\x89PNG\r\n\x1A\n"));
    std::size_t at = 8;
    while (at < n) {
        if (n - at < 12) {
            ADD_FAILURE() << "a chunk is cut short at " << at;
            return chunks;
        }
        const std::uint32_t length = U32(p + at);
        if (length > n - at - 12) {
            ADD_FAILURE() << "a chunk runs past the end at " << at;
            return chunks;
        }
        TChunk chunk{std::string(reinterpret_cast<const char*>(p + at + 4), 4),
                     std::vector<std::uint8_t>(p + at + 8, p + at + 8 + length)};
        const uLong crc = crc32(0, p + at + 4, 4 + length);
        EXPECT_EQ(U32(p + at + 8 + length), std::uint32_t(crc)) << chunk.Type << " at " << at;
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

// The image data inflated as one zlib stream, which must end exactly with the last IDAT.
std::vector<std::uint8_t> Inflate(const std::vector<TChunk>& chunks, std::size_t expected) {
    std::vector<std::uint8_t> in;
    for (const TChunk& c : chunks)
        if (c.Type == "IDAT") in.insert(in.end(), c.Data.begin(), c.Data.end());
    std::vector<std::uint8_t> out(expected + 1);
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = in.data();
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << (z.msg ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
    out.erase(out.end() - std::ptrdiff_t(z.avail_out), out.end());
    inflateEnd(&z);
    return out;
}

// What libspng decodes, as RGB32; a null image when it refuses the file.
QImage DecodeWithSpng(const QByteArray& file, std::string& error) {
    const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    spng_set_png_buffer(ctx.get(), file.constData(), std::size_t(file.size()));
    spng_ihdr ihdr{};
    std::size_t size = 0;
    int e = spng_get_ihdr(ctx.get(), &ihdr);
    if (!e) e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    std::vector<std::uint8_t> rgba(size);
    if (!e) e = spng_decode_image(ctx.get(), rgba.data(), size, SPNG_FMT_RGBA8, 0);
    if (e) {
        error = spng_strerror(e);
        return QImage();
    }
    QImage image(int(ihdr.width), int(ihdr.height), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* in = rgba.data() + std::size_t(y) * ihdr.width * 4;
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgb(in[4 * x], in[4 * x + 1], in[4 * x + 2]);
    }
    return image;
}

// Writes what it is given into a QByteArray; after `room` bytes it takes no more, as a full
// disk does.
class TFillingDevice : public QIODevice {
public:
    explicit TFillingDevice(qint64 room = std::numeric_limits<qint64>::max()) : room_(room) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    QByteArray Written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        const qint64 n = std::min(len, room_ - qint64(Written.size()));
        if (n <= 0) return -1;
        Written.append(data, n);
        return n;
    }

private:
    qint64 room_;
};

struct TShapeCase {
    const char* Name;
    TPaint Paint;
    int Width;
    // Rows: so many bands of the picture's width and depth, and so many rows more.
    double Bands;
    int Rows;
};

std::ostream& operator<<(std::ostream& out, const TShapeCase& c) {
    return out << c.Name;
}

int RowsOf(const TShapeCase& c) {
    return int(c.Bands * PngBandRows(c.Width, PaintBits(c.Paint))) + c.Rows;
}

class PngShapes : public ::testing::TestWithParam<TShapeCase> {};

TEST_P(PngShapes, DecodeToEveryPixelWrittenWhateverTheThreads) {
    const TShapeCase& c = GetParam();
    const int w = c.Width, h = RowsOf(c);
    ASSERT_GT(h, 0);
    const QImage image = Paint(w, h, c.Paint, std::uint32_t(w * 31 + h));
    TWorkerPool four(3), alone(0);
    TFillingDevice device;
    WritePng(device, image, &four);
    const QByteArray& file = device.Written;

    // The layout: the header's depth and type, the palette in the order the colours first
    // appear row after row, the image data one zlib stream of every filtered row.
    const std::vector<TChunk> chunks = Chunks(file);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().Type, "IHDR");
    EXPECT_EQ(chunks.back().Type, "IEND");
    const int bits = PaintBits(c.Paint);
    const std::vector<std::uint8_t>& ihdr = chunks.front().Data;
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(U32(ihdr.data()), std::uint32_t(w));
    EXPECT_EQ(U32(ihdr.data() + 4), std::uint32_t(h));
    EXPECT_EQ(int(ihdr[8]), bits == 24 ? 8 : bits);
    EXPECT_EQ(int(ihdr[9]), bits == 24 ? 2 : 3);
    if (bits < 24) {
        ASSERT_EQ(chunks[1].Type, "PLTE");
        std::vector<std::uint8_t> firstSeen;
        std::vector<QRgb> seen;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb p = image.pixel(x, y) & 0xFFFFFF;
                if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
                seen.push_back(p);
                firstSeen.insert(firstSeen.end(), {std::uint8_t(qRed(p)), std::uint8_t(qGreen(p)),
                                                   std::uint8_t(qBlue(p))});
            }
        EXPECT_EQ(chunks[1].Data, firstSeen);
    }
    const std::size_t rowBytes = (std::size_t(w) * std::size_t(bits) + 7) / 8 + 1;
    const std::vector<std::uint8_t> raw = Inflate(chunks, rowBytes * std::size_t(h));
    ASSERT_EQ(raw.size(), rowBytes * std::size_t(h));
    std::set<int> filters;
    for (int y = 0; y < h; ++y) {
        ASSERT_LE(raw[std::size_t(y) * rowBytes], 4) << "row " << y;
        filters.insert(raw[std::size_t(y) * rowBytes]);
    }
    // Indices gain nothing from a filter; the gradients take most of them, so that the test
    // sees each undone.
    if (bits < 24) {
        EXPECT_EQ(filters, std::set<int>{0});
    }
    if (c.Paint == TPaint::Smooth && h > 100) {
        EXPECT_EQ(filters.size(), 5u);
    }

    // Two decoders give back every pixel.
    const QImage byToolkit = QImage::fromData(file, "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(byToolkit.size(), image.size());
    EXPECT_EQ(FirstDifference(byToolkit, image), "");
    std::string error;
    const QImage bySpng = DecodeWithSpng(file, error);
    ASSERT_FALSE(bySpng.isNull()) << error;
    EXPECT_EQ(FirstDifference(bySpng, image), "");

    // The same bytes from one thread and from the program's pool.
    TFillingDevice single;
    WritePng(single, image, &alone);
    EXPECT_TRUE(single.Written == file);
    EXPECT_TRUE(EncodePng(image) == file);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, PngShapes,
    ::testing::Values(TShapeCase{"OnePixel", TPaint::Two, 1, 0, 1},
                      TShapeCase{"OneColumnColour", TPaint::Noise, 1, 0, 1000},
                      TShapeCase{"OneRow8Bit", TPaint::Many, 5000, 0, 1},
                      TShapeCase{"OneRowColour", TPaint::Smooth, 5000, 0, 1},
                      TShapeCase{"InsideABand1Bit", TPaint::Two, 333, 0.4, 0},
                      TShapeCase{"InsideABand2Bit", TPaint::Four, 701, 0.6, 0},
                      TShapeCase{"InsideABandColour", TPaint::Smooth, 257, 0.5, 0},
                      TShapeCase{"ExactlyABand4Bit", TPaint::Sixteen, 640, 1, 0},
                      TShapeCase{"ExactlyABand8Bit", TPaint::Many, 1000, 1, 0},
                      TShapeCase{"ExactlyABandColour", TPaint::Smooth, 400, 1, 0},
                      TShapeCase{"ABandAndARow8Bit", TPaint::Many, 1000, 1, 1},
                      TShapeCase{"ManyBands1Bit", TPaint::Two, 1203, 3.3, 0},
                      TShapeCase{"ManyBands2Bit", TPaint::Four, 999, 6.7, 0},
                      TShapeCase{"ManyBands4Bit", TPaint::Sixteen, 1500, 5.5, 0},
                      TShapeCase{"ManyBands8Bit", TPaint::Many, 1920, 7.2, 0},
                      TShapeCase{"ManyBandsInksInAnotherOrder", TPaint::LateInks, 1200, 12.5, 0},
                      TShapeCase{"ManyBandsColour", TPaint::Smooth, 1000, 4, 7},
                      TShapeCase{"ManyBandsNoise", TPaint::Noise, 700, 3.1, 0},
                      TShapeCase{"RowLongerThanABand8Bit", TPaint::Many, 600000, 0, 3},
                      TShapeCase{"RowLongerThanABandColour", TPaint::Smooth, 200000, 0, 3},
                      TShapeCase{"VeryWide1Bit", TPaint::Two, 99999, 2.5, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PngWrite, AFullDeviceAnywhereIsAStreamWriteError) {
    // Many bands, so that the device fills in the signature, the header, the palette, the
    // first band's data, a later band's, the checksum and the end.
    const QImage image = Paint(1500, 4 * PngBandRows(1500, 8), TPaint::Many, 7);
    const QByteArray file = EncodePng(image);
    const std::vector<TChunk> chunks = Chunks(file);
    ASSERT_GT(chunks.size(), 5u);
    for (const qint64 room :
         {qint64(0), qint64(5), qint64(8), qint64(20), qint64(33 + 100), qint64(file.size() / 2),
          qint64(file.size() - 13), qint64(file.size() - 1)}) {
        SCOPED_TRACE(room);
        TFillingDevice device(room);
        try {
            WritePng(device, image);
            ADD_FAILURE() << "no error";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "Stream write error");
        }
        EXPECT_TRUE(device.Written == file.left(room));
    }
    TFillingDevice exact(file.size());
    WritePng(exact, image);
    EXPECT_TRUE(exact.Written == file);
}

} // namespace
} // namespace skrivel
