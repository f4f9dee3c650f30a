// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The drawing file's writer and reader share their work out over the worker pool: strokes,
// bands of the picture and pieces of the checksums on threads of their own, batches written
// while the next are encoded. These tests hold that to a plain encoder written from the
// format's description, a byte at a time, on a drawing large enough to take every path; they
// run under the thread sanitizer with the core tests.

#include "output/DrawingFile.h"

#include "drawing/TDrawingEngine.h"
#include "testkit/core/Documents.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

namespace skrivel {
namespace {

// Bytes as the format describes them: little-endian values, varints of 7-bit groups lowest
// first, sections of tag, length, payload and the CRC-32 of the tag and payload.
class TPlainBytes {
public:
    QByteArray Bytes;

    template <typename T> void Value(T v) {
        std::uint64_t bits;
        if constexpr (std::is_same_v<T, double>)
            bits = std::bit_cast<std::uint64_t>(v);
        else
            bits = std::uint64_t(std::make_unsigned_t<T>(v));
        for (std::size_t i = 0; i < sizeof v; ++i)
            Bytes.append(char((bits >> (8 * i)) & 0xFF));
    }
    void Varint(std::uint64_t v) {
        do {
            const std::uint8_t group = v & 0x7F;
            v >>= 7;
            Bytes.append(char(v != 0 ? group | 0x80 : group));
        } while (v != 0);
    }
    void Section(const char* tag, const QByteArray& payload) {
        Bytes.append(tag, 4);
        Value<std::uint64_t>(std::uint64_t(payload.size()));
        Bytes.append(payload);
        uLong crc = crc32(0, nullptr, 0);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(tag), 4);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(payload.constData()), uInt(payload.size()));
        Value<std::uint32_t>(std::uint32_t(crc));
    }
};

std::uint64_t ZigZag(std::int64_t v) {
    return v < 0 ? (std::uint64_t(-(v + 1)) << 1) | 1 : std::uint64_t(v) << 1;
}

bool WholeOffsets(std::span<const TOffset> points) {
    for (const TOffset& p : points)
        for (const double v : {p.X, p.Y}) {
            if (!(v >= std::numeric_limits<std::int32_t>::min() &&
                  v <= std::numeric_limits<std::int32_t>::max()) ||
                v != double(std::int32_t(v)) || std::signbit(v) != (v < 0))
                return false;
        }
    return true;
}

int SignificantBytes(std::uint64_t v) {
    int n = 0;
    for (; v != 0; v >>= 8)
        ++n;
    return n;
}

