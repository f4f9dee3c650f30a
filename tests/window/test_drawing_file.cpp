/*
 * Checks that a drawing survives being encoded to bytes and decoded, and being saved to a file and
 * loaded. SampleDocument builds the drawing, most tests pass it, as it is or altered, through
 * EncodeDrawing and DecodeDrawing or through SaveDrawingToFile and LoadDrawingFromFile, and
 * ExpectSame compares the outcome with the original. The remaining checks bound the encoded size
 * of whole-pixel strokes and fix how the error for a missing file begins.
 */
#include "output/DrawingFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace skrivel {
namespace {

// A small drawing with every kind of value the file holds: whole-pixel and fractional offsets,
// offsets at the ends of their ranges, settings away from their defaults, and a picture with
// runs of one colour and single pixels.
TDrawingDocument SampleDocument() {
    TDrawingDocument doc;
    doc.Width = 37;
    doc.Height = 23;
    doc.CentreX = 18;
    doc.CentreY = 11;
    doc.Settings.Pen = {0x123456, 7, 0xABCDEF};
    doc.Settings.Rotation = {45, 7, true};
    doc.Settings.Kaleidoscope = {20, 40, true};
    doc.Settings.Guides.ShowMirrors = true;
    doc.Fan = {0.3490658503988659, 0.6981317007977318, 9};
    doc.Strokes.push_back({clRed, 3, {{0, 0}, {-18, 11}, {2147483647.0, -2147483648.0}, {5, 5}}});
    doc.Strokes.push_back({clBlue, 10, {{0.5, -0.25}, {1e-300, -0.0}, {1e300, 3}}});
    doc.Strokes.push_back({clBlack, 1, {{-0.0, 0}}});
    doc.Picture = QImage(doc.Width, doc.Height, QImage::Format_RGB32);
    doc.Picture.fill(Qt::white);
    // The step depends on both coordinates: rows 0 and 5 set every pixel, while row 1 sets x = 0,
    // 1, 3, 7, 10 and so on, leaving white runs between. The largest products, 36 * 7 = 252 and 22
    // * 11 = 242, still fit a colour channel.
    for (int y = 0; y < doc.Height; ++y)
        for (int x = 0; x < doc.Width; x += 1 + (x * y) % 5)
            doc.Picture.setPixel(x, y, qRgb(x * 7, y * 11, (x + y) & 0xFF));
    return doc;
}

// Comparing bytes tells -0.0 from 0.0, which == would not. The empty case is settled first because
// data() may then be null, which memcmp must not be given.
bool SamePoints(const std::vector<TOffset>& a, const std::vector<TOffset>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TOffset)) == 0);
}

void ExpectSame(const TDrawingDocument& got, const TDrawingDocument& want) {
    EXPECT_EQ(got.Width, want.Width);
    EXPECT_EQ(got.Height, want.Height);
    EXPECT_EQ(got.CentreX, want.CentreX);
    EXPECT_EQ(got.CentreY, want.CentreY);
    EXPECT_EQ(got.Settings, want.Settings);
    EXPECT_EQ(got.Fan, want.Fan);
    // ASSERT leaves this function on a mismatch, since the loop below uses one index for both
    // lists.
    ASSERT_EQ(got.Strokes.size(), want.Strokes.size());
    for (std::size_t i = 0; i < got.Strokes.size(); ++i) {
        EXPECT_EQ(got.Strokes[i].Color, want.Strokes[i].Color) << i;
        EXPECT_EQ(got.Strokes[i].PenWidth, want.Strokes[i].PenWidth) << i;
        EXPECT_TRUE(SamePoints(got.Strokes[i].Points, want.Strokes[i].Points)) << i;
    }
    EXPECT_EQ(got.Picture.isNull(), want.Picture.isNull());
    if (!want.Picture.isNull()) {
        EXPECT_EQ(got.Picture, want.Picture);
    }
}

TEST(DrawingFile, BytesGiveBackEveryValueBitForBit) {
    const TDrawingDocument doc = SampleDocument();
    ExpectSame(DecodeDrawing(EncodeDrawing(doc)), doc);
}

TEST(DrawingFile, ADrawingWithoutPictureOrStrokesReadsBackSo) {
    TDrawingDocument doc = SampleDocument();
    doc.Picture = QImage();
    doc.Strokes.clear();
    ExpectSame(DecodeDrawing(EncodeDrawing(doc)), doc);
}

TEST(DrawingFile, WholePixelStrokesTakeAFewBytesAPoint) {
    TDrawingDocument doc = SampleDocument();
    doc.Picture = QImage();
    doc.Strokes = {{clRed, 3, {}}};
    for (int i = 0; i < 10000; ++i)
        doc.Strokes[0].Points.push_back({double(i % 50 - 25), double(i % 30 - 15)});
    // Offsets run from -25 to 24 and from -15 to 14, so the bound allows one byte for each
    // coordinate, with 200 bytes for everything else.
    EXPECT_LE(EncodeDrawing(doc).size(), 2 * 10000 + 200);
    ExpectSame(DecodeDrawing(EncodeDrawing(doc)), doc);
}

TEST(DrawingFile, SavedFileLoadsBackAndIsRecognised) {
    QTemporaryDir dir;
    const QString name = dir.filePath("a.skrivel");
    const TDrawingDocument doc = SampleDocument();
    SaveDrawingToFile(name, doc);
    ExpectSame(LoadDrawingFromFile(name), doc);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(LooksLikeDrawing(bytes));
    // Encoding the same document twice must give the same bytes, or this comparison would fail.
    EXPECT_EQ(bytes, EncodeDrawing(doc));
    // The safe replace leaves nothing else behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(DrawingFile, AMissingFileIsReportedWithItsName) {
    QTemporaryDir dir;
    const QString name = dir.filePath("none.skrivel");
    try {
        LoadDrawingFromFile(name);
        FAIL() << "no error";
    } catch (const EDrawingFileError& e) {
        EXPECT_TRUE(e.Message().startsWith("Cannot open drawing " + name + ": ")) << e.what();
    }
}

} // namespace
} // namespace skrivel
