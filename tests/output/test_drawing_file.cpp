// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/DrawingFile.h"
#include "output/DrawingFormat.h"

#include "drawing/TDrawingEngine.h"
#include "drawing/TStrokeTimes.h"
#include "raster/TCanvas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "testkit/core/Documents.h"
#include "testkit/core/TMemoryLimit.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

#include <bit>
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
    // Whole numbers, up to both ends of a 32-bit integer. The next stroke has fractions, a
    // magnitude far beyond any integer and a negative zero, and the last one a lone negative zero,
    // which equals 0 but has other bits.
    doc.Strokes.push_back({clRed, 3, {{0, 0}, {-18, 11}, {2147483647.0, -2147483648.0}, {5, 5}}});
    doc.Strokes.push_back({clBlue, 10, {{0.5, -0.25}, {1e-300, -0.0}, {1e300, 3}}});
    doc.Strokes.push_back({clBlack, 1, {{-0.0, 0}}});
    doc.Picture = QImage(doc.Width, doc.Height, QImage::Format_RGB32);
    doc.Picture.fill(Qt::white);
    // The step depends on the place: row 0 steps by 1 and sets all its pixels, while row 1 visits
    // x = 0, 1, 3, 7, 10 and leaves white runs of up to four pixels between.
    for (int y = 0; y < doc.Height; ++y)
        for (int x = 0; x < doc.Width; x += 1 + (x * y) % 5)
            doc.Picture.setPixel(x, y, qRgb(x * 7, y * 11, (x + y) & 0xFF));
    return doc;
}

// The sample with what only version 2 holds: strokes each under a symmetry of its own, fills
// among them at the ends of their ranges, and the two switches.
TDrawingDocument FilledDocument() {
    TDrawingDocument doc = SampleDocument();
    // Strokes 0 and 1 get symmetries of their own and stroke 2 keeps none, so one file holds both
    // kinds. Later helpers change these two through a dereference, which needs them to be set
    // here.
    doc.Strokes[0].Symmetry = TSymmetry{{90, 3, true}, {0.25, 0.5, 12}, false, {}};
    doc.Strokes[1].Symmetry = TSymmetry{{0, 100, false}, {-7, 7, 360}, true, {}};
    doc.Settings.Keep = {true, true};
    // The counts of strokes before the fills are 0, 2 and 3: they do not fall, and the last equals
    // the number of strokes. The reader demands both, and the damaged cases below set the last
    // count to 4 and to 1 to break one rule at a time.
    doc.Fills.push_back({{-0.0, 2147483647.0}, 0xFFFFFF, 0, {{360, 0, true}, {}, true, {}}, true});
    doc.Fills.push_back({{3.25, -4}, 0x0000FF, 2, *doc.Strokes[1].Symmetry, false});
    doc.Fills.push_back({{0, 0}, 0, 3, {}, false});
    return doc;
}

// The filled sample drawn under patterns: the header's, a stroke's and a fill's own.
TDrawingDocument PatternedDocument() {
    TDrawingDocument doc = FilledDocument();
    doc.Settings.Pattern = {true, 16, 70, 100, 60};
    // Works because FilledDocument gave stroke 0 a symmetry; stroke 2 has none to reach into.
    doc.Strokes[0].Symmetry->Pattern = {true, 11, 45, 2000, 8};
    doc.Fills[1].Symmetry.Pattern = {false, 23, 165, 8, 2000};
    return doc;
}

