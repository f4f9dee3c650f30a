// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/DrawingFile.h"

#include "base/TWorkerPool.h"
#include "output/TSafeReplace.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <limits>

namespace skrivel {

namespace {

static_assert(std::endian::native == std::endian::little, "the file is written as memory holds it");

// The reader's texts, for users after "Cannot open drawing %1: ". Without an application object
// translate() gives the English back, so the reader still works on its own.
QString Tr(const char* text) {
    return QCoreApplication::translate("skrivel::DrawingFile", text);
}

[[noreturn]] void Fail(const QString& reason) {
    throw EDrawingFileError(reason);
}
[[noreturn]] void Damaged(const QString& what) {
    Fail(QCoreApplication::translate("skrivel::DrawingFile", "the file is damaged (%1)").arg(what));
}
[[noreturn]] void CutShort() {
    Fail(QCoreApplication::translate("skrivel::DrawingFile", "the file is cut short"));
}

// Section tags. A tag whose first letter is lower case may be skipped by a reader that does not
// know it; any other unknown tag needs a newer reader.
constexpr char kHead[4] = {'H', 'E', 'A', 'D'};
constexpr char kStrokes[4] = {'S', 'T', 'R', 'K'};
constexpr char kPicture[4] = {'P', 'I', 'C', 'T'};
constexpr char kEnd[4] = {'E', 'N', 'D', ' '};

constexpr std::size_t kHeadSize = 67;
// Colour, width, point count, encoding, the points' byte count.
constexpr std::size_t kStrokeHeaderSize = 21;
// The point encodings of a stroke.
constexpr std::uint8_t kWholeDeltas = 0; // whole-pixel offsets: zigzag varint steps
constexpr std::uint8_t kRawDoubles = 1;  // any offsets: two doubles a point
// Any offsets: each double's bits XORed with the previous point's, so that the sign, exponent
// and top of the mantissa, which neighbours share, drop out; a byte with the lengths of the
// two, then their low bytes.
constexpr std::uint8_t kXorDoubles = 2;
constexpr std::int32_t kMaxPenWidth = 100;
constexpr std::int32_t kMaxMirrors = 360;

// ---- writing ----

// Bytes gathered into pieces of about a megabyte and handed to the device; a section's length
// is filled in when it ends.
class TWriter {
public:
    explicit TWriter(QIODevice& device) : device_(device) { buffer_.reserve(kPiece + 64); }

    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const char*>(data);
        while (n > 0) {
            const std::size_t take = std::min(n, kPiece);
            buffer_.insert(buffer_.end(), p, p + take);
            if (buffer_.size() >= kPiece) Flush();
            p += take;
            n -= take;
        }
    }
    template <typename T> void Value(T v) { Bytes(&v, sizeof v); }
    void U8(std::uint8_t v) { buffer_.push_back(char(v)); }
    void Varint(std::uint64_t v) {
        while (v >= 0x80) {
            buffer_.push_back(char(v | 0x80));
            v >>= 7;
        }
        buffer_.push_back(char(v));
    }
    void MaybeFlush() {
        if (buffer_.size() >= kPiece) Flush();
    }
    // Bytes of a section whose CRC-32 is known already, written as they are.
    void Summed(const char* data, std::size_t n, uLong crc) {
        Flush();
        crc_ = crc32_combine(crc_, crc, z_off_t(n));
        sectionBytes_ += n;
        while (n > 0) {
            const std::size_t take = std::min<std::size_t>(n, std::size_t(1) << 30);
            if (device_.write(data, qint64(take)) != qint64(take)) WriteError();
            data += take;
            n -= take;
        }
    }

