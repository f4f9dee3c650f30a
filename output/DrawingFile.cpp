// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/DrawingFile.h"
#include "base/CpuFeatures.h"

#include "base/TMappedArena.h"
#include "base/TWorkerPool.h"
#include "drawing/TDrawingEngine.h"
#include "output/TSafeReplace.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <span>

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

// ---- checksums ----

#if defined(__x86_64__)
// x's halves carried over by k's, added to the bytes that follow.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// The CRC-32 of zlib by carry-less multiplication, folding 64 bytes at a time: several times
// the speed of the table-driven sum on the sections' megabytes. The constants are the powers
// of x modulo the reflected polynomial that fold 512, 128 and 64 bits, then Barrett's
// reduction to 32 bits. Takes and gives the sum's register (the sum not inverted), over n
// bytes, n at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t FoldCrc(const uchar* p, std::size_t n,
                                                               std::uint32_t crc) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
    const auto load = [](const uchar* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x1 = Fold(x1, k1k2, load(p));
        x2 = Fold(x2, k1k2, load(p + 16));
        x3 = Fold(x3, k1k2, load(p + 32));
        x4 = Fold(x4, k1k2, load(p + 48));
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    for (; n >= 16; p += 16, n -= 16)
        x1 = Fold(x1, k3k4, load(p));
    // 128 bits to 64, to 32, then the remainder.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                       _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00));
    __m128i x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, mask32), poly, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    return std::uint32_t(_mm_extract_epi32(x1, 1));
}

bool CanFold() {
    return CpuFeatures().pclmul && CpuFeatures().sse41;
}
#endif

// zlib's crc32_z, continued over the bytes; folded by carry-less multiplication where the
// processor has it (a check at run time), the last few bytes by zlib.
uLong Crc(uLong crc, const uchar* p, std::size_t n) {
#if defined(__x86_64__)
    if (n >= 64 && CanFold()) {
        const std::size_t folded = n & ~std::size_t(15);
        crc = ~FoldCrc(p, folded, ~std::uint32_t(crc)) & 0xFFFFFFFFu;
        p += folded;
        n -= folded;
    }
#endif
    return crc32_z(crc, p, n);
}

// ---- writing ----

// Bytes gathered into pieces of about a megabyte and handed to the device; a section's length
// is filled in when it ends.
class TWriter {
public:
    explicit TWriter(QIODevice& device)
        : device_(device), file_(qobject_cast<QFileDevice*>(&device)) {
        buffer_.reserve(kPiece + 64);
    }

    bool ToFile() const { return file_ != nullptr; }

    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const char*>(data);
        while (n > 0) {
            const std::size_t take = std::min(n, kPiece);
            const std::size_t at = buffer_.size();
            buffer_.resize(at + take);
            std::memcpy(buffer_.data() + at, p, take);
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
        StartWriteback();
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
            crc_ = Crc(crc_, p + skip, n - skip);
            sectionBytes_ += n;
        }
        if (device_.write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size()))
            WriteError();
        buffer_.clear();
        StartWriteback();
    }

