// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster/TCanvas.h"

#include "base/Exceptions.h"
#include "base/Memory.h"
#include "base/Numerics.h"
#include "base/TWorkerPool.h"
#include "raster/TFloodFill.h"
#include "raster/TLineRasteriser.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace skrivel {

namespace {

TPixelRows RowsOf(QImage& image) {
    return {reinterpret_cast<QRgb*>(image.bits()),
            image.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb)), image.width(), image.height()};
}

QImage NewImage(int width, int height, bool white = true) {
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull() && width > 0 && height > 0)
        throw EOutOfMemory(
            QCoreApplication::translate("skrivel::Errors", "Not enough memory for a %1 x %2 canvas")
                .arg(width)
                .arg(height));
    if (white) image.fill(ColorToRgb(clWhite));
    return image;
}

EOutOfMemory NoCanvas(int width, int height) {
    return EOutOfMemory(
        QCoreApplication::translate("skrivel::Errors", "Not enough memory for a %1 x %2 canvas")
            .arg(width)
            .arg(height));
}

// Big canvases take huge pages where the system gives them: the lines of one move reach all
// over the canvas, each row on a page of its own otherwise, and looking the pages up costs more
// than the stores.
uchar* AllocatePixels(std::size_t bytes) {
    return static_cast<uchar*>(AllocateOnHugePages(bytes));
}

// Room for a canvas made on a thread of its own, its pages already faulted in.
struct TPreparedRoom {
    std::thread Maker;
    uchar* Data = nullptr;
    std::size_t Bytes = 0;
};

std::atomic<TPreparedRoom*> gPreparedRoom{nullptr};

// The room made ahead, once it is made, for a canvas of no more than its bytes; nothing when
// none was asked for, it was not had, or it is too small.
std::pair<uchar*, std::size_t> TakePreparedRoom(std::size_t bytes) {
    TPreparedRoom* room = gPreparedRoom.load();
    if (!room || bytes > room->Bytes || !gPreparedRoom.compare_exchange_strong(room, nullptr))
        return {nullptr, 0};
    room->Maker.join();
    const std::pair result{room->Data, room->Data ? room->Bytes : 0};
    delete room;
    return result;
}

void FreeRoom(TPreparedRoom* room) {
    if (!room) return;
    room->Maker.join();
    std::free(room->Data);
    delete room;
}

} // namespace

// Pixels of our own under the image, so that the next resize can take them again: the pages
// of a big canvas are not given back and faulted in anew each time.
struct TCanvas::TBuffer {
    uchar* Data = nullptr;
    std::size_t Bytes = 0;
    std::atomic<int> Users{1};  // the canvas and every image over it
    std::function<void()> Free; // from the pixel source, or null: ours

    static void Release(void* info) {
        auto* b = static_cast<TBuffer*>(info);
        if (--b->Users == 0) {
            if (b->Free)
                b->Free();
            else
                std::free(b->Data);
            delete b;
        }
    }
};

QImage TCanvas::NewOwnImage(int width, int height, bool white, bool takeRoom) {
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * sizeof(QRgb);
    if (bytes == 0) return NewImage(width, height, white);
    // Below 2^62 as a product of two ints; bytes then holds it times four.
    const bool fits = std::uint64_t(width) * std::uint64_t(height) < (std::uint64_t(1) << 60);
    TPixelMemory given = fits && pixelSource_ ? pixelSource_(bytes) : TPixelMemory{};
    uchar* data = given.Data;
    std::size_t room = bytes;
    if (!data && fits && takeRoom) std::tie(data, room) = TakePreparedRoom(bytes);
    if (!data) {
        data = fits ? AllocatePixels(bytes) : nullptr;
        room = bytes;
    }
    if (!data) throw NoCanvas(width, height);
    auto* fresh = new TBuffer;
    fresh->Data = data;
    fresh->Bytes = room;
    if (given.Data) fresh->Free = std::move(given.Free);
    QImage image(data, width, height, qsizetype(width) * qsizetype(sizeof(QRgb)),
                 QImage::Format_RGB32, &TBuffer::Release, fresh);
    if (image.isNull()) { // too big for an image: it never took the buffer
        TBuffer::Release(fresh);
        throw NoCanvas(width, height);
    }
    if (white) image.fill(ColorToRgb(clWhite));
    ++fresh->Users;
    if (buffer_) TBuffer::Release(buffer_);
    buffer_ = fresh;
    return image;
}