    void BeginSection(const char (&tag)[4]) {
        Flush();
        sectionStart_ = device_.pos();
        crc_ = crc32(0, nullptr, 0);
        inSection_ = true;
        sectionBytes_ = 0;
        Bytes(tag, 4);
        Value<std::uint64_t>(0);
    }
    void EndSection() {
        Flush();
        inSection_ = false;
        const std::uint64_t length = sectionBytes_ - 12;
        const std::uint32_t crc = std::uint32_t(crc_);
        Value(crc);
        Flush();
        const qint64 end = device_.pos();
        if (!device_.seek(sectionStart_ + 4)) WriteError();
        Value(length);
        Flush();
        if (!device_.seek(end)) WriteError();
    }

    void Flush() {
        if (buffer_.empty()) return;
        if (inSection_) {
            // The tag and the payload are summed; the length, still zero, is not.
            std::size_t skip = 0;
            const auto* p = reinterpret_cast<const Bytef*>(buffer_.data());
            std::size_t n = buffer_.size();
            if (sectionBytes_ < 12) {
                // The tag sits in the first piece with the length.
                crc_ = crc32(crc_, p, 4);
                skip = 12;
            }
            crc_ = crc32_z(crc_, p + skip, n - skip);
            sectionBytes_ += n;
        }
        if (device_.write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size()))
            WriteError();
        buffer_.clear();
    }

private:
    [[noreturn]] static void WriteError() { throw EWriteError(QCoreApplication::translate("skrivel::Errors", "Stream write error")); }

    static constexpr std::size_t kPiece = 1 << 20;
    QIODevice& device_;
    std::vector<char> buffer_;
    qint64 sectionStart_ = 0;
    std::uint64_t sectionBytes_ = 0;
    uLong crc_ = 0;
    bool inSection_ = false;
};

std::uint64_t ZigZag(std::int64_t v) {
    return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63);
}
std::int64_t UnZigZag(std::uint64_t v) {
    return std::int64_t(v >> 1) ^ -std::int64_t(v & 1);
}

// A whole-pixel offset that an int32 gives back bit for bit (so not -0.0).
bool Whole(double v, std::int32_t& out) {
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
    out = std::int32_t(v);
    return std::bit_cast<std::uint64_t>(double(out)) == std::bit_cast<std::uint64_t>(v);
}

bool AllWhole(const std::vector<TOffset>& points) {
    std::int32_t unused;
    for (const TOffset& p : points)
        if (!Whole(p.X, unused) || !Whole(p.Y, unused)) return false;
    return true;
}

void WriteHead(TWriter& w, const TDrawingDocument& doc) {
    w.BeginSection(kHead);
    const TDrawSettings& s = doc.Settings;
    w.Value<std::int32_t>(doc.Width);
    w.Value<std::int32_t>(doc.Height);
    w.Value<std::int32_t>(doc.CentreX);
    w.Value<std::int32_t>(doc.CentreY);
    w.Value<std::uint32_t>(s.Pen.Color);
    w.Value<std::int32_t>(s.Pen.Width);
    w.Value<std::uint32_t>(s.Pen.FillColor);
    w.Value<std::int32_t>(s.Rotation.Degrees);
    w.Value<std::int32_t>(s.Rotation.Times);
    w.U8(s.Rotation.Active);
    w.Value<std::int32_t>(s.Kaleidoscope.FirstMirror);
    w.Value<std::int32_t>(s.Kaleidoscope.MirrorAngle);
    w.U8(s.Kaleidoscope.Active);
    w.U8(s.Guides.ShowMirrors);
    w.Value<double>(doc.Fan.FirstMirrorAngle);
    w.Value<double>(doc.Fan.MirrorStep);
    w.Value<std::int32_t>(doc.Fan.MirrorCount);
    w.EndSection();
}

// One stroke's points as the file stores them, with their checksum.
struct TEncodedPoints {
    std::unique_ptr<char[]> Data;
    std::size_t Size = 0;
    uLong Crc = 0;
    std::uint8_t Encoding = kWholeDeltas;
};