private:
    // On a file, what is written goes to the disk every few megabytes without being waited
    // for, so that the disk works while the cores encode what follows and the sync at the end
    // finds little left to do. Only a start: the sync still makes it durable.
    void StartWriteback() {
        if (file_ == nullptr || file_->handle() < 0) return;
        const qint64 at = device_.pos();
        if (at - writtenBack_ < kWriteback) return;
        if (!file_->flush()) WriteError();
        (void)::sync_file_range(file_->handle(), writtenBack_, at - writtenBack_,
                                SYNC_FILE_RANGE_WRITE);
        writtenBack_ = at;
    }

    [[noreturn]] static void WriteError() {
        throw EWriteError(QCoreApplication::translate("skrivel::Errors", "Stream write error"));
    }

    static constexpr std::size_t kPiece = 1 << 20;
    static constexpr qint64 kWriteback = qint64(4) << 20;
    QIODevice& device_;
    QFileDevice* const file_;
    qint64 writtenBack_ = 0;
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
[[maybe_unused]] bool Whole(double v, std::int32_t& out) {
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
    out = std::int32_t(v);
    return std::bit_cast<std::uint64_t>(double(out)) == std::bit_cast<std::uint64_t>(v);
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

// A stroke as the writer takes it: its points in one piece (a document's) or in the engine's
// chunks, which are then encoded where they lie instead of being copied together first.
struct TStrokeSource {
    TColor Color = 0;
    std::int32_t PenWidth = 0;
    std::size_t Count = 0;
    std::vector<std::span<const TOffset>> Pieces;
};

// One stroke's points as the file stores them, with their checksum.
struct TEncodedPoints {
    char* Data = nullptr;
    std::size_t Size = 0;
    uLong Crc = 0;
    std::uint8_t Encoding = kWholeDeltas;
};

// The most bytes a point takes in either form (two varints of at most 5 bytes, as steps between
// int32 values fit in 33 bits; or the XOR form's 17), and the whole words written past the last.
constexpr std::size_t kMostBytesAPoint = 17;
constexpr std::size_t kWordSlack = 8;

inline char* PutVarint(char* p, std::uint64_t v) {
    while (v >= 0x80) {
        *p++ = char(v | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

// Whole-pixel steps, in one pass with the check that the offsets are whole; false at the first
// that is not, the caller then storing the stroke the other way.
bool EncodeWhole(const TStrokeSource& stroke, char*& out) {
    char* p = out;
    std::int64_t px = 0, py = 0;
    for (const std::span<const TOffset> piece : stroke.Pieces)
        for (const TOffset& pt : piece) {
            std::int32_t x, y;
#if defined(__SSE2__)
            static_assert(sizeof(TOffset) == 2 * sizeof(double));
            // Both offsets at once: truncated to int32 and back, the same bits when whole. An
            // offset out of range or NaN truncates to INT32_MIN, which gives back itself only.
            const __m128d v = _mm_loadu_pd(&pt.X);
            const __m128i truncated = _mm_cvttpd_epi32(v);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(_mm_cvtepi32_pd(truncated)),
                                                  _mm_castpd_si128(v))) != 0xFFFF)
                return false;
            const std::uint64_t both = std::uint64_t(_mm_cvtsi128_si64(truncated));
            x = std::int32_t(std::uint32_t(both));
            y = std::int32_t(std::uint32_t(both >> 32));
#else
            if (!Whole(pt.X, x) || !Whole(pt.Y, y)) return false;
#endif
            const std::uint64_t zx = ZigZag(x - px), zy = ZigZag(y - py);
            px = x;
            py = y;
            if ((zx | zy) < 0x80) {
                // A mouse's step: a byte each, without the loop.
                p[0] = char(zx);
                p[1] = char(zy);
                p += 2;
            } else {
                p = PutVarint(p, zx);
                p = PutVarint(p, zy);
            }
        }
    out = p;
    return true;
}

char* EncodeXor(const TStrokeSource& stroke, char* p) {
    std::uint64_t px = 0, py = 0;
    for (const std::span<const TOffset> piece : stroke.Pieces)
        for (const TOffset& pt : piece) {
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
    return p;
}

// Room to encode into, slot by slot. A save to a file (the Save button and the recovery
// writer save again and again) cuts it from a mapping kept from save to save: fresh pages,
// faulted in one by one by all the threads at once, cost more than the encoding itself. The
// pages written stay, up to kKeepWritten of them a mapping; more are given back at once, and
// only the mapping is kept. A save that finds none free (another save holding it) maps its
// own; one beyond kKeepAtMost is unmapped. Encoding into memory (the cleared drawing's store
// encodes many pieces at once) takes a buffer a slot from the heap instead, kept from one use
// to the next.
class TEncodeRoom {
public:
    TEncodeRoom(bool toFile, std::size_t bytes) {
        if (!toFile) return;
        {
            const std::lock_guard lock(Mutex());
            std::vector<std::shared_ptr<TMappedArena>>& kept = Kept();
            for (auto it = kept.begin(); it != kept.end(); ++it)
                if ((*it)->Size() >= bytes) {
                    mapped_ = std::move(*it);
                    kept.erase(it);
                    break;
                }
        }
        if (!mapped_) mapped_ = TMappedArena::Make(bytes, false);
    }
    ~TEncodeRoom() {
        if (!mapped_ || mapped_->Size() > kKeepAtMost) return;
        if (written_ > kKeepWritten)
            mapped_->Release();
        else
            mapped_->Reset();
        const std::lock_guard lock(Mutex());
        if (Kept().size() < kKept) Kept().push_back(std::move(mapped_));
    }
    TEncodeRoom(const TEncodeRoom&) = delete;
    TEncodeRoom& operator=(const TEncodeRoom&) = delete;

    // A new use: the slots are cut afresh.
    void Begin() {
        if (mapped_) mapped_->Reset();
    }
    // Room for the bytes in the slot, for this use; the mapping is cut in the order asked.
    char* Cut(std::size_t slot, std::size_t bytes) {
        if (mapped_) return static_cast<char*>(mapped_->Take(bytes));
        if (slot >= heap_.size()) heap_.resize(slot + 1);
        THeapSlot& s = heap_[slot];
        if (s.Bytes < bytes) {
            s.Data.reset(new char[bytes]);
            s.Bytes = bytes;
        }
        return s.Data.get();
    }
    // What one use wrote, pieces of pages counted whole.
    void Wrote(std::span<const TEncodedPoints> encoded) {
        std::size_t bytes = 0;
        for (const TEncodedPoints& e : encoded)
            bytes += e.Size + 4096;
        written_ = std::max(written_, bytes);
    }

private:
    static constexpr std::size_t kKeepAtMost = std::size_t(64) << 20;
    static constexpr std::size_t kKeepWritten = std::size_t(8) << 20;
    static constexpr std::size_t kKept = 3;
    // Never freed: a save on another thread may still be running while the program ends.
    static std::mutex& Mutex() {
        static auto* mutex = new std::mutex;
        return *mutex;
    }
    static std::vector<std::shared_ptr<TMappedArena>>& Kept() {
        static auto* kept = new std::vector<std::shared_ptr<TMappedArena>>;
        return *kept;
    }
    struct THeapSlot {
        std::unique_ptr<char[]> Data;
        std::size_t Bytes = 0;
    };
    std::shared_ptr<TMappedArena> mapped_; // null on the heap
    std::vector<THeapSlot> heap_;
    std::size_t written_ = 0;
};

std::size_t MostEncodedBytes(const TStrokeSource& stroke) {
    return stroke.Count * kMostBytesAPoint + kWordSlack;
}

// Into e.Data, which has room for the most bytes the stroke could take.
void EncodePoints(const TStrokeSource& stroke, TEncodedPoints& e) {
    char* p = e.Data;
    e.Encoding = kWholeDeltas;
    if (!EncodeWhole(stroke, p)) {
        e.Encoding = kXorDoubles;
        p = EncodeXor(stroke, e.Data);
    }
    e.Size = std::size_t(p - e.Data);
    e.Crc = Crc(crc32(0, nullptr, 0), reinterpret_cast<const uchar*>(e.Data), e.Size);
}

void WriteStrokes(TWriter& w, const std::vector<TStrokeSource>& strokes) {
    w.BeginSection(kStrokes);
    w.Value<std::uint32_t>(std::uint32_t(strokes.size()));
    // Strokes go in batches, a stroke a thread. While a batch is encoded, one of the threads
    // hands the batch before it to the device, so that the cores and the disk work at once;
    // the two batches' rooms take turns.
    TWorkerPool& pool = TWorkerPool::Shared();
    const std::size_t batch = std::size_t(2 * pool.Concurrency());
    const auto put = [&](std::size_t first, const std::vector<TEncodedPoints>& encoded) {
        for (std::size_t k = 0; k < encoded.size(); ++k) {
            const TStrokeSource& stroke = strokes[first + k];
            const TEncodedPoints& e = encoded[k];
            w.Value<std::uint32_t>(stroke.Color);
            w.Value<std::int32_t>(stroke.PenWidth);
            w.Value<std::uint32_t>(std::uint32_t(stroke.Count));
            w.U8(e.Encoding);
            w.Value<std::uint64_t>(e.Size);
            w.Summed(e.Data, e.Size, e.Crc);
        }
    };
    std::size_t most = 1;
    for (std::size_t first = 0; first < strokes.size(); first += batch) {
        std::size_t room = 0;
        for (std::size_t i = first; i < std::min(first + batch, strokes.size()); ++i)
            room += MostEncodedBytes(strokes[i]) + 64;
        most = std::max(most, room);
    }
    TEncodeRoom rooms[2] = {TEncodeRoom(w.ToFile(), most), TEncodeRoom(w.ToFile(), most)};
    std::vector<TEncodedPoints> encoded[2];
    int turn = 0;
    for (std::size_t first = 0; first < strokes.size(); first += batch) {
        const std::size_t n = std::min(batch, strokes.size() - first);
        std::vector<TEncodedPoints>& now = encoded[turn];
        const std::vector<TEncodedPoints>& before = encoded[1 - turn];
        now.assign(n, {});
        rooms[turn].Begin();
        for (std::size_t i = 0; i < n; ++i)
            now[i].Data = rooms[turn].Cut(i, MostEncodedBytes(strokes[first + i]));
        pool.Run(n + 1, [&](std::size_t i) {
            if (i == 0) {
                if (first > 0) put(first - batch, before);
            } else {
                EncodePoints(strokes[first + i - 1], now[i - 1]);
            }
        });
        rooms[turn].Wrote(now);
        turn = 1 - turn;
    }
    if (!strokes.empty()) put((strokes.size() - 1) / batch * batch, encoded[1 - turn]);
    w.EndSection();
}

std::vector<TStrokeSource> StrokeSources(const TDrawingDocument& doc) {
    std::vector<TStrokeSource> strokes(doc.Strokes.size());
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const TStrokeRecord& record = doc.Strokes[i];
        strokes[i] = {record.Color, record.PenWidth, record.Points.size(), {record.Points}};
    }
    return strokes;
}

std::vector<TStrokeSource> StrokeSources(const TDrawingEngine& engine) {
    std::vector<TStrokeSource> strokes(std::size_t(engine.StrokeCount()));
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const TSegments& stroke = engine.Stroke(std::int32_t(i));
        TStrokeSource& source = strokes[i];
        source.Color = stroke.Color;
        source.PenWidth = stroke.PenWidth;
        source.Count = stroke.Points.size();
        source.Pieces.reserve(stroke.Points.ChunkCount());
        for (std::size_t c = 0; c < stroke.Points.ChunkCount(); ++c)
            source.Pieces.push_back(stroke.Points.Chunk(c));
    }
    return strokes;
}