QByteArray PlainEncode(const TDrawingDocument& doc) {
    TPlainBytes file;
    file.Bytes.append("\x89SKRIVEL\r\n\x1A\n", 12);
    file.Value<std::uint32_t>(1);

    TPlainBytes head;
    const TDrawSettings& s = doc.Settings;
    for (const std::int32_t v : {doc.Width, doc.Height, doc.CentreX, doc.CentreY})
        head.Value<std::int32_t>(v);
    head.Value<std::uint32_t>(s.Pen.Color);
    head.Value<std::int32_t>(s.Pen.Width);
    head.Value<std::uint32_t>(s.Pen.FillColor);
    head.Value<std::int32_t>(s.Rotation.Degrees);
    head.Value<std::int32_t>(s.Rotation.Times);
    head.Value<std::uint8_t>(s.Rotation.Active);
    head.Value<std::int32_t>(s.Kaleidoscope.FirstMirror);
    head.Value<std::int32_t>(s.Kaleidoscope.MirrorAngle);
    head.Value<std::uint8_t>(s.Kaleidoscope.Active);
    head.Value<std::uint8_t>(s.Guides.ShowMirrors);
    head.Value<double>(doc.Fan.FirstMirrorAngle);
    head.Value<double>(doc.Fan.MirrorStep);
    head.Value<std::int32_t>(doc.Fan.MirrorCount);
    file.Section("HEAD", head.Bytes);

    TPlainBytes strokes;
    strokes.Value<std::uint32_t>(std::uint32_t(doc.Strokes.size()));
    for (const TStrokeRecord& stroke : doc.Strokes) {
        TPlainBytes points;
        const bool whole = WholeOffsets(stroke.Points);
        std::int64_t wx = 0, wy = 0;
        std::uint64_t bx = 0, by = 0;
        for (const TOffset& p : stroke.Points) {
            if (whole) {
                points.Varint(ZigZag(std::int64_t(p.X) - wx));
                points.Varint(ZigZag(std::int64_t(p.Y) - wy));
                wx = std::int64_t(p.X);
                wy = std::int64_t(p.Y);
            } else {
                const std::uint64_t dx = std::bit_cast<std::uint64_t>(p.X) ^ bx;
                const std::uint64_t dy = std::bit_cast<std::uint64_t>(p.Y) ^ by;
                const int nx = SignificantBytes(dx), ny = SignificantBytes(dy);
                points.Value<std::uint8_t>(std::uint8_t(nx << 4 | ny));
                for (int i = 0; i < nx; ++i)
                    points.Value<std::uint8_t>(std::uint8_t(dx >> (8 * i)));
                for (int i = 0; i < ny; ++i)
                    points.Value<std::uint8_t>(std::uint8_t(dy >> (8 * i)));
                bx = std::bit_cast<std::uint64_t>(p.X);
                by = std::bit_cast<std::uint64_t>(p.Y);
            }
        }
        strokes.Value<std::uint32_t>(stroke.Color);
        strokes.Value<std::int32_t>(stroke.PenWidth);
        strokes.Value<std::uint32_t>(std::uint32_t(stroke.Points.size()));
        strokes.Value<std::uint8_t>(whole ? 0 : 2);
        strokes.Value<std::uint64_t>(std::uint64_t(points.Bytes.size()));
        strokes.Bytes.append(points.Bytes);
    }
    file.Section("STRK", strokes.Bytes);

    if (!doc.Picture.isNull()) {
        TPlainBytes picture;
        picture.Value<std::uint32_t>(std::uint32_t(doc.Width));
        picture.Value<std::uint32_t>(std::uint32_t(doc.Height));
        picture.Value<std::uint8_t>(0);
        for (int y = 0; y < doc.Height; ++y)
            for (int x = 0; x < doc.Width;) {
                const QRgb c = doc.Picture.pixel(x, y);
                int run = 1;
                while (x + run < doc.Width && doc.Picture.pixel(x + run, y) == c)
                    ++run;
                picture.Varint(std::uint64_t(run));
                for (const int v : {qBlue(c), qGreen(c), qRed(c)})
                    picture.Value<std::uint8_t>(std::uint8_t(v));
                x += run;
            }
        file.Section("PICT", picture.Bytes);
    }
    file.Section("END ", {});
    return file.Bytes;
}

// A little generator of its own, so that the drawing is the same on every machine.
class TRandom {
public:
    std::uint32_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t(state_ >> 33);
    }
    int Below(int n) { return int(Next() % std::uint32_t(n)); }

private:
    std::uint64_t state_ = 20261225;
};

// More strokes than the writer's batches hold on any machine, of every kind the writer tells
// apart: a mouse's small steps, steps of many varint bytes up to the ends of the int32 range,
// fractional offsets, whole offsets with one fraction last (found only at the end) or a -0.0
// in the middle, single points, and strokes longer than the engine's chunks; and a picture
// taller than many bands, with long runs and single pixels.
TDrawingDocument ManyStrokes() {
    TDrawingDocument doc;
    doc.Width = 61;
    doc.Height = 4100;
    doc.CentreX = 30;
    doc.CentreY = 2050;
    doc.Settings.Pen = {0x102030, 4, 0x405060};
    doc.Fan = {0.25, 0.5, 12};
    TRandom random;
    for (int s = 0; s < 150; ++s) {
        TStrokeRecord& stroke = doc.Strokes.emplace_back();
        stroke.Color = random.Next() & 0xFFFFFF;
        stroke.PenWidth = 1 + s % 100;
        const int kind = s % 7;
        const int count = kind == 5   ? 1
                          : kind == 6 ? 9000 + random.Below(3000)
                                      : 1 + random.Below(700);
        double x = random.Below(61) - 30, y = random.Below(4100) - 2050;
        for (int i = 0; i < count; ++i) {
            switch (kind) {
            case 1:
                x = double(std::int32_t(random.Next()));
                y = i % 2 ? std::numeric_limits<std::int32_t>::min()
                          : std::numeric_limits<std::int32_t>::max();
                break;
            case 2:
                x += (random.Below(2001) - 1000) / 64.0;
                y += (random.Below(2001) - 1000) * 1e-7;
                break;
            default:
                x += random.Below(7) - 3;
                y += random.Below(7) - 3;
                break;
            }
            stroke.Points.push_back({x, y});
        }
        if (kind == 3) stroke.Points.back().X += 0.5;
        if (kind == 4) stroke.Points[stroke.Points.size() / 2].Y = -0.0;
    }
    doc.Picture = QImage(doc.Width, doc.Height, QImage::Format_RGB32);
    doc.Picture.fill(0xFFFFFFFF);
    for (int y = 0; y < doc.Height; ++y)
        for (int x = random.Below(61); x < doc.Width; x += 1 + random.Below(20))
            doc.Picture.setPixel(x, y, 0xFF000000 | (random.Next() & 0xFFFFFF));
    return doc;
}