char* PutVarint(char* p, std::uint64_t v) {
    while (v >= 0x80) {
        *p++ = char(v | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

TEncodedPoints EncodePoints(const std::vector<TOffset>& points) {
    TEncodedPoints e;
    if (AllWhole(points)) {
        // Two varints of at most 5 bytes each: steps between int32 values fit in 33 bits.
        e.Data.reset(new char[points.size() * 10 + 1]);
        char* p = e.Data.get();
        std::int64_t px = 0, py = 0;
        for (const TOffset& pt : points) {
            const std::int64_t x = std::int32_t(pt.X), y = std::int32_t(pt.Y);
            p = PutVarint(p, ZigZag(x - px));
            p = PutVarint(p, ZigZag(y - py));
            px = x;
            py = y;
        }
        e.Size = std::size_t(p - e.Data.get());
    } else {
        e.Encoding = kXorDoubles;
        e.Data.reset(new char[points.size() * 17 + 8]);
        char* p = e.Data.get();
        std::uint64_t px = 0, py = 0;
        for (const TOffset& pt : points) {
            const std::uint64_t x = std::bit_cast<std::uint64_t>(pt.X);
            const std::uint64_t y = std::bit_cast<std::uint64_t>(pt.Y);
            const std::uint64_t dx = x ^ px, dy = y ^ py;
            const int nx = (64 - std::countl_zero(dx) + 7) / 8;
            const int ny = (64 - std::countl_zero(dy) + 7) / 8;
            // Whole words, of which the bytes beyond the lengths are written over next.
            *p = char(nx << 4 | ny);
            std::memcpy(p + 1, &dx, 8);
            std::memcpy(p + 1 + nx, &dy, 8);
            p += 1 + nx + ny;
            px = x;
            py = y;
        }
        e.Size = std::size_t(p - e.Data.get());
    }
    e.Crc = crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(e.Data.get()), e.Size);
    return e;
}

void WriteStrokes(TWriter& w, const TDrawingDocument& doc) {
    w.BeginSection(kStrokes);
    w.Value<std::uint32_t>(std::uint32_t(doc.Strokes.size()));
    // Each stroke is encoded and summed on a thread of its own; the disk sets the pace.
    std::vector<TEncodedPoints> encoded(doc.Strokes.size());
    TWorkerPool::Shared().Run(encoded.size(),
                              [&](std::size_t i) { encoded[i] = EncodePoints(doc.Strokes[i].Points); });
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const TStrokeRecord& stroke = doc.Strokes[i];
        w.Value<std::uint32_t>(stroke.Color);
        w.Value<std::int32_t>(stroke.PenWidth);
        w.Value<std::uint32_t>(std::uint32_t(stroke.Points.size()));
        w.U8(encoded[i].Encoding);
        w.Value<std::uint64_t>(encoded[i].Size);
        w.Summed(encoded[i].Data.get(), encoded[i].Size, encoded[i].Crc);
        encoded[i] = {};
    }
    w.EndSection();
}

// The picture as runs of one colour along each row: a varint count, then blue, green, red.
// Drawings are mostly flat colour, so this is small, and far faster than a general compressor.
void WritePicture(TWriter& w, const QImage& picture) {
    w.BeginSection(kPicture);
    const QImage image = picture.format() == QImage::Format_RGB32 ||
                                 picture.format() == QImage::Format_ARGB32
                             ? picture
                             : picture.convertToFormat(QImage::Format_RGB32);
    w.Value<std::uint32_t>(std::uint32_t(image.width()));
    w.Value<std::uint32_t>(std::uint32_t(image.height()));
    w.U8(0);
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width;) {
            const QRgb c = row[x] & 0xFFFFFF;
            int e = x + 1;
            while (e < width && (row[e] & 0xFFFFFF) == c)
                ++e;
            w.Varint(std::uint64_t(e - x));
            const char bgr[3] = {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF)};
            w.Bytes(bgr, 3);
            x = e;
        }
    }
    w.EndSection();
}

// ---- reading ----

class TReader {
public:
    TReader(const uchar* p, std::size_t n) : p_(p), end_(p + n) {}

