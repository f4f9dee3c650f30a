// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/TStrokeFile.h"

#include "base/Exceptions.h"
#include "base/TWorkerPool.h"
#include "drawing/TStrokeTimes.h"
#include "output/DrawingFile.h"
#include "output/StateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace skrivel {

namespace {

// Points a piece holds at most: small enough that the copy it is written and read through stays
// a few megabytes a thread, large enough that its headers cost nothing.
constexpr std::size_t kPiecePoints = std::size_t(1) << 20;

// One piece of the file: whole strokes, except that the first may go on from the last of the
// piece before and the last may go on in the next.
struct TPiece {
    // Where its strokes start: a stroke, and the first point of it.
    std::size_t Stroke = 0;
    std::size_t Point = 0;
    std::size_t Points = 0;
    bool ContinuesStroke = false;
    // Where it lies in the file.
    off_t Offset = 0;
    std::size_t Bytes = 0;
};

// Texts marked with QT_TRANSLATE_NOOP in the same context, so that the catalogues keep them.
QString Tr(const char* text) {
    return QCoreApplication::translate("skrivel::Errors", text);
}

[[noreturn]] void FailToRead(const QString& reason) {
    throw Exception(
        Tr(QT_TRANSLATE_NOOP("skrivel::Errors", "Cannot bring back the cleared drawing: %1"))
            .arg(reason));
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The pieces of `strokes`, not yet placed in the file.
std::vector<TPiece> CutIntoPieces(const std::vector<TSegments>& strokes) {
    std::vector<TPiece> pieces;
    TPiece piece;
    for (std::size_t s = 0; s < strokes.size(); ++s) {
        const std::size_t n = strokes[s].Points.size();
        for (std::size_t from = 0; from < n;) {
            if (piece.Points == 0) {
                piece.Stroke = s;
                piece.Point = from;
                piece.ContinuesStroke = from > 0;
            }
            const std::size_t take = std::min(n - from, kPiecePoints - piece.Points);
            piece.Points += take;
            from += take;
            if (piece.Points == kPiecePoints) {
                pieces.push_back(piece);
                piece = {};
            }
        }
    }
    if (piece.Points > 0) pieces.push_back(piece);
    return pieces;
}

// The piece as a drawing of its own; the header holds nothing that is read back.
TDrawingDocument PieceDocument(const std::vector<TSegments>& strokes, const TPiece& piece) {
    TDrawingDocument doc;
    doc.Width = 1;
    doc.Height = 1;
    std::size_t left = piece.Points;
    for (std::size_t s = piece.Stroke, from = piece.Point; left > 0; ++s, from = 0) {
        const TSegments& stroke = strokes[s];
        const std::size_t take = std::min(stroke.Points.size() - from, left);
        TStrokeRecord& record = doc.Strokes.emplace_back();
        record.Color = stroke.Color;
        record.PenWidth = stroke.PenWidth;
        record.Symmetry = stroke.Symmetry.Get();
        record.Times = TimesOf(stroke.Times, stroke.Points.size(), from, take);
        record.Points.reserve(take);
        // Chunk by chunk: the part of each chunk within [from, from + take).
        std::size_t start = 0;
        for (std::size_t c = 0; c < stroke.Points.ChunkCount() && record.Points.size() < take;
             ++c) {
            const std::span<const TOffset> chunk = stroke.Points.Chunk(c);
            const std::size_t end = start + chunk.size();
            if (end > from) {
                const std::size_t first = std::max(from, start) - start;
                const std::size_t n = std::min(chunk.size() - first, take - record.Points.size());
                record.Points.insert(record.Points.end(), chunk.begin() + std::ptrdiff_t(first),
                                     chunk.begin() + std::ptrdiff_t(first + n));
            }
            start = end;
        }
        left -= take;
    }
    return doc;
}

bool WriteAll(int fd, const char* data, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= std::size_t(written);
        at += written;
    }
    return true;
}

class TStrokeFile : public TStoredStrokes {
public:
    TStrokeFile(int fd, std::vector<TPiece> pieces) : fd_(fd), pieces_(std::move(pieces)) {}
    ~TStrokeFile() override { ::close(fd_); }
    TStrokeFile(const TStrokeFile&) = delete;
    TStrokeFile& operator=(const TStrokeFile&) = delete;