TCanvas::TCanvas(int width, int height) {
    // In the body: the image's buffer becomes buffer_, which is set up after image_.
    image_ = NewOwnImage(std::max(width, 0), std::max(height, 0), true);
    ResetDirtyTiles();
}

void TCanvas::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == image_.width() && height == image_.height()) return;
    QImage resized = NewOwnImage(width, height, true);
    const int w = std::min(width, image_.width());
    const int h = std::min(height, image_.height());
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(image_.constScanLine(y)), w,
                    reinterpret_cast<QRgb*>(resized.scanLine(y)));
    image_ = std::move(resized);
    ResetDirtyTiles();
    MarkChanged(image_.rect());
}

void TCanvas::SetPixelSource(TPixelSource source) {
    pixelSource_ = std::move(source);
    if (!pixelSource_ || image_.isNull()) return;
    QImage moved = NewOwnImage(image_.width(), image_.height(), false);
    for (int y = 0; y < image_.height(); ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(image_.constScanLine(y)), image_.width(),
                    reinterpret_cast<QRgb*>(moved.scanLine(y)));
    image_ = std::move(moved);
}

TCanvas::~TCanvas() {
    if (buffer_) TBuffer::Release(buffer_);
}

void TCanvas::PrepareRoom(std::size_t bytes) {
    if (bytes == 0) return;
    auto* room = new TPreparedRoom;
    room->Bytes = bytes;
    try {
        room->Maker = std::thread([room] {
            room->Data = AllocatePixels(room->Bytes);
            // White, which is what the first rebuild paints anyway; writing is what faults the
            // pages in.
            if (room->Data) std::memset(room->Data, 0xFF, room->Bytes);
        });
    } catch (const std::system_error&) {
        delete room;
        return;
    }
    // A room asked for before and never taken goes.
    FreeRoom(gPreparedRoom.exchange(room));
}

void TCanvas::ReleasePreparedRoom() {
    FreeRoom(gPreparedRoom.exchange(nullptr));
}

void TCanvas::SetSizeToRepaint(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == image_.width() && height == image_.height()) return;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * sizeof(QRgb);
    // Neither whitened nor copied into: every pixel is about to be painted anyway. The buffer
    // there is serves when only this image uses it and it is not much too big.
    const bool reuse = buffer_ && image_.constBits() == buffer_->Data && image_.isDetached() &&
                       bytes <= buffer_->Bytes && bytes >= buffer_->Bytes / 2;
    if (bytes == 0) {
        image_ = NewImage(width, height, false);
    } else if (reuse) {
        ++buffer_->Users;
        image_ = QImage(buffer_->Data, width, height, qsizetype(width) * qsizetype(sizeof(QRgb)),
                        QImage::Format_RGB32, &TBuffer::Release, buffer_);
    } else {
        image_ = NewOwnImage(width, height, false, true);
    }
    ResetDirtyTiles();
    MarkChanged(image_.rect());
}

QRect TCanvas::LineBounds(const TLine& line, int width) const {
    // In 64 bits: end points and reach anywhere in the int range.
    const std::int64_t reach = PenReach(width);
    const std::int64_t left =
        std::max<std::int64_t>(std::min(line.From.x(), line.To.x()) - reach, 0);
    const std::int64_t top =
        std::max<std::int64_t>(std::min(line.From.y(), line.To.y()) - reach, 0);
    const std::int64_t right = std::min<std::int64_t>(
        std::int64_t(std::max(line.From.x(), line.To.x())) + reach, image_.width() - 1);
    const std::int64_t bottom = std::min<std::int64_t>(
        std::int64_t(std::max(line.From.y(), line.To.y())) + reach, image_.height() - 1);
    if (left > right || top > bottom) return QRect();
    return QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom)));
}