    std::size_t Left() const { return std::size_t(end_ - p_); }
    const uchar* Here() const { return p_; }
    void Need(std::size_t n) const {
        if (Left() < n) CutShort();
    }
    template <typename T> T Value() {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return v;
    }
    std::uint8_t U8() { return Value<std::uint8_t>(); }
    bool Bool(const char* what) {
        const std::uint8_t v = U8();
        if (v > 1) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "%1 is neither yes nor no").arg(Tr(what)));
        return v == 1;
    }
    std::uint64_t Varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ == end_) CutShort();
            const uchar b = *p_++;
            v |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a number runs on too long"));
    }
    void Skip(std::size_t n) {
        Need(n);
        p_ += n;
    }

private:
    const uchar* p_;
    const uchar* end_;
};

std::int32_t InRange(std::int32_t v, std::int32_t lo, std::int32_t hi, const char* what) {
    if (v < lo || v > hi) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "%1 %2 is out of range").arg(Tr(what)).arg(v));
    return v;
}

TColor Color(std::uint32_t v, const char* what) {
    if (v > 0xFFFFFF) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "%1 is not a colour").arg(Tr(what)));
    return v;
}

double Finite(double v, const char* what) {
    if (!std::isfinite(v)) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "%1 is not a finite number").arg(Tr(what)));
    return v;
}