    std::vector<TSegments> Read() const override {
        try {
            return ReadPieces();
        } catch (const std::bad_alloc&) {
            throw ENotEnoughMemory(QT_TRANSLATE_NOOP(
                "skrivel::Errors", "Not enough memory to bring back the cleared drawing"));
        }
    }

private:
    std::vector<TSegments> ReadPieces() const {
        // The file mapped whole and read straight from the page cache, its pages mapped at once
        // rather than one fault at a time.
        std::size_t fileBytes = 0;
        for (const TPiece& piece : pieces_)
            fileBytes = std::max(fileBytes, std::size_t(piece.Offset) + piece.Bytes);
        void* mapped = fileBytes == 0 ? nullptr
                                      : ::mmap(nullptr, fileBytes, PROT_READ,
                                               MAP_PRIVATE | MAP_POPULATE, fd_, 0);
        if (mapped == MAP_FAILED) FailToRead(ErrorText(errno));
        struct TUnmap {
            void* At;
            std::size_t Bytes;
            ~TUnmap() {
                if (At) ::munmap(At, Bytes);
            }
        } unmap{mapped, fileBytes};
        struct stat st;
        if (fileBytes > 0 && (::fstat(fd_, &st) != 0 || std::size_t(st.st_size) < fileBytes))
            FailToRead(
                QCoreApplication::translate("skrivel::DrawingFile", "the file is cut short"));

        // Each piece decoded on a thread of its own; a large piece's points land in an arena of
        // its own, on huge pages, where the strokes then keep them.
        std::vector<TDrawingDocument> docs(pieces_.size());
        TWorkerPool::Shared().Run(pieces_.size(), [&](std::size_t i) {
            const TPiece& piece = pieces_[i];
            try {
                docs[i] = DecodeDrawing(QByteArrayView(
                    static_cast<const char*>(mapped) + piece.Offset, qsizetype(piece.Bytes)));
            } catch (const EDrawingFileError& e) {
                FailToRead(e.Message());
            }
            std::size_t points = 0;
            for (const TStrokeRecord& record : docs[i].Strokes)
                points += record.Points.size();
            if (points != piece.Points)
                FailToRead(Tr(QT_TRANSLATE_NOOP("skrivel::Errors",
                                                "the strokes read back are not the ones written")));
        });

        // The strokes, the pieces joined in order: their chunks are made of the decoded points
        // where they lie, so that nothing is copied but a chunk a piece's end cuts through.
        std::vector<TSegments> strokes;
        // The times of the stroke being joined: its press and its last point's moment.
        TPointTimes times;
        const auto finishTimes = [&] {
            if (!strokes.empty() && !times.empty()) strokes.back().Times = StepsOf(times);
            times.clear();
        };
        bool timed = true;
        for (std::size_t i = 0; i < docs.size(); ++i) {
            for (std::size_t r = 0; r < docs[i].Strokes.size(); ++r) {
                TStrokeRecord& record = docs[i].Strokes[r];
                if (r > 0 || !pieces_[i].ContinuesStroke || strokes.empty()) {
                    finishTimes();
                    TSegments& stroke = strokes.emplace_back();
                    stroke.Color = record.Color;
                    stroke.PenWidth = record.PenWidth;
                    stroke.Symmetry = docs[i].SymmetryOf(record);
                    timed = !record.Times.empty();
                    // A stroke wholly in this piece takes its times as they are.
                    const bool whole = r + 1 < docs[i].Strokes.size() || i + 1 == docs.size() ||
                                       !pieces_[i + 1].ContinuesStroke;
                    if (timed && whole) {
                        stroke.Times = StepsOf(record.Times);
                        timed = false;
                    }
                    if (timed) times.Start(record.Times.StartMs());
                } else if (record.Times.empty()) {
                    timed = false;
                    times.clear();
                }
                // A piece that goes on with a stroke begins at its own first point's moment.
                if (timed && !record.Times.empty()) {
                    const std::uint64_t offset = record.Times.StartMs() - times.StartMs();
                    for (std::size_t p = r == 0 && pieces_[i].ContinuesStroke ? 0 : 1;
                         p < record.Points.size(); ++p)
                        times.Add(std::uint32_t(offset + record.Times.At(p)));
                }
                TChunkedArray<TOffset>& points = strokes.back().Points;
                const std::shared_ptr<TMappedArena> arena = record.Points.get_allocator().Arena();
                if (arena && !record.Points.empty() && arena->Holds(record.Points.data()))
                    points.AppendInPlace(record.Points, arena);
                else
                    points.Append(record.Points);
            }
        }
        finishTimes();
        // The arenas stay with the strokes made of them; the rest goes.
        docs.clear();
        for (TSegments& stroke : strokes)
            stroke.Points.Trim();
        return strokes;
    }

    int fd_;
    std::vector<TPiece> pieces_;
};

} // namespace

std::unique_ptr<TStoredStrokes>
TStrokeFileStore::Put(const std::vector<TSegments>& strokes) noexcept {
    int fd = -1;
    try {
        if (!MakePrivateFolder(folder_)) return nullptr;
        const QByteArray folder = QFile::encodeName(folder_);
        // Without a name, the file goes with the last descriptor, however the process ends.
        fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) return nullptr;
        std::vector<TPiece> pieces = CutIntoPieces(strokes);
        // Each piece encoded and written where the file has reached by then, on threads of
        // their own; the order in the file does not matter, the list says where each lies.
        std::atomic<off_t> end = 0;
        std::atomic<bool> failed = false;
        TWorkerPool::Shared().Run(pieces.size(), [&](std::size_t i) {
            if (failed.load(std::memory_order_relaxed)) return;
            try {
                const QByteArray bytes = EncodeDrawing(PieceDocument(strokes, pieces[i]));
                const off_t at = end.fetch_add(off_t(bytes.size()));
                pieces[i].Offset = at;
                pieces[i].Bytes = std::size_t(bytes.size());
                if (!WriteAll(fd, bytes.constData(), std::size_t(bytes.size()), at)) failed = true;
            } catch (...) {
                failed = true;
            }
        });
        if (failed) {
            ::close(fd);
            return nullptr;
        }
        auto file = std::make_unique<TStrokeFile>(fd, std::move(pieces));
        fd = -1;
        return file;
    } catch (...) {
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
}

} // namespace skrivel