// The picture as runs of one colour along each row: a varint count, then blue, green, red.
// Drawings are mostly flat colour, so this is small, and far faster than a general compressor.
// Bands of rows are encoded and summed on the pool's threads, then written in order.
void WritePicture(TWriter& w, const QImage& picture) {
    w.BeginSection(kPicture);
    const QImage image =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    w.Value<std::uint32_t>(std::uint32_t(image.width()));
    w.Value<std::uint32_t>(std::uint32_t(image.height()));
    w.U8(0);
    const int width = image.width(), height = image.height();
    constexpr int kBandRows = 64;
    const std::size_t bands = std::size_t((height + kBandRows - 1) / kBandRows);
    // A few bands a thread at a time, so that a large picture is not held whole.
    const std::size_t group = std::size_t(4 * TWorkerPool::Shared().Concurrency());
    // A run of one pixel takes 4 bytes, a longer one at most 6 (a count below 2^21). The
    // bands' room is taken once, before the threads start, and reused by every group.
    const std::size_t need = std::size_t(std::min(kBandRows, height)) * std::size_t(width) * 4 + 8;
    std::vector<TEncodedPoints> encoded(std::min(group, bands));
    TEncodeRoom room(w.ToFile(), encoded.size() * (need + 64));
    for (std::size_t k = 0; k < encoded.size(); ++k)
        encoded[k].Data = room.Cut(k, need);
    for (std::size_t first = 0; first < bands; first += group) {
        const std::size_t n = std::min(group, bands - first);
        TWorkerPool::Shared().Run(n, [&](std::size_t k) {
            const int top = int(first + k) * kBandRows, bottom = std::min(height, top + kBandRows);
            TEncodedPoints& e = encoded[k];
            char* p = e.Data;
            for (int y = top; y < bottom; ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < width;) {
                    const QRgb c = row[x] & 0xFFFFFF;
                    int end = x + 1;
                    while (end < width && (row[end] & 0xFFFFFF) == c)
                        ++end;
                    p = PutVarint(p, std::uint64_t(end - x));
                    p[0] = char(c & 0xFF);
                    p[1] = char((c >> 8) & 0xFF);
                    p[2] = char((c >> 16) & 0xFF);
                    p += 3;
                    x = end;
                }
            }
            e.Size = std::size_t(p - e.Data);
            e.Crc = Crc(crc32(0, nullptr, 0), reinterpret_cast<const uchar*>(e.Data), e.Size);
        });
        room.Wrote(std::span(encoded).first(n));
        for (std::size_t k = 0; k < n; ++k)
            w.Summed(encoded[k].Data, encoded[k].Size, encoded[k].Crc);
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
        if (v > 1)
            Damaged(QCoreApplication::translate("skrivel::DrawingFile", "%1 is neither yes nor no")
                        .arg(Tr(what)));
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
    // Goes on from a point within the bytes, reached by reading them directly.
    void Seek(const uchar* p) { p_ = p; }

private:
    const uchar* p_;
    const uchar* end_;
};