void ReadHead(TReader r, std::size_t length, TDrawingDocument& doc) {
    // A later version may add fields at the end; they are not needed to draw.
    if (length < kHeadSize) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the header is too short"));
    doc.Width = InRange(r.Value<std::int32_t>(), 1, kDrawingMaxSide, QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the canvas width"));
    doc.Height = InRange(r.Value<std::int32_t>(), 1, kDrawingMaxSide, QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the canvas height"));
    doc.CentreX = InRange(r.Value<std::int32_t>(), 0, doc.Width, QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the centre's x"));
    doc.CentreY = InRange(r.Value<std::int32_t>(), 0, doc.Height, QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the centre's y"));
    TDrawSettings& s = doc.Settings;
    s.Pen.Color = Color(r.Value<std::uint32_t>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the pen colour"));
    s.Pen.Width = InRange(r.Value<std::int32_t>(), 1, 10, QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the pen width"));
    s.Pen.FillColor = Color(r.Value<std::uint32_t>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the fill colour"));
    s.Rotation.Degrees = InRange(r.Value<std::int32_t>(), 0, 360, QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the rotation angle"));
    s.Rotation.Times = InRange(r.Value<std::int32_t>(), 0, 100, QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the rotation count"));
    s.Rotation.Active = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "rotation"));
    s.Kaleidoscope.FirstMirror = InRange(r.Value<std::int32_t>(), 0, 360, QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the first mirror"));
    s.Kaleidoscope.MirrorAngle =
        InRange(r.Value<std::int32_t>(), 0, 180, QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the angle between mirrors"));
    s.Kaleidoscope.Active = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the kaleidoscope"));
    s.Guides.ShowMirrors = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "show mirrors"));
    doc.Fan.FirstMirrorAngle = Finite(r.Value<double>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the first mirror's angle"));
    doc.Fan.MirrorStep = Finite(r.Value<double>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the mirror step"));
    doc.Fan.MirrorCount = InRange(r.Value<std::int32_t>(), 0, kMaxMirrors, QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the mirror count"));
    // Angles in radians of at most a turn, as the fan is derived.
    if (std::fabs(doc.Fan.FirstMirrorAngle) > 7 || std::fabs(doc.Fan.MirrorStep) > 7)
        Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a mirror angle is out of range"));
}

// Decodes one stroke's points from exactly their bytes.
void DecodePoints(TReader r, std::uint8_t encoding, std::uint32_t points, std::vector<TOffset>& out) {
    out.resize(points);
    if (encoding == kWholeDeltas) {
        std::int64_t x = 0, y = 0;
        // Each point lies within 32 bits, so a step beyond 33 bits lands out of range; it is
        // refused before the sum could overflow.
        const auto step = [](std::int64_t& v, std::int64_t delta) {
            constexpr std::int64_t kMaxStep = std::int64_t(1) << 33;
            if (delta < -kMaxStep || delta > kMaxStep) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a point is out of range"));
            v += delta;
        };
        for (TOffset& p : out) {
            step(x, UnZigZag(r.Varint()));
            step(y, UnZigZag(r.Varint()));
            if (x < std::numeric_limits<std::int32_t>::min() ||
                x > std::numeric_limits<std::int32_t>::max() ||
                y < std::numeric_limits<std::int32_t>::min() ||
                y > std::numeric_limits<std::int32_t>::max())
                Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a point is out of range"));
            p = {double(x), double(y)};
        }
    } else if (encoding == kRawDoubles) {
        std::memcpy(out.data(), r.Here(), std::size_t(points) * sizeof(TOffset));
        r.Skip(std::size_t(points) * sizeof(TOffset));
        for (const TOffset& p : out)
            if (!std::isfinite(p.X) || !std::isfinite(p.Y))
                Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a point is not a finite number"));
    } else {
        std::uint64_t x = 0, y = 0;
        for (TOffset& p : out) {
            const std::uint8_t lengths = r.U8();
            const int nx = lengths >> 4, ny = lengths & 15;
            if (nx > 8 || ny > 8) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a point is stored in an unknown way"));
            r.Need(std::size_t(nx + ny));
            std::uint64_t dx = 0, dy = 0;
            std::memcpy(&dx, r.Here(), std::size_t(nx));
            std::memcpy(&dy, r.Here() + nx, std::size_t(ny));
            r.Skip(std::size_t(nx + ny));
            x ^= dx;
            y ^= dy;
            p = {std::bit_cast<double>(x), std::bit_cast<double>(y)};
            if (!std::isfinite(p.X) || !std::isfinite(p.Y))
                Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a point is not a finite number"));
        }
    }
    if (r.Left() != 0) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a stroke's points do not fill their bytes"));
}

void ReadStrokes(TReader r, TDrawingDocument& doc) {
    const std::uint32_t count = r.Value<std::uint32_t>();
    // Every stroke takes at least its header and one point's bytes.
    if (count > r.Left() / (kStrokeHeaderSize + 1)) CutShort();
    // The headers first, each checked against the bytes it claims; then the points of every
    // stroke are decoded on threads of their own.
    struct TPending {
        std::uint8_t Encoding;
        std::uint32_t Points;
        TReader Bytes;
    };
    std::vector<TPending> pending;
    pending.reserve(count);
    doc.Strokes.resize(count);
    for (TStrokeRecord& stroke : doc.Strokes) {
        stroke.Color = Color(r.Value<std::uint32_t>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "a stroke's colour"));
        stroke.PenWidth = InRange(r.Value<std::int32_t>(), 1, kMaxPenWidth, QT_TRANSLATE_NOOP("skrivel::DrawingFile", "a stroke's width"));
        const std::uint32_t points = r.Value<std::uint32_t>();
        if (points == 0) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a stroke has no points"));
        const std::uint8_t encoding = r.U8();
        const std::uint64_t bytes = r.Value<std::uint64_t>();
        if (encoding != kWholeDeltas && encoding != kRawDoubles && encoding != kXorDoubles)
            Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a stroke's points are stored in an unknown way"));
        if (bytes > r.Left()) CutShort();
        // The fewest bytes a point takes in each encoding bounds the count.
        const std::uint64_t least = encoding == kWholeDeltas  ? 2
                                    : encoding == kRawDoubles ? sizeof(TOffset)
                                                              : 1;
        if (points > bytes / least) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a stroke has more points than bytes for them"));
        pending.push_back({encoding, points, TReader(r.Here(), std::size_t(bytes))});
        r.Skip(std::size_t(bytes));
    }
    if (r.Left() != 0) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the strokes section has bytes left over"));

    // The first stroke's fault is the one reported, whatever the order the threads finish in.
    std::vector<std::exception_ptr> faults(count);
    TWorkerPool::Shared().Run(count, [&](std::size_t i) {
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

void ReadPicture(TReader r, TDrawingDocument& doc) {
    const std::uint32_t w = r.Value<std::uint32_t>(), h = r.Value<std::uint32_t>();
    if (std::int64_t(w) != doc.Width || std::int64_t(h) != doc.Height)
        Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the picture's size is not the canvas size"));
    if (std::int64_t(w) * h > kDrawingMaxPicturePixels) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the picture is too large"));
    if (r.U8() != 0) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the picture is stored in an unknown way"));
    // The runs are checked before the image is made, so that only a complete picture is
    // allocated for.
    const TReader start = r;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w;) {
            const std::uint64_t n = r.Varint();
            if (n == 0 || n > w - x) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a row of the picture does not add up"));
            r.Skip(3);
            x += n;
        }
    if (r.Left() != 0) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the picture section has bytes left over"));
    QImage image(int(w), int(h), QImage::Format_RGB32);
    if (image.isNull()) Fail(QCoreApplication::translate("skrivel::DrawingFile", "not enough memory for its picture"));
    r = start;
    for (std::uint32_t y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (std::uint32_t x = 0; x < w;) {
            const std::uint32_t n = std::uint32_t(r.Varint());
            const uchar* bgr = r.Here();
            r.Skip(3);
            std::fill_n(row + x, n, qRgb(bgr[2], bgr[1], bgr[0]));
            x += n;
        }
    }
    doc.Picture = std::move(image);
}

// The CRC-32 continued over the bytes, pieces of them summed on the pool's threads.
uLong ParallelCrc(uLong crc, const uchar* p, std::size_t n) {
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    if (n <= 2 * kPiece) return crc32_z(crc, p, n);
    const std::size_t pieces = (n + kPiece - 1) / kPiece;
    std::vector<uLong> sums(pieces);
    TWorkerPool::Shared().Run(pieces, [&](std::size_t i) {
        const std::size_t at = i * kPiece;
        sums[i] = crc32_z(crc32(0, nullptr, 0), p + at, std::min(kPiece, n - at));
    });
    for (std::size_t i = 0; i < pieces; ++i)
        crc = crc32_combine(crc, sums[i], z_off_t(std::min(kPiece, n - i * kPiece)));
    return crc;
}

bool TagIs(const uchar* tag, const char (&name)[4]) {
    return std::memcmp(tag, name, 4) == 0;
}

} // namespace

bool LooksLikeDrawing(QByteArrayView bytes) {
    return bytes.size() >= kDrawingMagicSize &&
           std::memcmp(bytes.data(), kDrawingMagic, kDrawingMagicSize) == 0;
}

void WriteDrawing(QIODevice& device, const TDrawingDocument& doc) {
    TWriter w(device);
    w.Bytes(kDrawingMagic, kDrawingMagicSize);
    w.Value<std::uint32_t>(kDrawingVersion);
    WriteHead(w, doc);
    WriteStrokes(w, doc);
    if (!doc.Picture.isNull() && doc.Picture.width() == doc.Width &&
        doc.Picture.height() == doc.Height &&
        std::int64_t(doc.Width) * doc.Height <= kDrawingMaxPicturePixels)
        WritePicture(w, doc.Picture);
    w.BeginSection(kEnd);
    w.EndSection();
    w.Flush();
}

QByteArray EncodeDrawing(const TDrawingDocument& doc) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteDrawing(buffer, doc);
    return bytes;
}

TDrawingDocument DecodeDrawing(QByteArrayView bytes, bool checkSums) {
    if (bytes.isEmpty()) Fail(QCoreApplication::translate("skrivel::DrawingFile", "the file is empty"));
    if (!LooksLikeDrawing(bytes)) {
        if (bytes.size() < kDrawingMagicSize &&
            std::memcmp(bytes.data(), kDrawingMagic, std::size_t(bytes.size())) == 0)
            CutShort();
        Fail(QCoreApplication::translate("skrivel::DrawingFile", "it is not a drawing file"));
    }
    TReader r(reinterpret_cast<const uchar*>(bytes.data()), std::size_t(bytes.size()));
    r.Skip(kDrawingMagicSize);
    const std::uint32_t version = r.Value<std::uint32_t>();
    if (version == 0) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "version 0"));
    if (version > kDrawingVersion)
        Fail(QCoreApplication::translate("skrivel::DrawingFile", "it was made by a newer version of the program (file version %1)").arg(version));

    TDrawingDocument doc;
    bool haveHead = false, haveStrokes = false, havePicture = false;
    for (;;) {
        r.Need(12);
        const uchar* tag = r.Here();
        r.Skip(4);
        const std::uint64_t length = r.Value<std::uint64_t>();
        if (length > r.Left() || r.Left() - length < 4) CutShort();
        const uchar* payload = r.Here();
        r.Skip(std::size_t(length));
        const std::uint32_t stored = r.Value<std::uint32_t>();
        for (int i = 0; i < 4; ++i)
            if (tag[i] < 0x20 || tag[i] > 0x7E) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a section has no name"));
        const QString name = QString::fromLatin1(reinterpret_cast<const char*>(tag), 4).trimmed();
        if (checkSums) {
            const uLong crc = ParallelCrc(crc32(0, tag, 4), payload, std::size_t(length));
            if (std::uint32_t(crc) != stored)
                Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the %1 section fails its checksum").arg(name));
        }
        const TReader section(payload, std::size_t(length));
        if (TagIs(tag, kEnd)) {
            if (length != 0) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the end marker has contents"));
            break;
        }
        if (!haveHead && !TagIs(tag, kHead)) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the header is missing"));
        if (TagIs(tag, kHead)) {
            if (haveHead) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "it has two headers"));
            ReadHead(section, std::size_t(length), doc);
            haveHead = true;
        } else if (TagIs(tag, kStrokes)) {
            if (haveStrokes) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "it has two stroke sections"));
            ReadStrokes(section, doc);
            haveStrokes = true;
        } else if (TagIs(tag, kPicture)) {
            if (havePicture) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "it has two pictures"));
            ReadPicture(section, doc);
            havePicture = true;
        } else if (tag[0] < 'a' || tag[0] > 'z') {
            Fail(QCoreApplication::translate("skrivel::DrawingFile", "it needs a newer version of the program (section %1)").arg(name));
        }
    }
    if (r.Left() != 0) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "there are bytes after its end"));
    if (!haveStrokes) Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the strokes are missing"));
    return doc;
}

void SaveDrawingToFile(const QString& fileName, const TDrawingDocument& doc) {
    TSafeReplace file(fileName);
    // A throw leaves the temporary file to the replace, which removes it.
    try {
        WriteDrawing(file.Device(), doc);
    } catch (const EWriteError&) {
        file.RethrowWithReason();
    }
    file.Commit();
}

TDrawingDocument LoadDrawingFromFile(const QString& fileName) {
    const auto fail = [&](const QString& reason) -> TDrawingDocument {
        throw EDrawingFileError(
            QCoreApplication::translate("skrivel::DrawingFile", "Cannot open drawing %1: %2")
                .arg(fileName, reason));
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    try {
        // Mapped, a large file is read once, straight from the page cache.
        if (file.size() > 0) {
            if (const uchar* data = file.map(0, file.size()))
                return DecodeDrawing(
                    QByteArrayView(reinterpret_cast<const char*>(data), file.size()));
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) return fail(file.errorString());
        return DecodeDrawing(bytes);
    } catch (const EDrawingFileError& e) {
        return fail(e.Message());
    } catch (const std::bad_alloc&) {
        return fail(QCoreApplication::translate("skrivel::DrawingFile", "not enough memory to read it"));
    }
}

} // namespace skrivel