TEST(DrawingFileBytes, TheWriterGivesThePlainEncodingByteForByte) {
    TDrawingDocument doc = ManyStrokes();
    EXPECT_EQ(EncodeDrawing(doc), PlainEncode(doc));
    doc.Picture = QImage();
    EXPECT_EQ(EncodeDrawing(doc), PlainEncode(doc));
}

TEST(DrawingFileBytes, AManyStrokeDrawingReadsBackBitForBitFromBytesAndFromAFile) {
    const TDrawingDocument doc = ManyStrokes();
    EXPECT_EQ(DocumentDifference(DecodeDrawing(EncodeDrawing(doc)), doc), "");
    QTemporaryDir dir;
    const QString name = dir.filePath("many.skrivel");
    SaveDrawingToFile(name, doc);
    EXPECT_EQ(DocumentDifference(LoadDrawingFromFile(name), doc), "");
}

// A large drawing's points are read into one arena: strokes copied, moved or grown out of the
// document keep their points once the document and its arena are gone.
TEST(DrawingFileBytes, StrokesOfALargeDrawingOutliveTheDocumentTheyWereReadInto) {
    TDrawingDocument doc = ManyStrokes();
    for (int copy = 0; copy < 4; ++copy) // well over the size that takes an arena
        for (std::size_t s = 0; s < 150; ++s)
            doc.Strokes.push_back(doc.Strokes[s]);
    TStrokeRecord copied, moved, grown;
    TPointList swapped;
    auto canvas = std::make_shared<TCanvas>();
    canvas->SetSize(doc.Width, doc.Height);
    TDrawingEngine engine(canvas);
    engine.CanvasResized(doc.Width, doc.Height);
    {
        TDrawingDocument read = DecodeDrawing(EncodeDrawing(doc));
        ASSERT_EQ(DocumentDifference(read, doc), "");
        const std::size_t last = read.Strokes.size() - 1;
        copied = read.Strokes[6];
        moved = std::move(read.Strokes[13]);
        read.Strokes[last].Points.push_back({1, 2});
        grown = read.Strokes[last];
        read.Strokes[20].Points.swap(swapped);
        read.Strokes.resize(10);
        read.Strokes.shrink_to_fit();
        engine.OpenDocument(read);
    }
    const auto same = [](const TPointList& a, const TPointList& b) {
        return a.size() == b.size() &&
               std::memcmp(a.data(), b.data(), a.size() * sizeof(TOffset)) == 0;
    };
    EXPECT_TRUE(same(copied.Points, doc.Strokes[6].Points));
    EXPECT_TRUE(same(moved.Points, doc.Strokes[13].Points));
    doc.Strokes.back().Points.push_back({1, 2});
    EXPECT_TRUE(same(grown.Points, doc.Strokes.back().Points));
    EXPECT_TRUE(same(swapped, doc.Strokes[20].Points));
    EXPECT_TRUE(same(engine.Document().Strokes[9].Points, doc.Strokes[9].Points));
}