std::int32_t InRange(std::int32_t v, std::int32_t lo, std::int32_t hi, const char* what) {
    if (v < lo || v > hi)
        Damaged(QCoreApplication::translate("skrivel::DrawingFile", "%1 %2 is out of range")
                    .arg(Tr(what))
                    .arg(v));
    return v;
}

TColor Color(std::uint32_t v, const char* what) {
    if (v > 0xFFFFFF)
        Damaged(QCoreApplication::translate("skrivel::DrawingFile", "%1 is not a colour")
                    .arg(Tr(what)));
    return v;
}

double Finite(double v, const char* what) {
    if (!std::isfinite(v))
        Damaged(QCoreApplication::translate("skrivel::DrawingFile", "%1 is not a finite number")
                    .arg(Tr(what)));
    return v;
}

void ReadHead(TReader r, std::size_t length, TDrawingDocument& doc) {
    // A later version may add fields at the end; they are not needed to draw.
    if (length < kHeadSize)
        Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the header is too short"));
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
    s.Rotation.Degrees = InRange(r.Value<std::int32_t>(), 0, 360,
                                 QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the rotation angle"));
    s.Rotation.Times = InRange(r.Value<std::int32_t>(), 0, 100,
                               QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the rotation count"));
    s.Rotation.Active = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "rotation"));
    s.Kaleidoscope.FirstMirror =
        InRange(r.Value<std::int32_t>(), 0, 360,
                QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the first mirror"));
    s.Kaleidoscope.MirrorAngle =
        InRange(r.Value<std::int32_t>(), 0, 180,
                QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the angle between mirrors"));
    s.Kaleidoscope.Active = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the kaleidoscope"));
    s.Guides.ShowMirrors = r.Bool(QT_TRANSLATE_NOOP("skrivel::DrawingFile", "show mirrors"));
    doc.Fan.FirstMirrorAngle = Finite(
        r.Value<double>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the first mirror's angle"));
    doc.Fan.MirrorStep =
        Finite(r.Value<double>(), QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the mirror step"));
    doc.Fan.MirrorCount = InRange(r.Value<std::int32_t>(), 0, kMaxMirrors,
                                  QT_TRANSLATE_NOOP("skrivel::DrawingFile", "the mirror count"));
    // Angles in radians of at most a turn, as the fan is derived.
    if (std::fabs(doc.Fan.FirstMirrorAngle) > 7 || std::fabs(doc.Fan.MirrorStep) > 7)
        Damaged(
            QCoreApplication::translate("skrivel::DrawingFile", "a mirror angle is out of range"));
}

// The low n bytes of a word, n from 0 to 8.
std::uint64_t LowBytes(std::uint64_t v, int n) {
    return n >= 8 ? v : v & ((std::uint64_t(1) << (8 * n)) - 1);
}

// Decodes one stroke's points from exactly their bytes.
void DecodePoints(TReader r, std::uint8_t encoding, std::uint32_t points, TPointList& out) {
    const auto outOfRange = [] {
        Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a point is out of range"));
    };
    const auto notFinite = [] {
        Damaged(
            QCoreApplication::translate("skrivel::DrawingFile", "a point is not a finite number"));
    };
    // Decoded a block at a time into a small buffer that stays in the cache, then appended:
    // the store is not set to zero first, and the loop keeps its state in registers.
    constexpr std::uint32_t kBlock = 512;
    TOffset block[kBlock];
    out.clear();
    out.reserve(points);
    if (encoding == kWholeDeltas) {
        std::int64_t x = 0, y = 0;
        // Each point lies within 32 bits, so a step beyond 33 bits lands out of range; it is
        // refused before the sum could overflow.
        const auto step = [&](std::int64_t& v, std::int64_t delta) {
            constexpr std::int64_t kMaxStep = std::int64_t(1) << 33;
            if (delta < -kMaxStep || delta > kMaxStep) outOfRange();
            v += delta;
        };
        for (std::uint32_t done = 0; done < points;) {
            const std::uint32_t n = std::min(kBlock, points - done);
            for (std::uint32_t i = 0; i < n; ++i) {
                const uchar* p = r.Here();
                if (r.Left() >= 2 && ((p[0] | p[1]) & 0x80) == 0) {
                    // A byte each, as a mouse's steps are: no loop, and no step that could
                    // overflow.
                    x += UnZigZag(p[0]);
                    y += UnZigZag(p[1]);
                    r.Seek(p + 2);
                } else {
                    step(x, UnZigZag(r.Varint()));
                    step(y, UnZigZag(r.Varint()));
                }
                if (x < std::numeric_limits<std::int32_t>::min() ||
                    x > std::numeric_limits<std::int32_t>::max() ||
                    y < std::numeric_limits<std::int32_t>::min() ||
                    y > std::numeric_limits<std::int32_t>::max())
                    outOfRange();
                block[i] = {double(x), double(y)};
            }
            out.insert(out.end(), block, block + n);
            done += n;
        }
    } else if (encoding == kRawDoubles) {
        out.resize(points);
        std::memcpy(out.data(), r.Here(), std::size_t(points) * sizeof(TOffset));
        r.Skip(std::size_t(points) * sizeof(TOffset));
        for (const TOffset& p : out)
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) notFinite();
    } else {
        std::uint64_t x = 0, y = 0;
        for (std::uint32_t done = 0; done < points;) {
            const std::uint32_t n = std::min(kBlock, points - done);
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint8_t lengths = r.U8();
                const int nx = lengths >> 4, ny = lengths & 15;
                if (nx > 8 || ny > 8)
                    Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                                        "a point is stored in an unknown way"));
                std::uint64_t dx = 0, dy = 0;
                const uchar* p = r.Here();
                if (r.Left() >= 16) {
                    // Whole words, cut to their lengths, rather than copies of a varying length.
                    std::memcpy(&dx, p, 8);
                    std::memcpy(&dy, p + nx, 8);
                    dx = LowBytes(dx, nx);
                    dy = LowBytes(dy, ny);
                    r.Seek(p + nx + ny);
                } else {
                    r.Need(std::size_t(nx + ny));
                    std::memcpy(&dx, p, std::size_t(nx));
                    std::memcpy(&dy, p + nx, std::size_t(ny));
                    r.Skip(std::size_t(nx + ny));
                }
                x ^= dx;
                y ^= dy;
                block[i] = {std::bit_cast<double>(x), std::bit_cast<double>(y)};
                if (!std::isfinite(block[i].X) || !std::isfinite(block[i].Y)) notFinite();
            }
            out.insert(out.end(), block, block + n);
            done += n;
        }
    }
    if (r.Left() != 0)
        Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                            "a stroke's points do not fill their bytes"));
}