// A drawing read from its bytes whose points fill an arena, opened by handing it over: the
// engine's strokes are the reader's points where they lie, the same to the bit as those of
// the drawing opened from a copy, scaled alike by a resize; the arena lives as long as the
// strokes made of it.
TEST(DrawingFile, AHandedOverDrawingIsOpenedWithThePointsWhereTheReaderPutThem) {
    // Two strokes of 150,000 points and one of 7 come to about 4.8 MB at two doubles a point,
    // enough for the reader to use an arena. The short stroke in the middle checks that small ones
    // are handed over in the same way.
    TDrawingDocument doc;
    doc.Width = doc.Height = 64;
    doc.CentreX = doc.CentreY = 32;
    for (int s = 0; s < 3; ++s) {
        TStrokeRecord& stroke = doc.Strokes.emplace_back();
        stroke.Color = TColor(0x102030 * (s + 1));
        stroke.PenWidth = s + 1;
        // Long and short, with fractions, so that the arena is used and the doubles are kept.
        for (int i = 0; i < (s == 1 ? 7 : 150'000); ++i)
            stroke.Points.push_back({i % 61 / 3.0 - 10, (i * 7) % 53 * 0.3 - 8});
    }
    const QByteArray bytes = EncodeDrawing(doc);
    // Decoded twice, so the two documents share no points: the first is opened by copy, the second
    // is moved from.
    const TDrawingDocument copied = DecodeDrawing(bytes);
    TDrawingDocument handed = DecodeDrawing(bytes);
    // A weak pointer does not keep the arena alive, so expired() tells when the last real owner
    // has gone. A shared pointer here would make the check at the end of the test fail.
    const std::weak_ptr<TMappedArena> arena = handed.Strokes[0].Points.get_allocator().Arena();
    ASSERT_FALSE(arena.expired()) << "a drawing this large is read into an arena";
    // The addresses are taken before the move and are later just compared, not read through, to
    // tell points that stayed in place from points that were copied to equal values.
    std::vector<const TOffset*> where;
    for (const TStrokeRecord& record : handed.Strokes)
        where.push_back(record.Points.data());

    auto canvasA = std::make_shared<TCanvas>(64, 64), canvasB = std::make_shared<TCanvas>(64, 64);
    TDrawingEngine fromCopy(canvasA), fromHanded(canvasB);
    for (TDrawingEngine* e : {&fromCopy, &fromHanded})
        e->CanvasResized(64, 64);
    fromCopy.OpenDocument(copied);
    fromHanded.OpenDocument(std::move(handed));
    // Lists the coordinates as raw 64-bit patterns, chunk by chunk. Comparing doubles would take
    // -0.0 and 0.0 for the same; comparing bits does not. The result does not depend on how an
    // engine splits a stroke into chunks.
    const auto bits = [](const TDrawingEngine& engine) {
        std::vector<std::uint64_t> all;
        for (std::int32_t s = 0; s < engine.StrokeCount(); ++s)
            for (std::size_t c = 0; c < engine.Stroke(s).Points.ChunkCount(); ++c)
                for (const TOffset& p : engine.Stroke(s).Points.Chunk(c)) {
                    all.push_back(std::bit_cast<std::uint64_t>(p.X));
                    all.push_back(std::bit_cast<std::uint64_t>(p.Y));
                }
        return all;
    };
    ASSERT_EQ(fromHanded.StrokeCount(), 3);
    EXPECT_EQ(bits(fromHanded), bits(fromCopy));
    // Equal bits alone would also hold for a copy; the same address for the first chunk proves
    // that the engine took over the reader's memory.
    for (std::int32_t s = 0; s < 3; ++s)
        EXPECT_EQ(fromHanded.Stroke(s).Points.Chunk(0).data(), where[std::size_t(s)])
            << "stroke " << s << " copied";
    for (const TStrokeRecord& record : handed.Strokes)
        EXPECT_TRUE(record.Points.empty());
    EXPECT_EQ(handed.Strokes.size(), 3u) << "what is not points stays";
    // The new size, 91 by 47, differs from 64 by 64 in both directions. The handed-over points
    // must scale to the same bits as the copied ones, and the arena must outlast the resize.
    for (TDrawingEngine* e : {&fromCopy, &fromHanded})
        e->CanvasResized(91, 47);
    EXPECT_EQ(bits(fromHanded), bits(fromCopy));
    EXPECT_FALSE(arena.expired());
    // The document handed over is still in scope here, so the arena can go only if the emptied
    // point lists in it have let go of it as well as the engine's strokes.
    fromHanded.InitStrokes();
    EXPECT_TRUE(arena.expired()) << "the arena goes with the strokes";
}

TEST(DrawingFile, PatternsReadBackAndOnlyADrawingThatUsedOneHasThem) {
    const TDrawingDocument doc = PatternedDocument();
    const QByteArray bytes = EncodeDrawing(doc);
    // Byte 12 is the low byte of the four-byte version number, which follows twelve bytes of
    // magic.
    EXPECT_EQ(bytes[12], 2);
    EXPECT_TRUE(bytes.contains("PATN"));
    EXPECT_EQ(DocumentDifference(DecodeDrawing(bytes), doc), "");
    EXPECT_FALSE(EncodeDrawing(FilledDocument()).contains("PATN"));
    EXPECT_FALSE(EncodeDrawing(SampleDocument()).contains("PATN"));
    // A pattern alone makes a version 2 file, its strokes drawn under the header's settings.
    TDrawingDocument one = SampleDocument();
    one.Settings.Pattern.Group = 5;
    const QByteArray b = EncodeDrawing(one);
    EXPECT_EQ(b[12], 2);
    const TDrawingDocument read = DecodeDrawing(b);
    EXPECT_EQ(read.Settings.Pattern, one.Settings.Pattern);
    // Stroke 1 has no symmetry of its own, so SymmetryOf falls back to the header's settings, and
    // these must include the pattern's group of 5.
    EXPECT_EQ(read.SymmetryOf(read.Strokes[1]), one.OwnSymmetry());
}

TEST(DrawingFile, FillsStrokeSymmetriesAndSwitchesReadBackBitForBit) {
    const TDrawingDocument doc = FilledDocument();
    const QByteArray bytes = EncodeDrawing(doc);
    EXPECT_EQ(bytes[12], 2) << "version 2";
    EXPECT_EQ(DocumentDifference(DecodeDrawing(bytes), doc), "");
    // Each alone needs the new version.
    for (int part = 0; part < 3; ++part) {
        TDrawingDocument one = SampleDocument();
        // Of the three fills, the last fits the plain sample: it comes after 3 strokes, which is
        // how many the sample has. With fewer strokes the reader would refuse it as out of its
        // place.
        if (part == 0) one.Fills = {doc.Fills[2]};
        if (part == 1) one.Settings.Keep.MirrorFills = true;
        if (part == 2) one.Strokes[2].Symmetry = doc.Strokes[1].Symmetry;
        const QByteArray b = EncodeDrawing(one);
        EXPECT_EQ(b[12], 2) << part;
        EXPECT_EQ(DocumentDifference(DecodeDrawing(b), one), "") << part;
    }
}

// The filled sample with its symmetry centres moved: the drawing's, a stroke's and a fill's.
TDrawingDocument CentredDocument() {
    TDrawingDocument doc = FilledDocument();
    doc.SymmetryCentre = {12.5, -3};
    doc.Strokes[0].Symmetry->Centre = {-40, 7.25};
    // Both coordinates are at the ends of the accepted range; 65536.5 is refused in the damaged
    // cases.
    doc.Fills[1].Symmetry.Centre = {65536, -65536};
    return doc;
}

TEST(DrawingFile, SymmetryCentresReadBackAndOnlyAMovedOneWritesTheirSection) {
    EXPECT_FALSE(EncodeDrawing(FilledDocument()).contains("CNTR"));
    EXPECT_FALSE(EncodeDrawing(SampleDocument()).contains("CNTR"));
    const TDrawingDocument doc = CentredDocument();
    const QByteArray bytes = EncodeDrawing(doc);
    EXPECT_TRUE(bytes.contains("CNTR"));
    EXPECT_EQ(DocumentDifference(DecodeDrawing(bytes), doc), "");
    // Each alone; a drawing otherwise of version 1 stays so, the section telling older readers
    // that it needs a newer program.
    for (int part = 0; part < 3; ++part) {
        // Parts 1 and 2 need a stroke or a fill with a symmetry to move, which only the filled
        // sample has, and that makes their files version 2. Part 0 moves the centre of the plain
        // sample, whose file stays version 1.
        TDrawingDocument one = part == 0 ? SampleDocument() : FilledDocument();
        if (part == 0) one.SymmetryCentre = doc.SymmetryCentre;
        if (part == 1) one.Strokes[1].Symmetry->Centre = {0.5, 0};
        if (part == 2) one.Fills[0].Symmetry.Centre = {0, -1};
        const QByteArray b = EncodeDrawing(one);
        EXPECT_EQ(b[12], part == 0 ? 1 : 2) << part;
        EXPECT_TRUE(b.contains("CNTR")) << part;
        const TDrawingDocument read = DecodeDrawing(b);
        EXPECT_EQ(DocumentDifference(read, one), "") << part;
        if (part == 0) {
            // The moved centre must also reach strokes without a symmetry of their own, which take
            // the header's.
            EXPECT_EQ(read.SymmetryOf(read.Strokes[1]).Centre, doc.SymmetryCentre);
        }
    }
}

TEST(DrawingFile, ADrawingWithNothingNewStaysAVersionOneFile) {
    TDrawingDocument doc = SampleDocument();
    // Strokes drawn under the header's own symmetry need no settings of their own.
    doc.Strokes[0].Symmetry = doc.OwnSymmetry();
    const QByteArray bytes = EncodeDrawing(doc);
    EXPECT_EQ(bytes[12], 1);
    const TDrawingDocument read = DecodeDrawing(bytes);
    EXPECT_EQ(DocumentDifference(read, doc), "");
    EXPECT_EQ(read.SymmetryOf(read.Strokes[1]), doc.OwnSymmetry());
    EXPECT_TRUE(read.Fills.empty());
}

TEST(DrawingFile, BytesGiveBackEveryValueBitForBit) {
    const TDrawingDocument doc = SampleDocument();
    EXPECT_EQ(DocumentDifference(DecodeDrawing(EncodeDrawing(doc)), doc), "");
}

TEST(DrawingFile, ADrawingWithoutPictureOrStrokesReadsBackSo) {
    TDrawingDocument doc = SampleDocument();
    // A null image stands for no picture, and must come back as such and not as a blank one.
    doc.Picture = QImage();
    doc.Strokes.clear();
    EXPECT_EQ(DocumentDifference(DecodeDrawing(EncodeDrawing(doc)), doc), "");
}

TEST(DrawingFile, WholePixelStrokesTakeAFewBytesAPoint) {
    TDrawingDocument doc = SampleDocument();
    doc.Picture = QImage();
    doc.Strokes = {{clRed, 3, {}}};
    for (int i = 0; i < 10000; ++i)
        doc.Strokes[0].Points.push_back({double(i % 50 - 25), double(i % 30 - 15)});
    // As raw doubles the 10,000 points would take 160,000 bytes. The bound of 20,200 allows one
    // byte for each coordinate and 200 for the header, the section frames and the stroke's own
    // fields.
    EXPECT_LE(EncodeDrawing(doc).size(), 2 * 10000 + 200);
    EXPECT_EQ(DocumentDifference(DecodeDrawing(EncodeDrawing(doc)), doc), "");
}

TEST(DrawingFile, SavedFileLoadsBackAndIsRecognised) {
    QTemporaryDir dir;
    const QString name = dir.filePath("a.skrivel");
    const TDrawingDocument doc = SampleDocument();
    SaveDrawingToFile(name, doc);
    EXPECT_EQ(DocumentDifference(LoadDrawingFromFile(name), doc), "");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(LooksLikeDrawing(bytes));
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
        // Only the start is compared, as the text after the colon gives the system's reason and
        // can differ from one machine to another.
        EXPECT_TRUE(e.Message().startsWith("Cannot open drawing " + name + ": ")) << e.what();
    }
}

// ---- damaged files ----

// A file taken apart into its sections, to be changed and put together with good checksums.
struct TFileParts {
    QByteArray Start; // magic and version
    struct TSection {
        QByteArray Tag;
        QByteArray Payload;
    };
    std::vector<TSection> Sections;

    // Walks the sections after the 16 bytes of magic and version. Each is a tag of 4 bytes, a
    // length of 8, the payload and a checksum of 4, so a payload of 67 bytes at the start puts the
    // next section at 16 + 12 + 67 + 4 = 99. The lengths are taken as they are, so this needs
    // whole files as EncodeDrawing writes them. The end marker is a section too, with an empty
    // payload.
    explicit TFileParts(const QByteArray& bytes) : Start(bytes.left(16)) {
        for (qsizetype at = 16; at < bytes.size();) {
            std::uint64_t length;
            // Copied out because the length can lie at any address, where reading it through a
            // pointer to a 64-bit integer would not be allowed.
            std::memcpy(&length, bytes.constData() + at + 4, 8);
            Sections.push_back({bytes.mid(at, 4), bytes.mid(at + 12, qsizetype(length))});
            at += 12 + qsizetype(length) + 4;
        }
    }
    // Gives the first section with the tag, by reference, so a change goes straight into the
    // parts. The reference holds until the list of sections changes. A wrong tag is a mistake in
    // the test and throws something other than the reader's error.
    QByteArray& Payload(const char* tag) {
        for (TSection& s : Sections)
            if (s.Tag == tag) return s.Payload;
        throw std::logic_error("no such section");
    }
    // Works out lengths and checksums anew from the payloads as they now stand, so a case may
    // shorten or lengthen one and still get past the checksum to the parsing behind it. The
    // checksum runs over the tag and then the payload, but not over the length.
    QByteArray Bytes() const {
        QByteArray out = Start;
        for (const TSection& s : Sections) {
            const std::uint64_t length = std::uint64_t(s.Payload.size());
            uLong crc = crc32(0, reinterpret_cast<const Bytef*>(s.Tag.constData()), 4);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(s.Payload.constData()), uInt(length));
            const std::uint32_t sum = std::uint32_t(crc);
            out += s.Tag;
            out += QByteArray(reinterpret_cast<const char*>(&length), 8);
            out += s.Payload;
            out += QByteArray(reinterpret_cast<const char*>(&sum), 4);
        }
        return out;
    }
};