QRect TCanvas::LinesBounds(std::span<const TLine> lines, int width) const {
    if (lines.empty()) return QRect();
    int left = lines[0].From.x(), right = left, top = lines[0].From.y(), bottom = top;
    for (const TLine& line : lines) {
        left = std::min({left, line.From.x(), line.To.x()});
        right = std::max({right, line.From.x(), line.To.x()});
        top = std::min({top, line.From.y(), line.To.y()});
        bottom = std::max({bottom, line.From.y(), line.To.y()});
    }
    return LineBounds({QPoint(left, top), QPoint(right, bottom)}, width);
}

void TCanvas::LineTo(int x, int y) {
    const TLine line{penPos_, QPoint(x, y)};
    penPos_ = line.To;
    DrawLines({&line, 1}, pen_);
}

void TCanvas::DrawLines(std::span<const TLine> lines, const TPen& pen) {
    DrawLines(lines, pen, nullptr);
}

void TCanvas::DrawLines(std::span<const TLine> lines, const TPen& pen, TWorkerPool* pool,
                        int threads) {
    if (lines.empty()) return;
    ObserveLines(lines, pen);
    penPos_ = lines.back().To;
    if (image_.isNull()) return;
    const TPixelRows rows = RowsOf(image_);
    const QRgb color = ColorToRgb(pen.Color);
    if (!linePen_ || linePen_->Width() != pen.Width || linePen_->Color() != color)
        linePen_ = std::make_unique<TLinePen>(pen.Width, color);
    const TLinePen& linePen = *linePen_;
    const bool wasClean = dirty_.isEmpty();
    // The rows the lines reach, a measure of their spans: waking the pool costs about as much
    // as some thousands of spans drawn here.
    constexpr std::int64_t kSpansForPool = 12'000;
    std::int64_t spans = 0;
    if (pool && lines.size() >= 256)
        for (const TLine& line : lines)
            spans += std::min<std::int64_t>(linePen.Bottom(line), rows.Height - 1) -
                     std::max<std::int64_t>(linePen.Top(line), 0) + 1;
    const int concurrency =
        pool ? (threads > 0 ? std::min(threads, pool->Concurrency()) : pool->Concurrency()) : 1;
    const bool large = spans >= kSpansForPool && concurrency > 1 && rows.Height >= 2 * kDirtyTile;
    // Whether the pool pays depends on the machine and its load as much as on the lines: the
    // stores go all over the canvas and are bound by memory, and a busy machine wakes the
    // pool's threads late. So both ways are timed as they are used, and the faster one by the
    // span is taken, the other tried again now and then.
    const bool banded = large && paceOf_.UsePool();
    const auto started = std::chrono::steady_clock::now();
    if (banded) {
        // Bands of whole rows, several a thread so that helpers that wake late still find some;
        // each band marks its own rows.
        // Each band's lines are sorted out here first, in order, rather than every band
        // looking at every line.
        const int bands = std::min(4 * concurrency, rows.Height / kDirtyTile);
        const auto topOf = [&](int b) { return int(std::int64_t(rows.Height) * b / bands); };
        // The band that holds row y, for y within the rows.
        const auto bandOf = [&](std::int64_t y) {
            int b = int(y * bands / rows.Height);
            while (b + 1 < bands && topOf(b + 1) <= y)
                ++b;
            while (b > 0 && topOf(b) > y)
                --b;
            return b;
        };
        std::vector<std::uint32_t>& start = bandStart_;
        std::vector<std::uint32_t>& order = bandLines_;
        start.assign(std::size_t(bands) + 1, 0);
        std::vector<std::pair<int, int>>& reach = lineBands_;
        reach.resize(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::int64_t t = linePen.Top(lines[i]), b = linePen.Bottom(lines[i]);
            if (b < 0 || t >= rows.Height) {
                reach[i] = {1, 0};
                continue;
            }
            reach[i] = {bandOf(std::max<std::int64_t>(t, 0)),
                        bandOf(std::min<std::int64_t>(b, rows.Height - 1))};
            for (int k = reach[i].first; k <= reach[i].second; ++k)
                ++start[std::size_t(k) + 1];
        }
        for (int k = 0; k < bands; ++k)
            start[std::size_t(k) + 1] += start[std::size_t(k)];
        order.resize(start.back());
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (int k = reach[i].first; k <= reach[i].second; ++k)
                order[next[std::size_t(k)]++] = std::uint32_t(i);
        std::vector<TSpanMarks> marks(static_cast<std::size_t>(bands));
        pool->Run(
            std::size_t(bands),
            [&](std::size_t b) {
                const int top = topOf(int(b)), bottom = topOf(int(b) + 1);
                TSpanMarks band = NewMarks();
                for (std::uint32_t k = start[b]; k < start[b + 1]; ++k)
                    linePen.Draw(rows, top, bottom, lines[order[k]], band);
                marks[b] = band;
            },
            concurrency);
        for (const TSpanMarks& m : marks)
            TakeMarks(m);
    } else {
        TSpanMarks marks = NewMarks();
        for (const TLine& line : lines)
            if (linePen.Bottom(line) >= 0 && linePen.Top(line) < rows.Height)
                linePen.Draw(rows, 0, rows.Height, line, marks);
        TakeMarks(marks);
    }
    if (large)
        paceOf_.Took(
            banded,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
                double(spans));
    if (wasClean && !dirty_.isEmpty() && onChanged_) onChanged_();
}