// Smaller drawings are not worth a mapping of their own.
constexpr std::uint64_t kArenaFrom = std::uint64_t(4) << 20;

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
        stroke.Color = Color(r.Value<std::uint32_t>(),
                             QT_TRANSLATE_NOOP("skrivel::DrawingFile", "a stroke's colour"));
        stroke.PenWidth = InRange(r.Value<std::int32_t>(), 1, kMaxPenWidth,
                                  QT_TRANSLATE_NOOP("skrivel::DrawingFile", "a stroke's width"));
        const std::uint32_t points = r.Value<std::uint32_t>();
        if (points == 0)
            Damaged(QCoreApplication::translate("skrivel::DrawingFile", "a stroke has no points"));
        const std::uint8_t encoding = r.U8();
        const std::uint64_t bytes = r.Value<std::uint64_t>();
        if (encoding != kWholeDeltas && encoding != kRawDoubles && encoding != kXorDoubles)
            Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                                "a stroke's points are stored in an unknown way"));
        if (bytes > r.Left()) CutShort();
        // The fewest bytes a point takes in each encoding bounds the count.
        const std::uint64_t least = encoding == kWholeDeltas  ? 2
                                    : encoding == kRawDoubles ? sizeof(TOffset)
                                                              : 1;
        if (points > bytes / least)
            Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                                "a stroke has more points than bytes for them"));
        pending.push_back({encoding, points, TReader(r.Here(), std::size_t(bytes))});
        r.Skip(std::size_t(bytes));
    }
    if (r.Left() != 0)
        Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                            "the strokes section has bytes left over"));

    // A large drawing's points are cut from one arena, each stroke's room taken here in order,
    // so that the threads fill huge pages and the drawing goes back to the system at once.
    // The counts were bounded by the file's bytes above.
    std::uint64_t total = 0;
    for (const TPending& p : pending)
        total += p.Points;
    if (total * sizeof(TOffset) >= kArenaFrom) {
        const TArenaAllocator<TOffset> arena(
            TMappedArena::Make(std::size_t(total) * sizeof(TOffset)));
        for (std::size_t i = 0; i < count; ++i) {
            TPointList points(arena);
            points.reserve(pending[i].Points);
            doc.Strokes[i].Points = std::move(points);
        }
    }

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
        Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                            "the picture's size is not the canvas size"));
    if (std::int64_t(w) * h > kDrawingMaxPicturePixels)
        Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the picture is too large"));
    if (r.U8() != 0)
        Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                            "the picture is stored in an unknown way"));
    // The runs are checked before the image is made, so that only a complete picture is
    // allocated for; where each row begins is kept, so that bands of rows are filled in on the
    // pool's threads.
    std::vector<const uchar*> rows(h);
    for (std::uint32_t y = 0; y < h; ++y) {
        rows[y] = r.Here();
        for (std::uint64_t x = 0; x < w;) {
            const std::uint64_t n = r.Varint();
            if (n == 0 || n > w - x)
                Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                                    "a row of the picture does not add up"));
            r.Skip(3);
            x += n;
        }
    }
    if (r.Left() != 0)
        Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                            "the picture section has bytes left over"));
    QImage image(int(w), int(h), QImage::Format_RGB32);
    if (image.isNull())
        Fail(QCoreApplication::translate("skrivel::DrawingFile",
                                         "not enough memory for its picture"));
    constexpr std::uint32_t kBandRows = 64;
    // Taken once: scanLine() on a shared image would copy it.
    uchar* const bits = image.bits();
    const std::size_t stride = std::size_t(image.bytesPerLine());
    TWorkerPool::Shared().Run((h + kBandRows - 1) / kBandRows, [&](std::size_t band) {
        const std::uint32_t top = std::uint32_t(band) * kBandRows;
        const std::uint32_t bottom = std::min(h, top + kBandRows);
        for (std::uint32_t y = top; y < bottom; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
            // Checked above: the runs of the row are all there and add up to the width.
            const uchar* p = rows[y];
            for (std::uint32_t x = 0; x < w;) {
                // At most ten bytes, as checked; a count padded with zero groups still fits.
                std::uint64_t n = 0;
                for (int shift = 0;; shift += 7) {
                    const uchar b = *p++;
                    n |= std::uint64_t(b & 0x7F) << shift;
                    if (!(b & 0x80)) break;
                }
                std::fill_n(row + x, std::size_t(n), qRgb(p[2], p[1], p[0]));
                p += 3;
                x += std::uint32_t(n);
            }
        }
    });
    doc.Picture = std::move(image);
}