// Overwrites bytes in place without checking the range, so the value must fit inside the array.
// Callers name the type, since it decides how many bytes are written: a plain 3 would otherwise go
// in as an int.
template <typename T> void Put(QByteArray& bytes, qsizetype at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

QByteArray Sample() {
    return EncodeDrawing(SampleDocument());
}
// Damages the encoded bytes, for faults that a document cannot express, such as a count that
// disagrees with its data or sections in the wrong order.
QByteArray Parts(const std::function<void(TFileParts&)>& change) {
    TFileParts parts(Sample());
    change(parts);
    return parts.Bytes();
}
// Damages the document before it is encoded. This relies on EncodeDrawing writing values it is
// given without refusing them, so that it is the reader that meets the bad one.
QByteArray Document(const std::function<void(TDrawingDocument&)>& change) {
    TDrawingDocument doc = SampleDocument();
    change(doc);
    return EncodeDrawing(doc);
}
QByteArray FilledParts(const std::function<void(TFileParts&)>& change) {
    TFileParts parts(EncodeDrawing(FilledDocument()));
    change(parts);
    return parts.Bytes();
}
QByteArray CentredParts(const std::function<void(TFileParts&)>& change) {
    TFileParts parts(EncodeDrawing(CentredDocument()));
    change(parts);
    return parts.Bytes();
}
QByteArray Filled(const std::function<void(TDrawingDocument&)>& change) {
    TDrawingDocument doc = FilledDocument();
    change(doc);
    return EncodeDrawing(doc);
}

QByteArray PatternedParts(const std::function<void(TFileParts&)>& change) {
    TFileParts parts(EncodeDrawing(PatternedDocument()));
    change(parts);
    return parts.Bytes();
}
QByteArray Patterned(const std::function<void(TDrawingDocument&)>& change) {
    TDrawingDocument doc = PatternedDocument();
    change(doc);
    return EncodeDrawing(doc);
}

// One file to be refused. The name becomes part of the test's name, so it must be unique and made
// of letters, digits and underscores. The bytes come from a function, so they are built when the
// case runs and not while the program starts. The reason is the exact text that follows the file's
// name in the message.
struct TDamagedCase {
    const char* Name;
    std::function<QByteArray()> Bytes;
    const char* Reason;
};

// Where the fields sit in the header's payload.
constexpr qsizetype kHeadPenWidth = 20;
constexpr qsizetype kHeadRotationActive = 36;

const TDamagedCase kDamaged[] = {
    {"Empty", [] { return QByteArray(); }, "the file is empty"},
    {"Text", [] { return QByteArray("a shopping list\n"); }, "it is not a drawing file"},
    {"Bitmap", [] { return QByteArray("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14); },
     "it is not a drawing file"},
    {"CutInTheMagic", [] { return Sample().left(6); }, "the file is cut short"},
    {"CutInTheHeader", [] { return Sample().left(40); }, "the file is cut short"},
    {"CutInTheStrokes", [] { return Sample().left(Sample().size() / 3); }, "the file is cut short"},
    {"NoEndMarker", [] { return Sample().chopped(16); }, "the file is cut short"},
    {"FlippedBit",
     [] {
         // Steps over the start (16), the header's tag and length (12), its payload (67) and
         // checksum (4), then the next tag and length (12), to reach byte 20 of the STRK payload.
         // The sum is 131. The checksums are left as they were, so the change must be caught
         // there, before the strokes are parsed.
         QByteArray b = Sample();
         b[16 + 12 + 67 + 4 + 12 + 20] = char(b[16 + 12 + 67 + 4 + 12 + 20] ^ 4);
         return b;
     },
     "the file is damaged (the STRK section fails its checksum)"},
    {"NewerVersion",
     [] {
         QByteArray b = Sample();
         // One above 2, the newest version that the writer gives in these tests.
         Put<std::uint32_t>(b, 12, 3);
         return b;
     },
     "it was made by a newer version of the program (file version 3)"},
    {"VersionZero",
     [] {
         QByteArray b = Sample();
         Put<std::uint32_t>(b, 12, 0);
         return b;
     },
     "the file is damaged (version 0)"},
    {"UnknownNeededSection",
     [] {
         return Parts([](TFileParts& p) {
             // A section with an unknown tag in capitals makes the reader refuse the file; the
             // last test puts one in small letters at the same place and has it skipped.
             p.Sections.insert(p.Sections.begin() + 1, {"LAYR", "x"});
         });
     },
     "it needs a newer version of the program (section LAYR)"},
    {"HugeStrokeCount",
     [] {
         // The payload starts with the number of strokes. The reader must run out of bytes before
         // it sets aside room for four thousand million of them.
         return Parts([](TFileParts& p) { Put<std::uint32_t>(p.Payload("STRK"), 0, 0xFFFFFFFF); });
     },
     "the file is cut short"},
    {"HugePointCount",
     [] {
         // The first stroke's point count lies at 12, after the four bytes of the stroke count and
         // eight of the stroke itself.
         return Parts([](TFileParts& p) { Put<std::uint32_t>(p.Payload("STRK"), 12, 0xFFFFFFF0); });
     },
     "the file is damaged (a stroke has more points than bytes for them)"},
    {"HugeStrokeLength",
     [] {
         return Parts(
             [](TFileParts& p) { Put<std::uint64_t>(p.Payload("STRK"), 17, ~std::uint64_t(0)); });
     },
     "the file is cut short"},
    {"FewerPointsThanBytes",
     [] { return Parts([](TFileParts& p) { Put<std::uint32_t>(p.Payload("STRK"), 12, 3); }); },
     "the file is damaged (a stroke's points do not fill their bytes)"},
    {"SectionLongerThanTheFile",
     [] {
         QByteArray b = Sample();
         // The first section's length, just after its tag. This value plus the 12 bytes of tag and
         // length wraps round to 3 in 64 bits, so a check made on that sum would pass. It is
         // written into the finished file, since TFileParts would put the true length back.
         Put<std::uint64_t>(b, 16 + 4, ~std::uint64_t(0) - 8);
         return b;
     },
     "the file is cut short"},
    {"NaNPoint",
     [] { return Document([](TDrawingDocument& d) { d.Strokes[1].Points[1].Y = std::nan(""); }); },
     "the file is damaged (a point is not a finite number)"},
    {"InfinitePoint",
     [] {
         return Document([](TDrawingDocument& d) {
             d.Strokes[1].Points[0].X = std::numeric_limits<double>::infinity();
         });
     },
     "the file is damaged (a point is not a finite number)"},
    {"InfiniteMirrorStep",
     [] {
         return Document([](TDrawingDocument& d) {
             d.Fan.MirrorStep = -std::numeric_limits<double>::infinity();
         });
     },
     "the file is damaged (the mirror step is not a finite number)"},
    {"ZeroWidthCanvas",
     [] {
         return Document([](TDrawingDocument& d) {
             d.Width = 0;
             // The sample's picture is 37 by 23 and would not match the changed canvas, which
             // would give the file a second fault.
             d.Picture = QImage();
         });
     },
     "the file is damaged (the canvas width 0 is out of range)"},
    {"HugeCanvas",
     [] {
         return Document([](TDrawingDocument& d) {
             d.Height = 1 << 20;
             d.Picture = QImage();
         });
     },
     "the file is damaged (the canvas height 1048576 is out of range)"},
    {"CentreOutsideTheCanvas", [] { return Document([](TDrawingDocument& d) { d.CentreX = 40; }); },
     "the file is damaged (the centre's x 40 is out of range)"},
    {"PenTooWide",
     [] {
         return Parts(
             [](TFileParts& p) { Put<std::int32_t>(p.Payload("HEAD"), kHeadPenWidth, 11); });
     },
     "the file is damaged (the pen width 11 is out of range)"},
    {"NotAColour",
     [] { return Document([](TDrawingDocument& d) { d.Strokes[0].Color = 0x1000000; }); },
     "the file is damaged (a stroke's colour is not a colour)"},
    {"NeitherYesNorNo",
     [] { return Parts([](TFileParts& p) { p.Payload("HEAD")[kHeadRotationActive] = 2; }); },
     "the file is damaged (rotation is neither yes nor no)"},
    {"StrokeWithoutPoints",
     [] { return Document([](TDrawingDocument& d) { d.Strokes[0].Points.clear(); }); },
     "the file is damaged (a stroke has no points)"},
    {"NoHeader", [] { return Parts([](TFileParts& p) { p.Sections.erase(p.Sections.begin()); }); },
     "the file is damaged (the header is missing)"},
    {"TwoHeaders",
     [] {
         // The element inserted is from the same vector, which std::vector::insert allows even
         // when it has to move its contents.
         return Parts([](TFileParts& p) { p.Sections.insert(p.Sections.begin(), p.Sections[0]); });
     },
     "the file is damaged (it has two headers)"},
    {"NoStrokes",
     [] { return Parts([](TFileParts& p) { p.Sections.erase(p.Sections.begin() + 1); }); },
     "the file is damaged (the strokes are missing)"},
    {"PictureBeforeTheStrokes",
     [] { return Parts([](TFileParts& p) { std::swap(p.Sections[1], p.Sections[2]); }); },
     "the file is damaged (the picture comes before the strokes)"},
    {"PictureOfAnotherSize",
     [] { return Parts([](TFileParts& p) { Put<std::uint32_t>(p.Payload("PICT"), 0, 36); }); },
     "the file is damaged (the picture's size is not the canvas size)"},
    {"PictureRowThatDoesNotAddUp",
     [] { return Parts([](TFileParts& p) { p.Payload("PICT")[9] = 0; }); },
     "the file is damaged (a row of the picture does not add up)"},
    {"HugeFillCount",
     [] {
         return FilledParts([](TFileParts& p) { Put<std::uint32_t>(p.Payload("FILL"), 0, ~0u); });
     },
     "the file is cut short"},
    {"FillCountShortOfTheBytes",
     [] { return FilledParts([](TFileParts& p) { Put<std::uint32_t>(p.Payload("FILL"), 0, 2); }); },
     "the file is damaged (a section has bytes left over)"},
    {"SettingsForOtherStrokes",
     [] {
         return FilledParts([](TFileParts& p) {
             QByteArray& symmetries = p.Payload("SYMM");
             // The count and the data shrink together from 3 to 2, so the section is sound in
             // itself. The fault shows only when it is compared with the three strokes read
             // before.
             Put<std::uint32_t>(symmetries, 0, 2);
             symmetries.chop(kSymmetrySize);
         });
     },
     "the file is damaged (the strokes' settings do not match the strokes)"},
    {"FillBeyondTheStrokes",
     [] { return Filled([](TDrawingDocument& d) { d.Fills[2].StrokesBefore = 4; }); },
     "the file is damaged (a fill is out of its place among the strokes)"},
    {"FillBeforeTheFillBeforeIt",
     [] { return Filled([](TDrawingDocument& d) { d.Fills[2].StrokesBefore = 1; }); },
     "the file is damaged (a fill is out of its place among the strokes)"},
    {"FillAtNaN",
     [] { return Filled([](TDrawingDocument& d) { d.Fills[1].Click.Y = std::nan(""); }); },
     "the file is damaged (a fill's place is not a finite number)"},
    {"FillFarOff", [] { return Filled([](TDrawingDocument& d) { d.Fills[0].Click.X = -1e10; }); },
     "the file is damaged (a fill's place is out of range)"},
    {"FillNotAColour",
     [] { return Filled([](TDrawingDocument& d) { d.Fills[0].Color = 0x1000000; }); },
     "the file is damaged (a fill's colour is not a colour)"},
    {"StrokeRotationOutOfRange",
     [] {
         return Filled([](TDrawingDocument& d) { d.Strokes[1].Symmetry->Rotation.Times = 101; });
     },
     "the file is damaged (the rotation count 101 is out of range)"},
    {"FillMirrorCountOutOfRange",
     [] { return Filled([](TDrawingDocument& d) { d.Fills[1].Symmetry.Fan.MirrorCount = -1; }); },
     "the file is damaged (the mirror count -1 is out of range)"},
    {"FillsBeforeTheStrokes",
     [] {
         return FilledParts([](TFileParts& p) {
             // Taken as a copy, since erasing shifts the sections behind it. In the filled sample
             // the order is HEAD, STRK, SYMM, FILL, so index 3 is the fills and index 1 is just
             // before the strokes. The reader answers with the message it also has for the
             // strokes' settings.
             TFileParts::TSection fills = p.Sections[3];
             p.Sections.erase(p.Sections.begin() + 3);
             p.Sections.insert(p.Sections.begin() + 1, fills);
         });
     },
     "the file is damaged (the strokes' settings are out of place)"},
    {"SwitchNeitherYesNorNo",
     [] { return FilledParts([](TFileParts& p) { p.Payload("HEAD")[kHeadSize] = 7; }); },
     "the file is damaged (keep as drawn is neither yes nor no)"},
    {"SymmetryCentreOutOfRange",
     [] { return Document([](TDrawingDocument& d) {
              d.SymmetryCentre = {0, 65536.5};
          }); },
     "the file is damaged (a symmetry centre is out of range)"},
    {"SymmetryCentreNotANumber",
     [] {
         return CentredParts([](TFileParts& p) {
             // The payload starts with the drawing's own centre as two doubles, so offset 8 is its
             // y.
             Put<double>(p.Payload("CNTR"), 8, std::numeric_limits<double>::quiet_NaN());
         });
     },
     "the file is damaged (a symmetry centre is not a finite number)"},
    {"SymmetryCentresForFewerStrokes",
     [] {
         return CentredParts([](TFileParts& p) {
             QByteArray& centres = p.Payload("CNTR");
             // The stroke count follows the drawing's centre at 16 and the strokes' centres start
             // at 20, at 16 bytes each. Taking one out along with the count leaves the rest
             // readable, so that the mismatch with the strokes is what gets reported.
             Put<std::uint32_t>(centres, 16, 2);
             centres.remove(20, 16);
         });
     },
     "the file is damaged (the symmetry centres do not match the strokes)"},
    {"SymmetryCentresForFewerFills",
     [] {
         return CentredParts([](TFileParts& p) {
             QByteArray& centres = p.Payload("CNTR");
             // The fill count comes after the three strokes' centres: 20 + 48 = 68.
             const qsizetype fills = 20 + 3 * 16;
             Put<std::uint32_t>(centres, fills, 2);
             centres.chop(16);
         });
     },
     "the file is damaged (the symmetry centres do not match the strokes)"},
    {"SymmetryCentresCutShort",
     [] { return CentredParts([](TFileParts& p) { p.Payload("CNTR").chop(8); }); },
     "the file is cut short"},
    {"SymmetryCentresBeforeTheStrokes",
     [] {
         return CentredParts([](TFileParts& p) {
             for (std::size_t i = 0; i < p.Sections.size(); ++i)
                 if (p.Sections[i].Tag == "CNTR") {
                     // Copied before the erase, which would leave a reference pointing at another
                     // section. Put in at index 1, the centres come right after the header, before
                     // the strokes they belong to.
                     const TFileParts::TSection centres = p.Sections[i];
                     p.Sections.erase(p.Sections.begin() + qsizetype(i));
                     p.Sections.insert(p.Sections.begin() + 1, centres);
                     break;
                 }
         });
     },
     "the file is damaged (the symmetry centres are out of place)"},
    {"PatternGroupOutOfRange",
     [] { return Patterned([](TDrawingDocument& d) { d.Settings.Pattern.Group = 24; }); },
     "the file is damaged (the pattern's group 24 is out of range)"},
    {"PatternCellTooSmall",
     [] {
         return Patterned([](TDrawingDocument& d) { d.Strokes[0].Symmetry->Pattern.CellSize = 7; });
     },
     "the file is damaged (the pattern's cell 7 is out of range)"},
    {"FillPatternAngleOutOfRange",
     [] { return Patterned([](TDrawingDocument& d) { d.Fills[2].Symmetry.Pattern.Angle = 14; }); },
     "the file is damaged (the pattern's angle 14 is out of range)"},
    {"PatternsForOtherStrokes",
     [] {
         return PatternedParts([](TFileParts& p) {
             QByteArray& patterns = p.Payload("PATN");
             // The drawing's own pattern comes first, then the stroke count and a pattern for each
             // stroke. One pattern goes with the count, so the section stays whole and just
             // disagrees with the strokes.
             Put<std::uint32_t>(patterns, kPatternSize, 2);
             patterns.remove(kPatternSize + 4, kPatternSize);
         });
     },
     "the file is damaged (the strokes' settings do not match the strokes)"},
    {"PatternsForOtherFills",
     [] {
         return PatternedParts([](TFileParts& p) {
             QByteArray& patterns = p.Payload("PATN");
             // Past the drawing's pattern, the stroke count and three strokes' patterns lies the
             // fill count. The last fill's pattern is cut off to match the new count of 2.
             Put<std::uint32_t>(patterns, kPatternSize + 4 + 3 * kPatternSize, 2);
             patterns.chop(kPatternSize);
         });
     },
     "the file is damaged (the fills' patterns do not match the fills)"},
    {"PatternsBeforeTheFills",
     [] { return PatternedParts([](TFileParts& p) { std::swap(p.Sections[3], p.Sections[4]); }); },
     "the file is damaged (the patterns are out of place)"},
    {"PatternsCutShort",
     [] { return PatternedParts([](TFileParts& p) { p.Payload("PATN").chop(3); }); },
     "the file is cut short"},
    {"BytesAfterTheEnd", [] { return Sample() + "more"; },
     "the file is damaged (there are bytes after its end)"},
};

// The filled sample with times: a long pause, a step at the escape, a stroke of one point.
TDrawingDocument TimedDocument() {
    TDrawingDocument doc = FilledDocument();
    // Indexed by p % 4 from p = 1, so the first stroke's four points come at 0, 300,000, 300,254
    // and 300,509 ms after its press. The 0 in front would be used from a fifth point on.
    const std::uint32_t steps[] = {0, 300'000, 254, 255};
    std::uint64_t start = 100;
    for (TStrokeRecord& stroke : doc.Strokes) {
        stroke.Times.Start(start);
        std::uint32_t ms = 0;
        // The first point has its time from Start, so a stroke of n points takes n - 1 calls of
        // Add, and the stroke of one point takes none. Add is given the time since the press, not
        // the step, hence the running sum.
        for (std::size_t p = 1; p < stroke.Points.size(); ++p)
            stroke.Times.Add(ms += steps[p % 4]);
        start += 700'000;
    }
    // A fill before the first stroke's press, as a fill during a drag comes.
    const std::uint64_t moments[] = {50, 1'000'000'000'000ull, 1'000'000'000'001ull};
    // The two later moments are a million million milliseconds and one more, too large for 32 bits
    // and a single millisecond apart, so any narrowing or rounding would show.
    for (std::size_t i = 0; i < doc.Fills.size(); ++i)
        doc.Fills[i].Ms = moments[i];
    return doc;
}

TEST(DrawingFile, TimesReadBackAndNeedNoNewerVersion) {
    const TDrawingDocument timed = TimedDocument();
    const QByteArray bytes = EncodeDrawing(timed);
    EXPECT_EQ(DocumentDifference(DecodeDrawing(bytes), timed), "");
    // Between the fills and the picture.
    const TFileParts parts(bytes);
    // HEAD, STRK, SYMM, FILL, time, PICT and the end marker. Without times there are six, as
    // checked further down.
    ASSERT_EQ(parts.Sections.size(), 7u);
    EXPECT_EQ(parts.Sections[4].Tag, "time");
    EXPECT_EQ(parts.Sections[5].Tag, "PICT");
    // A drawing of nothing new stays version 1 with its times.
    TDrawingDocument plain = SampleDocument();
    plain.Strokes[0].Symmetry = plain.OwnSymmetry();
    for (TStrokeRecord& stroke : plain.Strokes) {
        stroke.Times.Start(3);
        for (std::size_t p = 1; p < stroke.Points.size(); ++p)
            stroke.Times.Add(std::uint32_t(10 * p));
    }
    const QByteArray v1 = EncodeDrawing(plain);
    EXPECT_EQ(v1[12], 1);
    EXPECT_EQ(DocumentDifference(DecodeDrawing(v1), plain), "");
    // Without times, no section: the bytes are those of before.
    EXPECT_EQ(TFileParts(EncodeDrawing(FilledDocument())).Sections.size(), 6u);
    // The seed corpus holds a drawing with its times, long pauses among them.
    const TDrawingDocument seed =
        LoadDrawingFromFile(QDir(SKRIVEL_DRAWING_SEEDS).filePath(QStringLiteral("timed.skrivel")));
    // Stops the test here if the seed has lost its times, since the lines below ask for single
    // values. They are tied to the contents of timed.skrivel and have to change with it.
    ASSERT_TRUE(HasDrawingTimes(seed));
    EXPECT_EQ(PointMs(seed, 0, 3), 600'008u);
    EXPECT_EQ(StrokeStartMs(seed, 1), 71'000u);
    EXPECT_EQ(FillMs(seed, 1), 1'500u);
}

// A time section that does not fit the drawing loses the times only: the drawing opens as one
// that keeps none.
struct TDroppedTimesCase {
    const char* Name;
    // The timed sample's bytes, damaged.
    std::function<QByteArray(TFileParts&)> Damage;
};

// The time section's payload of the timed sample: the two counts, then the first stroke's
// start (two bytes) and its steps' byte count at 10: a long pause (4 bytes), 254, 255 (2).
QByteArray& TimePayload(TFileParts& p) {
    return p.Payload("time");
}

// Turns a change to the parts into a full case: the change is applied, then the file is put
// together with matching checksums, so the damage reaches the reading of the times and is not
// stopped before it.
template <typename F> std::function<QByteArray(TFileParts&)> Changed(F change) {
    return [change](TFileParts& p) {
        change(p);
        return p.Bytes();
    };
}

const TDroppedTimesCase kDroppedTimes[] = {
    {"AnotherStrokeCount",
     Changed([](TFileParts& p) { Put<std::uint32_t>(TimePayload(p), 0, 2); })},
    {"AnotherFillCount", Changed([](TFileParts& p) { Put<std::uint32_t>(TimePayload(p), 4, 4); })},
    {"BytesLeftOver", Changed([](TFileParts& p) { TimePayload(p).append('\0'); })},
    {"CutShort", Changed([](TFileParts& p) { TimePayload(p).chop(2); })},
    {"StepsForAnotherNumberOfPoints",
     Changed([](TFileParts& p) { TimePayload(p)[10] = char(TimePayload(p)[10] + 1); })},
    {"AHugeStepByteCount", Changed([](TFileParts& p) { TimePayload(p)[10] = char(0xFF); })},
    {"Twice",
     Changed([](TFileParts& p) { p.Sections.insert(p.Sections.begin() + 4, p.Sections[4]); })},
    {"FailsItsChecksum",
     [](TFileParts& p) {
         QByteArray bytes = p.Bytes();
         // Finds the section by its tag, steps over tag and length, and flips a bit in the fourth
         // byte of the payload. Bytes() has already run, so the stored checksum no longer fits. In
         // STRK that refuses the file; here the times are dropped.
         const qsizetype at = bytes.indexOf("time") + 12 + 3;
         bytes[at] = char(bytes[at] ^ 0x40);
         return bytes;
     }},
};

// GoogleTest finds this through the argument's namespace and prints the name for a failed case,
// where it would otherwise dump the object's raw bytes.
void PrintTo(const TDroppedTimesCase& c, std::ostream* os) {
    *os << c.Name;
}

class DroppedTimes : public ::testing::TestWithParam<TDroppedTimesCase> {};

TEST_P(DroppedTimes, TheDrawingOpensWithoutThem) {
    TFileParts parts(EncodeDrawing(TimedDocument()));
    // Guards the fixed offset 10 that the cases use: 4 bytes for the step of 300,000, 1 for 254
    // and 2 for 255 make 7. If the layout moved, the cases would damage some other byte and might
    // still pass.
    ASSERT_EQ(TimePayload(parts)[10], 7) << "the first stroke's steps take seven bytes";
    const QByteArray bytes = GetParam().Damage(parts);
    TDrawingDocument read;
    ASSERT_NO_THROW(read = DecodeDrawing(bytes));
    // The timed sample is the filled one plus times, so losing the times and nothing else gives
    // the filled sample again.
    EXPECT_EQ(DocumentDifference(read, FilledDocument()), "");
    EXPECT_FALSE(HasDrawingTimes(read));
}

INSTANTIATE_TEST_SUITE_P(DrawingFile, DroppedTimes, ::testing::ValuesIn(kDroppedTimes),
                         [](const auto& info) { return std::string(info.param.Name); });

void PrintTo(const TDamagedCase& c, std::ostream* os) {
    *os << c.Name;
}

class DamagedDrawingFile : public ::testing::TestWithParam<TDamagedCase> {};

TEST_P(DamagedDrawingFile, IsRefusedWithItsNameAndWhatIsWrong) {
    QTemporaryDir dir;
    const QString name = dir.filePath("bad.skrivel");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().Bytes());
    // Closed before loading, so that buffered bytes are on disk when the reader opens the file by
    // name.
    file.close();
    // No count in a file makes the reader reach for memory the file does not back.
    const TMemoryLimit limit(std::size_t(256) << 20);
    try {
        LoadDrawingFromFile(name);
        FAIL() << "no error";
    } catch (const EDrawingFileError& e) {
        // The whole message is compared, so the reader must find the intended fault and not
        // stumble over another one first.
        EXPECT_EQ(e.Message(), "Cannot open drawing " + name + ": " + GetParam().Reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedDrawingFile, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.Name); });

// The fuzz target's seeds stay drawings as the format grows, or the fuzzer starts from nothing.
TEST(DrawingFile, TheFuzzSeedsAreDrawings) {
    const QStringList seeds = QDir(SKRIVEL_DRAWING_SEEDS).entryList(QDir::Files);
    // A wrong or empty folder gives an empty list, and the loop below would then pass without
    // loading anything.
    EXPECT_GE(seeds.size(), 3);
    for (const QString& seed : seeds)
        EXPECT_NO_THROW(LoadDrawingFromFile(QDir(SKRIVEL_DRAWING_SEEDS).filePath(seed)))
            << seed.toStdString();
}

TEST(DrawingFile, SectionsALaterVersionMaySkipAreSkipped) {
    const QByteArray bytes = Parts([](TFileParts& p) {
        p.Sections.insert(p.Sections.begin() + 1, {"note", "made on a train"});
        // Five bytes more at the end of the header must be passed over as well. Bytes() sets the
        // length and the checksum to match, so the file is whole and merely has more in it than
        // the reader knows.
        p.Payload("HEAD") += "later";
    });
    EXPECT_EQ(DocumentDifference(DecodeDrawing(bytes), SampleDocument()), "");
}

} // namespace
} // namespace skrivel