bool TCanvas::TPace::UsePool() {
    ++draws;
    // Each way once at first; later the slower one every 32nd draw.
    if (seconds[0] < 0) return false;
    if (seconds[1] < 0) return true;
    const bool faster = seconds[1] < seconds[0];
    return draws % 32 == 0 ? !faster : faster;
}

void TCanvas::TPace::Took(bool pool, double secondsPerSpan) {
    double& s = seconds[pool ? 1 : 0];
    s = s < 0 ? secondsPerSpan : 0.75 * s + 0.25 * secondsPerSpan;
}

TPixelRows TCanvas::PixelRows() {
    if (image_.isNull()) return {};
    // Detaches the image here, once, rather than in every band.
    return RowsOf(image_);
}

void TCanvas::ObserveLines(std::span<const TLine> lines, const TPen& pen) const {
    if (!lineObserver_) return;
    for (const TLine& line : lines)
        lineObserver_(line, pen);
}

void TCanvas::FillRect(int left, int top, int right, int bottom) {
    const int l = std::max(left, 0), t = std::max(top, 0);
    const int r = std::min(right, image_.width()), b = std::min(bottom, image_.height());
    if (l >= r || t >= b) return;
    const QRgb rgb = ColorToRgb(brushColor_);
    for (int y = t; y < b; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::fill(row + l, row + r, rgb);
    }
    MarkChanged(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
}

TColor TCanvas::Pixel(int x, int y) const {
    if (!image_.valid(x, y)) return CLR_INVALID;
    return RgbToColor(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
}

void TCanvas::FloodFill(int x, int y, TColor color) {
    if (!image_.valid(x, y)) return;
    MarkChanged(FloodFillSurface(image_, x, y, ColorToRgb(color), ColorToRgb(brushColor_)));
}

void TCanvas::ResetDirtyTiles() {
    tileColumns_ = (image_.width() + kDirtyTile - 1) / kDirtyTile;
    wordsPerRow_ = (tileColumns_ + 63) / 64;
    dirtyTiles_.assign(std::size_t(wordsPerRow_) * std::size_t(image_.height()), 0);
    dirty_ = QRect();
}

TSpanMarks TCanvas::NewMarks() {
    TSpanMarks marks;
    marks.Bits = dirtyTiles_.data();
    marks.WordsPerRow = wordsPerRow_;
    return marks;
}

void TCanvas::TakeMarks(const TSpanMarks& marks) {
    if (marks.Right < marks.Left || marks.Bottom < marks.Top) return;
    dirty_ |=
        QRect(QPoint(int(marks.Left), int(marks.Top)), QPoint(int(marks.Right), int(marks.Bottom)));
}

void TCanvas::MarkChanged(const QRect& rect) {
    const QRect r = rect.intersected(image_.rect());
    if (r.isEmpty()) return;
    const bool wasClean = dirty_.isEmpty();
    TSpanMarks marks = NewMarks();
    for (int y = r.top(); y <= r.bottom(); ++y)
        marks.Mark(y, r.left(), r.right());
    TakeMarks(marks);
    if (wasClean && onChanged_) onChanged_();
}

void TCanvas::MarkDrawn(std::span<const TSpanMarks> marks) {
    const bool wasClean = dirty_.isEmpty();
    for (const TSpanMarks& m : marks)
        TakeMarks(m);
    if (wasClean && !dirty_.isEmpty() && onChanged_) onChanged_();
}

TCanvas::TDirtyRows TCanvas::DirtyRows() const {
    if (dirty_.isEmpty()) return {};
    return {dirtyTiles_.data(), wordsPerRow_, image_.width(), dirty_.top(), dirty_.bottom()};
}

QRegion TCanvas::DirtyRegion() const {
    if (dirty_.isEmpty()) return {};
    // Runs of marks, one band a row, a band joined to the one above when its runs are the
    // same: the banded order QRegion keeps itself, in as few rectangles.
    std::vector<QRect> rects;
    const int w = image_.width();
    std::size_t bandStart = 0; // the rectangles of the band above
    for (int y = dirty_.top(); y <= dirty_.bottom(); ++y) {
        const std::uint64_t* row = dirtyTiles_.data() + std::size_t(y) * std::size_t(wordsPerRow_);
        const std::size_t start = rects.size();
        int tile = 0;
        while (tile < tileColumns_) {
            // The next marked column, then the next unmarked one after it.
            int word = tile / 64;
            std::uint64_t bits = row[word] & (~std::uint64_t(0) << (tile % 64));
            while (!bits && ++word < wordsPerRow_)
                bits = row[word];
            if (!bits) break;
            const int first = word * 64 + std::countr_zero(bits);
            bits = ~row[word] & (~std::uint64_t(0) << (first % 64));
            while (!bits && ++word < wordsPerRow_)
                bits = ~row[word];
            const int end =
                bits ? std::min(word * 64 + std::countr_zero(bits), tileColumns_) : tileColumns_;
            const int left = first * kDirtyTile;
            rects.emplace_back(left, y, std::min(end * kDirtyTile, w) - left, 1);
            tile = end;
        }
        const std::size_t count = rects.size() - start;
        const bool same = count > 0 && count == start - bandStart &&
                          rects[bandStart].bottom() + 1 == y &&
                          std::equal(rects.begin() + std::ptrdiff_t(start), rects.end(),
                                     rects.begin() + std::ptrdiff_t(bandStart),
                                     [](const QRect& a, const QRect& b) {
                                         return a.left() == b.left() && a.right() == b.right();
                                     });
        if (same) {
            for (std::size_t i = bandStart; i < start; ++i)
                rects[i].setBottom(y);
            rects.resize(start);
        } else if (count > 0) {
            bandStart = start;
        }
    }
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

void TCanvas::ClearDirty() {
    if (!dirty_.isEmpty()) {
        // Only the rows that can hold marks.
        const std::size_t words = std::size_t(wordsPerRow_);
        const std::size_t first = std::size_t(dirty_.top()) * words;
        const std::size_t end = std::size_t(dirty_.bottom() + 1) * words;
        std::fill(dirtyTiles_.begin() + std::ptrdiff_t(first),
                  dirtyTiles_.begin() + std::ptrdiff_t(end), 0);
    }
    dirty_ = QRect();
}

QRegion TCanvas::TakeDirtyRegion() {
    const QRegion region = DirtyRegion();
    ClearDirty();
    return region;
}

QRect TCanvas::TakeDirty() {
    const QRect r = dirty_;
    ClearDirty();
    return r;
}

} // namespace skrivel