// The CRC-32 continued over the bytes, pieces of them summed on the pool's threads.
uLong ParallelCrc(uLong crc, const uchar* p, std::size_t n) {
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    if (n <= 2 * kPiece) return Crc(crc, p, n);
    const std::size_t pieces = (n + kPiece - 1) / kPiece;
    std::vector<uLong> sums(pieces);
    TWorkerPool::Shared().Run(pieces, [&](std::size_t i) {
        const std::size_t at = i * kPiece;
        sums[i] = Crc(crc32(0, nullptr, 0), p + at, std::min(kPiece, n - at));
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

namespace {

void WriteFile(QIODevice& device, const TDrawingDocument& doc,
               const std::vector<TStrokeSource>& strokes) {
    TWriter w(device);
    w.Bytes(kDrawingMagic, kDrawingMagicSize);
    w.Value<std::uint32_t>(kDrawingVersion);
    WriteHead(w, doc);
    WriteStrokes(w, strokes);
    if (!doc.Picture.isNull() && doc.Picture.width() == doc.Width &&
        doc.Picture.height() == doc.Height &&
        std::int64_t(doc.Width) * doc.Height <= kDrawingMaxPicturePixels)
        WritePicture(w, doc.Picture);
    w.BeginSection(kEnd);
    w.EndSection();
    w.Flush();
}

// The engine's canvas, centre, settings, fan and picture, as its Document() gives them.
TDrawingDocument EngineHeader(const TDrawingEngine& engine) {
    TDrawingDocument doc;
    doc.Width = engine.Canvas().Width();
    doc.Height = engine.Canvas().Height();
    doc.CentreX = engine.Centre().x();
    doc.CentreY = engine.Centre().y();
    doc.Settings = engine.Settings();
    doc.Fan = engine.MirrorFan();
    if (!engine.Canvas().Image().isNull()) doc.Picture = engine.Canvas().Image();
    return doc;
}

QByteArray EncodeFile(const TDrawingDocument& doc, const std::vector<TStrokeSource>& strokes) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteFile(buffer, doc, strokes);
    return bytes;
}

void SaveFile(const QString& fileName, const TDrawingDocument& doc,
              const std::vector<TStrokeSource>& strokes, int mode = -1) {
    TSafeReplace file(fileName, mode);
    // A throw leaves the temporary file to the replace, which removes it.
    try {
        WriteFile(file.Device(), doc, strokes);
    } catch (const EWriteError&) {
        file.RethrowWithReason();
    }
    file.Commit();
}

} // namespace

void WriteDrawing(QIODevice& device, const TDrawingDocument& doc) {
    WriteFile(device, doc, StrokeSources(doc));
}

QByteArray EncodeDrawing(const TDrawingDocument& doc) {
    return EncodeFile(doc, StrokeSources(doc));
}

QByteArray EncodeDrawing(const TDrawingEngine& engine) {
    return EncodeFile(EngineHeader(engine), StrokeSources(engine));
}

TDrawingDocument DecodeDrawing(QByteArrayView bytes, bool checkSums, bool withPicture) {
    if (bytes.isEmpty())
        Fail(QCoreApplication::translate("skrivel::DrawingFile", "the file is empty"));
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
        Fail(QCoreApplication::translate(
                 "skrivel::DrawingFile",
                 "it was made by a newer version of the program (file version %1)")
                 .arg(version));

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
            if (tag[i] < 0x20 || tag[i] > 0x7E)
                Damaged(
                    QCoreApplication::translate("skrivel::DrawingFile", "a section has no name"));
        const QString name = QString::fromLatin1(reinterpret_cast<const char*>(tag), 4).trimmed();
        if (checkSums) {
            const uLong crc = ParallelCrc(crc32(0, tag, 4), payload, std::size_t(length));
            if (std::uint32_t(crc) != stored)
                Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                                    "the %1 section fails its checksum")
                            .arg(name));
        }
        const TReader section(payload, std::size_t(length));
        if (TagIs(tag, kEnd)) {
            if (length != 0)
                Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                                    "the end marker has contents"));
            break;
        }
        if (!haveHead && !TagIs(tag, kHead))
            Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the header is missing"));
        if (TagIs(tag, kHead)) {
            if (haveHead)
                Damaged(QCoreApplication::translate("skrivel::DrawingFile", "it has two headers"));
            ReadHead(section, std::size_t(length), doc);
            haveHead = true;
        } else if (TagIs(tag, kStrokes)) {
            if (haveStrokes)
                Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                                    "it has two stroke sections"));
            if (havePicture)
                Damaged(QCoreApplication::translate("skrivel::DrawingFile",
                                                    "the picture comes before the strokes"));
            ReadStrokes(section, doc);
            haveStrokes = true;
        } else if (TagIs(tag, kPicture)) {
            if (havePicture)
                Damaged(QCoreApplication::translate("skrivel::DrawingFile", "it has two pictures"));
            if (withPicture) ReadPicture(section, doc);
            havePicture = true;
        } else if (tag[0] < 'a' || tag[0] > 'z') {
            Fail(QCoreApplication::translate("skrivel::DrawingFile",
                                             "it needs a newer version of the program (section %1)")
                     .arg(name));
        }
    }
    if (r.Left() != 0)
        Damaged(
            QCoreApplication::translate("skrivel::DrawingFile", "there are bytes after its end"));
    if (!haveStrokes)
        Damaged(QCoreApplication::translate("skrivel::DrawingFile", "the strokes are missing"));
    return doc;
}

void SaveDrawingToFile(const QString& fileName, const TDrawingDocument& doc, int mode) {
    SaveFile(fileName, doc, StrokeSources(doc), mode);
}

void SaveDrawingToFile(const QString& fileName, const TDrawingEngine& engine) {
    SaveFile(fileName, EngineHeader(engine), StrokeSources(engine));
}

TDrawingDocument LoadDrawingFromFile(const QString& fileName, bool withPicture) {
    const auto fail = [&](const QString& reason) -> TDrawingDocument {
        throw EDrawingFileError(
            QCoreApplication::translate("skrivel::DrawingFile", "Cannot open drawing %1: %2")
                .arg(fileName, reason));
    };
    // Not blocking, so that a pipe with no writer cannot hold the program at the open.
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fail(qt_error_string(errno));
    QFile file;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(qt_error_string(error));
    }
    // A device or a pipe could give bytes without end.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QCoreApplication::translate("skrivel::DrawingFile", "not a regular file"));
    }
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
        return fail(
            QCoreApplication::translate("skrivel::DrawingFile", "not enough memory to read it"));
    }
}

} // namespace skrivel
