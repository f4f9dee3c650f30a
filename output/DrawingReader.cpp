// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/DrawingFile.h"

#include "base/Crc32.h"
#include "base/TMappedArena.h"
#include "base/TWorkerPool.h"
#include "drawing/TPatternGroup.h"
#include "output/DrawingFileText.h"
#include "output/DrawingFormat.h"
#include "output/PictureCodec.h"
#include "output/PointCodec.h"
#include "output/TSectionReader.h"

#include <QFile>
#include <QFileDevice>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

namespace skrivel {

namespace {

[[noreturn]] void OutOfRange(const char* what, std::int32_t v) {
    Damaged(skrivel::DrawingFile::tr("%1 %2 is out of range").arg(FieldName(what)).arg(v));
}

std::int32_t InRange(std::int32_t v, std::int32_t lo, std::int32_t hi, const char* what) {
    if (v < lo || v > hi) OutOfRange(what, v);
    return v;
}

TColor Color(std::uint32_t v, const char* what) {
    if (v > 0xFFFFFF) Damaged(skrivel::DrawingFile::tr("%1 is not a colour").arg(FieldName(what)));
    return v;
}

double Finite(double v, const char* what) {
    if (!std::isfinite(v))
        Damaged(skrivel::DrawingFile::tr("%1 is not a finite number").arg(FieldName(what)));
    return v;
}

TRotationSettings ReadRotation(TSectionReader& r) {
    TRotationSettings rotation;
    rotation.Degrees = InRange(r.Value<std::int32_t>(), 0, 360,
                               QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the rotation angle"));
    rotation.Times = InRange(r.Value<std::int32_t>(), 0, 100,
                             QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the rotation count"));
    rotation.Active = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "rotation"));
    return rotation;
}

TMirrorFan ReadFan(TSectionReader& r) {
    TMirrorFan fan;
    fan.FirstMirrorAngle = Finite(
        r.Value<double>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the first mirror's angle"));
    fan.MirrorStep =
        Finite(r.Value<double>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the mirror step"));
    fan.MirrorCount = InRange(r.Value<std::int32_t>(), 0, kMaxMirrors,
                              QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the mirror count"));
    // Angles in radians of at most a turn, as the fan is derived.
    if (std::fabs(fan.FirstMirrorAngle) > 7 || std::fabs(fan.MirrorStep) > 7)
        Damaged(skrivel::DrawingFile::tr("a mirror angle is out of range"));
    return fan;
}

void ReadHead(TSectionReader r, std::size_t length, std::uint32_t version, TDrawingDocument& doc) {
    // A later version may add fields at the end; they are not needed to draw.
    if (length < kHeadSize) Damaged(skrivel::DrawingFile::tr("the header is too short"));
    doc.Width = InRange(r.Value<std::int32_t>(), 1, kDrawingMaxSide,
                        QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the canvas width"));
    doc.Height = InRange(r.Value<std::int32_t>(), 1, kDrawingMaxSide,
                         QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the canvas height"));
    doc.CentreX = InRange(r.Value<std::int32_t>(), 0, doc.Width,
                          QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the centre's x"));
    doc.CentreY = InRange(r.Value<std::int32_t>(), 0, doc.Height,
                          QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the centre's y"));
    TDrawSettings& s = doc.Settings;
    s.Pen.Color = Color(r.Value<std::uint32_t>(),
                        QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the pen colour"));
    s.Pen.Width = InRange(r.Value<std::int32_t>(), 1, 10,
                          QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the pen width"));
    s.Pen.FillColor = Color(r.Value<std::uint32_t>(),
                            QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the fill colour"));
    s.Rotation = ReadRotation(r);
    s.Kaleidoscope.FirstMirror =
        InRange(r.Value<std::int32_t>(), 0, 360,
                QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the first mirror"));
    s.Kaleidoscope.MirrorAngle =
        InRange(r.Value<std::int32_t>(), 0, 180,
                QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the angle between mirrors"));
    s.Kaleidoscope.Active = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the kaleidoscope"));
    s.Guides.ShowMirrors = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "show mirrors"));
    doc.Fan = ReadFan(r);
    // The switches, from version 2; a file of version 1 may hold anything after the fields.
    if (version >= 2 && length >= kHeadSize2) {
        s.Keep.AsDrawn = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "keep as drawn"));
        s.Keep.MirrorFills = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "mirror fills"));
    }
}

TSymmetry ReadSymmetry(TSectionReader& r) {
    TSymmetry s;
    s.Rotation = ReadRotation(r);
    s.Fan = ReadFan(r);
    s.Kaleidoscope = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the kaleidoscope"));
    return s;
}

// A count of records of `size` bytes that must fill the rest of the section exactly.
std::uint32_t RecordCount(TSectionReader& r, std::size_t size) {
    const std::uint32_t count = r.Value<std::uint32_t>();
    if (count > r.Left() / size) CutShort();
    if (std::uint64_t(count) * size != r.Left())
        Damaged(skrivel::DrawingFile::tr("a section has bytes left over"));
    return count;
}

void ReadSymmetries(TSectionReader r, TDrawingDocument& doc) {
    const std::uint32_t count = RecordCount(r, kSymmetrySize);
    if (count != doc.Strokes.size())
        Damaged(skrivel::DrawingFile::tr("the strokes' settings do not match the strokes"));
    for (TStrokeRecord& stroke : doc.Strokes)
        stroke.Symmetry = ReadSymmetry(r);
}

void ReadFills(TSectionReader r, TDrawingDocument& doc) {
    const std::uint32_t count = RecordCount(r, kFillSize);
    doc.Fills.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        TFillRecord& fill = doc.Fills.emplace_back();
        fill.Click.X =
            Finite(r.Value<double>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "a fill's place"));
        fill.Click.Y =
            Finite(r.Value<double>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "a fill's place"));
        // Far beyond any canvas a point may lie, but within what a pixel can be.
        if (std::fabs(fill.Click.X) > 2147483647.0 || std::fabs(fill.Click.Y) > 2147483647.0)
            Damaged(skrivel::DrawingFile::tr("a fill's place is out of range"));
        fill.Color = Color(r.Value<std::uint32_t>(),
                           QT_TRANSLATE_NOOP("skrivel::DrawingFile", "a fill's colour"));
        const std::uint32_t before = r.Value<std::uint32_t>();
        if (before > doc.Strokes.size() || (i > 0 && before < doc.Fills[i - 1].StrokesBefore))
            Damaged(skrivel::DrawingFile::tr("a fill is out of its place among the strokes"));
        fill.StrokesBefore = before;
        fill.Mirrored = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "a fill's mirroring"));
        fill.Symmetry = ReadSymmetry(r);
    }
}

TOffset ReadCentre(TSectionReader& r) {
    TOffset c;
    c.X = Finite(r.Value<double>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "a symmetry centre"));
    c.Y = Finite(r.Value<double>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "a symmetry centre"));
    if (std::fabs(c.X) > kMaxCentreOffset || std::fabs(c.Y) > kMaxCentreOffset)
        Damaged(skrivel::DrawingFile::tr("a symmetry centre is out of range"));
    return c;
}

// The centres after the strokes' own settings and the fills are in: none for the strokes when
// they have no settings of their own, one for each fill.
void ReadCentres(TSectionReader r, TDrawingDocument& doc) {
    const auto mismatch = [] {
        Damaged(skrivel::DrawingFile::tr("the symmetry centres do not match the strokes"));
    };
    doc.SymmetryCentre = ReadCentre(r);
    const std::uint32_t strokes = r.Value<std::uint32_t>();
    if (strokes > r.Left() / sizeof(TOffset)) CutShort();
    if (strokes != 0 &&
        (strokes != doc.Strokes.size() || !doc.Strokes.front().Symmetry.has_value()))
        mismatch();
    for (std::uint32_t i = 0; i < strokes; ++i)
        doc.Strokes[i].Symmetry->Centre = ReadCentre(r);
    const std::uint32_t fills = r.Value<std::uint32_t>();
    if (fills > r.Left() / sizeof(TOffset)) CutShort();
    if (fills != doc.Fills.size()) mismatch();
    for (TFillRecord& fill : doc.Fills)
        fill.Symmetry.Centre = ReadCentre(r);
    if (r.Left() != 0) Damaged(skrivel::DrawingFile::tr("a section has bytes left over"));
}

std::uint64_t AddZigZag(std::uint64_t before, std::uint64_t z) {
    return before + (std::uint64_t(z >> 1) ^ (~(z & 1) + 1));
}

// The times of the strokes and fills. They are not needed to draw: a section that does not fit
// the drawing is left out whole, and the drawing opens as if it kept no times.
bool ReadTimesInto(TSectionReader r, TDrawingDocument& doc) {
    if (r.Left() < 8) return false;
    const std::uint32_t strokes = r.Value<std::uint32_t>();
    const std::uint32_t fills = r.Value<std::uint32_t>();
    if (strokes != doc.Strokes.size() || fills != doc.Fills.size()) return false;
    std::uint64_t start = 0;
    for (TStrokeRecord& stroke : doc.Strokes) {
        start = AddZigZag(start, r.Varint());
        const std::uint64_t bytes = r.Varint();
        if (bytes > r.Left()) return false;
        if (!stroke.Times.SetSteps(start, {r.Here(), std::size_t(bytes)}, stroke.Points.size()))
            return false;
        r.Skip(std::size_t(bytes));
    }
    std::uint64_t moment = 0;
    for (TFillRecord& fill : doc.Fills) {
        moment = AddZigZag(moment, r.Varint());
        fill.Ms = moment;
    }
    return r.Left() == 0;
}

void ReadTimes(TSectionReader r, TDrawingDocument& doc) {
    bool read = false;
    try {
        read = ReadTimesInto(r, doc);
    } catch (const EDrawingFileError&) {
        read = false;
    }
    if (read) return;
    for (TStrokeRecord& stroke : doc.Strokes)
        stroke.Times.clear();
    for (TFillRecord& fill : doc.Fills)
        fill.Ms = 0;
}

TPatternSettings ReadPattern(TSectionReader& r) {
    TPatternSettings p;
    p.Active = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the pattern"));
    p.Group =
        std::uint8_t(InRange(r.Value<std::uint8_t>(), 0, kPatternGroupCount - 1,
                             QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the pattern's group")));
    p.Angle =
        std::uint8_t(InRange(r.Value<std::uint8_t>(), 15, 165,
                             QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the pattern's angle")));
    p.CellSize =
        std::uint16_t(InRange(r.Value<std::uint16_t>(), kMinPatternCell, kMaxPatternCell,
                              QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the pattern's cell")));
    p.SecondLength =
        std::uint16_t(InRange(r.Value<std::uint16_t>(), kMinPatternCell, kMaxPatternCell,
                              QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the pattern's cell")));
    return p;
}

// The header's pattern, then one for each stroke and one for each fill, which must be there.
void ReadPatterns(TSectionReader r, TDrawingDocument& doc) {
    if (r.Left() < kPatternSize) CutShort();
    doc.Settings.Pattern = ReadPattern(r);
    r.Need(4);
    const std::uint32_t strokes = r.Value<std::uint32_t>();
    if (strokes > r.Left() / kPatternSize) CutShort();
    if (strokes != doc.Strokes.size())
        Damaged(skrivel::DrawingFile::tr("the strokes' settings do not match the strokes"));
    for (TStrokeRecord& stroke : doc.Strokes) {
        const TPatternSettings pattern = ReadPattern(r);
        if (!stroke.Symmetry) stroke.Symmetry = doc.OwnSymmetry();
        stroke.Symmetry->Pattern = pattern;
    }
    const std::uint32_t fills = RecordCount(r, kPatternSize);
    if (fills != doc.Fills.size())
        Damaged(skrivel::DrawingFile::tr("the fills' patterns do not match the fills"));
    for (TFillRecord& fill : doc.Fills)
        fill.Symmetry.Pattern = ReadPattern(r);
}

// Smaller drawings are not worth a mapping of their own.
constexpr std::uint64_t kArenaFrom = std::uint64_t(4) << 20;

// A stroke's header read into it, checked against the bytes it claims; its points wait.
struct TPendingStroke {
    std::uint8_t Encoding;
    std::uint32_t Points;
    TSectionReader Bytes;
};

TPendingStroke ReadStrokeHeader(TSectionReader& r, TStrokeRecord& stroke) {
    stroke.Color = Color(r.Value<std::uint32_t>(),
                         QT_TRANSLATE_NOOP("skrivel::DrawingFile", "a stroke's colour"));
    stroke.PenWidth = InRange(r.Value<std::int32_t>(), 1, kMaxPenWidth,
                              QT_TRANSLATE_NOOP("skrivel::DrawingFile", "a stroke's width"));
    const std::uint32_t points = r.Value<std::uint32_t>();
    if (points == 0) Damaged(skrivel::DrawingFile::tr("a stroke has no points"));
    const std::uint8_t encoding = r.U8();
    const std::uint64_t bytes = r.Value<std::uint64_t>();
    if (encoding != kWholeDeltas && encoding != kRawDoubles && encoding != kXorDoubles)
        Damaged(skrivel::DrawingFile::tr("a stroke's points are stored in an unknown way"));
    if (bytes > r.Left()) CutShort();
    // The fewest bytes a point takes in each encoding bounds the count.
    const std::uint64_t least = encoding == kWholeDeltas  ? 2
                                : encoding == kRawDoubles ? sizeof(TOffset)
                                                          : 1;
    if (points > bytes / least)
        Damaged(skrivel::DrawingFile::tr("a stroke has more points than bytes for them"));
    const TPendingStroke pending{encoding, points, TSectionReader(r.Here(), std::size_t(bytes))};
    r.Skip(std::size_t(bytes));
    return pending;
}

// A large drawing's points are cut from one arena, each stroke's room taken here in order, so
// that the threads fill huge pages and the drawing goes back to the system at once. The counts
// were bounded by the file's bytes.
void ReserveArena(const std::vector<TPendingStroke>& pending, TDrawingDocument& doc) {
    std::uint64_t total = 0;
    for (const TPendingStroke& p : pending)
        total += p.Points;
    if (total * sizeof(TOffset) < kArenaFrom) return;
    const TArenaAllocator<TOffset> arena(TMappedArena::Make(std::size_t(total) * sizeof(TOffset)));
    for (std::size_t i = 0; i < pending.size(); ++i) {
        TPointList points(arena);
        points.reserve(pending[i].Points);
        doc.Strokes[i].Points = std::move(points);
    }
}

// The points of every stroke, on threads of their own. The first stroke's fault is the one
// reported, whatever the order the threads finish in.
void DecodeStrokes(const std::vector<TPendingStroke>& pending, TDrawingDocument& doc) {
    std::vector<std::exception_ptr> faults(pending.size());
    TWorkerPool::Shared().Run(pending.size(), [&](std::size_t i) {
        try {
            DecodePoints(pending[i].Bytes, pending[i].Encoding, pending[i].Points,
                         doc.Strokes[i].Points);
        } catch (...) {
            faults[i] = std::current_exception();
        }
    });
    for (const std::exception_ptr& fault : faults)
        if (fault) std::rethrow_exception(fault);
}

void ReadStrokes(TSectionReader r, TDrawingDocument& doc) {
    const std::uint32_t count = r.Value<std::uint32_t>();
    // Every stroke takes at least its header and one point's bytes.
    if (count > r.Left() / (kStrokeHeaderSize + 1)) CutShort();
    // The headers first, then the points.
    std::vector<TPendingStroke> pending;
    pending.reserve(count);
    doc.Strokes.resize(count);
    for (TStrokeRecord& stroke : doc.Strokes)
        pending.push_back(ReadStrokeHeader(r, stroke));
    if (r.Left() != 0) Damaged(skrivel::DrawingFile::tr("the strokes section has bytes left over"));
    ReserveArena(pending, doc);
    DecodeStrokes(pending, doc);
}

// The CRC-32 continued over the bytes, pieces of them summed on the pool's threads.
uLong ParallelCrc(uLong crc, const uchar* p, std::size_t n) {
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    if (n <= 2 * kPiece) return Crc32(crc, p, n);
    const std::size_t pieces = (n + kPiece - 1) / kPiece;
    std::vector<uLong> sums(pieces);
    TWorkerPool::Shared().Run(pieces, [&](std::size_t i) {
        const std::size_t at = i * kPiece;
        sums[i] = Crc32(crc32(0, nullptr, 0), p + at, std::min(kPiece, n - at));
    });
    for (std::size_t i = 0; i < pieces; ++i)
        crc = crc32_combine(crc, sums[i], z_off_t(std::min(kPiece, n - i * kPiece)));
    return crc;
}

// The bytes checked to begin as a drawing file of a version this reader knows, read on from
// behind the version.
TSectionReader AfterVersion(QByteArrayView bytes) {
    if (bytes.isEmpty()) FailReading(skrivel::DrawingFile::tr("the file is empty"));
    if (!LooksLikeDrawing(bytes)) {
        if (bytes.size() < kDrawingMagicSize &&
            std::memcmp(bytes.data(), kDrawingMagic, std::size_t(bytes.size())) == 0)
            CutShort();
        FailReading(skrivel::DrawingFile::tr("it is not a drawing file"));
    }
    TSectionReader r(reinterpret_cast<const uchar*>(bytes.data()), std::size_t(bytes.size()));
    r.Skip(kDrawingMagicSize);
    const std::uint32_t version = r.Value<std::uint32_t>();
    if (version == 0) Damaged(skrivel::DrawingFile::tr("version 0"));
    if (version > kDrawingVersion)
        FailReading(skrivel::DrawingFile::tr(
                        "it was made by a newer version of the program (file version %1)")
                        .arg(version));
    return r;
}

struct TSection {
    const uchar* Tag;
    std::size_t Length;
    TSectionReader Payload;
    // The tag as text, for the messages.
    QString Name;
    // A section that may be left out failed its checksum: it is left out.
    bool Failed = false;
};

// The next section, whole, with a name of printable letters and, when sums are checked, the
// right CRC-32.
TSection NextSection(TSectionReader& r, bool checkSums) {
    r.Need(kSectionHeaderSize);
    const uchar* tag = r.Here();
    r.Skip(4);
    const std::uint64_t length = r.Value<std::uint64_t>();
    if (length > r.Left() || r.Left() - length < 4) CutShort();
    const uchar* payload = r.Here();
    r.Skip(std::size_t(length));
    const std::uint32_t stored = r.Value<std::uint32_t>();
    for (int i = 0; i < 4; ++i)
        if (tag[i] < 0x20 || tag[i] > 0x7E)
            Damaged(skrivel::DrawingFile::tr("a section has no name"));
    const QString name = QString::fromLatin1(reinterpret_cast<const char*>(tag), 4).trimmed();
    if (checkSums) {
        const uLong crc = ParallelCrc(crc32(0, tag, 4), payload, std::size_t(length));
        if (std::uint32_t(crc) != stored) {
            // The times are not needed to draw: a damaged time section loses only them.
            if (TagIs(tag, kTimes))
                return {tag, std::size_t(length), TSectionReader(payload, 0), name, true};
            Damaged(skrivel::DrawingFile::tr("the %1 section fails its checksum").arg(name));
        }
    }
    return {tag, std::size_t(length), TSectionReader(payload, std::size_t(length)), name};
}

} // namespace

bool LooksLikeDrawing(QByteArrayView bytes) {
    return bytes.size() >= kDrawingMagicSize &&
           std::memcmp(bytes.data(), kDrawingMagic, kDrawingMagicSize) == 0;
}

TDrawingDocument DecodeDrawing(QByteArrayView bytes, bool checkSums, bool withPicture) {
    TSectionReader r = AfterVersion(bytes);
    std::uint32_t version;
    std::memcpy(&version, bytes.data() + kDrawingMagicSize, sizeof version);
    TDrawingDocument doc;
    bool haveHead = false, haveStrokes = false, havePicture = false;
    bool haveSymmetries = false, haveFills = false, haveCentres = false, havePatterns = false;
    // Times: none yet, read; or left out (twice, or damaged).
    int times = 0;
    TSectionReader symmetries(nullptr, 0), fills(nullptr, 0), centres(nullptr, 0);
    TSectionReader patterns(nullptr, 0), timeSection(nullptr, 0);
    for (;;) {
        const TSection section = NextSection(r, checkSums);
        const uchar* tag = section.Tag;
        if (TagIs(tag, kEnd)) {
            if (section.Length != 0)
                Damaged(skrivel::DrawingFile::tr("the end marker has contents"));
            break;
        }
        if (!haveHead && !TagIs(tag, kHead))
            Damaged(skrivel::DrawingFile::tr("the header is missing"));
        if (TagIs(tag, kHead)) {
            if (haveHead) Damaged(skrivel::DrawingFile::tr("it has two headers"));
            ReadHead(section.Payload, section.Length, version, doc);
            haveHead = true;
        } else if (TagIs(tag, kStrokes)) {
            if (haveStrokes) Damaged(skrivel::DrawingFile::tr("it has two stroke sections"));
            if (havePicture)
                Damaged(skrivel::DrawingFile::tr("the picture comes before the strokes"));
            if (haveSymmetries || haveFills)
                Damaged(skrivel::DrawingFile::tr("the strokes' settings are out of place"));
            ReadStrokes(section.Payload, doc);
            haveStrokes = true;
        } else if (TagIs(tag, kSymmetries)) {
            // Read once the strokes are known to be there.
            if (haveSymmetries || haveFills || havePicture || haveCentres)
                Damaged(skrivel::DrawingFile::tr("the strokes' settings are out of place"));
            symmetries = section.Payload;
            haveSymmetries = true;
        } else if (TagIs(tag, kFills)) {
            if (haveFills || havePicture || haveCentres)
                Damaged(skrivel::DrawingFile::tr("the fills are out of place"));
            fills = section.Payload;
            haveFills = true;
        } else if (TagIs(tag, kPatterns)) {
            // After the strokes' settings and the fills, which it adds to.
            if (havePatterns || havePicture || haveCentres || !haveSymmetries || !haveFills)
                Damaged(skrivel::DrawingFile::tr("the patterns are out of place"));
            patterns = section.Payload;
            havePatterns = true;
        } else if (TagIs(tag, kCentres)) {
            // Read once the strokes and fills are known.
            if (haveCentres || havePicture || !haveStrokes)
                Damaged(skrivel::DrawingFile::tr("the symmetry centres are out of place"));
            centres = section.Payload;
            haveCentres = true;
        } else if (TagIs(tag, kPicture)) {
            if (havePicture) Damaged(skrivel::DrawingFile::tr("it has two pictures"));
            if (withPicture) ReadPicture(section.Payload, doc);
            havePicture = true;
        } else if (TagIs(tag, kTimes)) {
            // Read once the strokes and fills are known.
            times = times == 0 && !section.Failed ? 1 : 2;
            timeSection = section.Payload;
        } else if (tag[0] < 'a' || tag[0] > 'z') {
            FailReading(
                skrivel::DrawingFile::tr("it needs a newer version of the program (section %1)")
                    .arg(section.Name));
        }
    }
    if (r.Left() != 0) Damaged(skrivel::DrawingFile::tr("there are bytes after its end"));
    if (!haveStrokes) Damaged(skrivel::DrawingFile::tr("the strokes are missing"));
    if (haveSymmetries) ReadSymmetries(symmetries, doc);
    if (haveFills) ReadFills(fills, doc);
    if (havePatterns) ReadPatterns(patterns, doc);
    if (haveCentres) ReadCentres(centres, doc);
    if (times == 1) ReadTimes(timeSection, doc);
    // Without the section every stroke was drawn under the header's symmetry (no value).
    return doc;
}

TDrawingDocument LoadDrawingFromFile(const QString& fileName, bool withPicture) {
    const auto fail = [&](const QString& reason) -> TDrawingDocument {
        throw EDrawingFileError(
            skrivel::DrawingFile::tr("Cannot open drawing %1: %2").arg(fileName, reason));
    };
    // Not blocking, so that a pipe with no writer cannot hold the program at the open.
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fail(qt_error_string(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(qt_error_string(error));
    }
    // A device or a pipe could give bytes without end.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(skrivel::DrawingFile::tr("not a regular file"));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    // Never more than the size it had when it was opened, however it grows meanwhile.
    const qint64 size = st.st_size;
    try {
        // Mapped, a large file is read once, straight from the page cache.
        if (size > 0) {
            if (const uchar* data = file.map(0, size))
                return DecodeDrawing(QByteArrayView(reinterpret_cast<const char*>(data), size),
                                     true, withPicture);
        }
        const QByteArray bytes = file.read(size);
        if (file.error() != QFileDevice::NoError) return fail(file.errorString());
        return DecodeDrawing(bytes, true, withPicture);
    } catch (const EDrawingFileError& e) {
        return fail(e.Message());
    } catch (const std::bad_alloc&) {
        return fail(skrivel::DrawingFile::tr("not enough memory to read it"));
    }
}

} // namespace skrivel