// Saves to a file encode into room kept from one save to the next: each file still holds
// its own drawing's bytes, the same as encoding into memory gives, whatever was saved before.
TEST(DrawingFileBytes, SavesInTurnEachWriteTheirOwnDrawing) {
    TDrawingDocument big = ManyStrokes(), small = ManyStrokes();
    small.Strokes.resize(7);
    small.Picture = QImage();
    for (TStrokeRecord& stroke : small.Strokes)
        for (TOffset& p : stroke.Points)
            p.X += 0.25; // the other encoding, in the same room
    QTemporaryDir dir;
    const QString name = dir.filePath("turns.skrivel");
    const auto saved = [&] {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const TDrawingDocument* doc : {&big, &small, &big, &small}) {
        SaveDrawingToFile(name, *doc);
        EXPECT_EQ(saved(), EncodeDrawing(*doc));
    }
}

TEST(DrawingFileBytes, TheEngineSavesTheBytesOfItsDocument) {
    const TDrawingDocument doc = ManyStrokes();
    auto canvas = std::make_shared<TCanvas>();
    canvas->SetSize(doc.Width, doc.Height);
    TDrawingEngine engine(canvas);
    engine.CanvasResized(doc.Width, doc.Height);
    engine.OpenDocument(doc);
    const QByteArray bytes = EncodeDrawing(engine.Document());
    EXPECT_EQ(EncodeDrawing(engine), bytes);
    QTemporaryDir dir;
    const QString name = dir.filePath("engine.skrivel");
    SaveDrawingToFile(name, engine);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

// Whole-pixel steps at the edges of the varint's byte counts (one byte holds a zigzagged step
// of -64 to 63, two bytes -8192 to 8191) and at the ends of the int32 range, each taken along
// one axis, the other, and both, forward and back: read back exactly, in the plain bytes.
struct TStepCase {
    const char* Name;
    std::int32_t Step;
};

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

const TStepCase kStepCases[] = {
    {"Plus63", 63},     {"Minus63", -63},     {"Plus64", 64},          {"Minus64", -64},
    {"Plus65", 65},     {"Minus65", -65},     {"Plus8191", 8191},      {"Minus8191", -8191},
    {"Plus8192", 8192}, {"Minus8192", -8192}, {"Int32Max", kInt32Max}, {"Int32Min", kInt32Min},
};

void PrintTo(const TStepCase& c, std::ostream* os) {
    *os << c.Name;
}

class PointSteps : public ::testing::TestWithParam<TStepCase> {};

TEST_P(PointSteps, RoundTripExactlyInThePlainBytes) {
    const double v = GetParam().Step;
    TDrawingDocument doc;
    doc.Width = doc.Height = 100;
    doc.CentreX = doc.CentreY = 50;
    TStrokeRecord& stroke = doc.Strokes.emplace_back();
    stroke.Color = 0x123456;
    stroke.PenWidth = 3;
    // A square walked from the centre: steps of (v, 0), (0, v), (-v, 0), (0, -v), then (v, v)
    // and (-v, -v).
    for (const TOffset p : {TOffset{0, 0}, TOffset{v, 0}, TOffset{v, v}, TOffset{0, v},
                            TOffset{0, 0}, TOffset{v, v}, TOffset{0, 0}})
        stroke.Points.push_back(p);
    const QByteArray bytes = EncodeDrawing(doc);
    EXPECT_EQ(bytes, PlainEncode(doc));
    // A misread step throws, or lands elsewhere.
    EXPECT_EQ(DocumentDifference(DecodeDrawing(bytes), doc), "");
}

INSTANTIATE_TEST_SUITE_P(Table, PointSteps, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PointSteps, FromOneEndOfTheInt32RangeToTheOtherRoundTripExactly) {
    TDrawingDocument doc;
    doc.Width = doc.Height = 100;
    doc.CentreX = doc.CentreY = 50;
    TStrokeRecord& stroke = doc.Strokes.emplace_back();
    stroke.Color = 0x654321;
    stroke.PenWidth = 1;
    // Steps of 2^32 - 1 either way, and of each end from zero.
    for (const TOffset p :
         {TOffset{kInt32Min, kInt32Max}, TOffset{kInt32Max, kInt32Min},
          TOffset{kInt32Min, kInt32Max}, TOffset{0, 0}, TOffset{kInt32Max, kInt32Max}})
        stroke.Points.push_back(p);
    const QByteArray bytes = EncodeDrawing(doc);
    EXPECT_EQ(bytes, PlainEncode(doc));
    // A misread step throws, or lands elsewhere.
    EXPECT_EQ(DocumentDifference(DecodeDrawing(bytes), doc), "");
}

} // namespace
} // namespace skrivel
