// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster/TCanvas.h"

#include "base/Exceptions.h"
#include "base/Memory.h"
#include "base/Numerics.h"
#include "raster/TFloodFill.h"
#include "raster/TLineRasteriser.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

QImage TCanvas::NewOwnImage(int width, int height, bool white) {
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * sizeof(QRgb);
    if (bytes == 0) return NewImage(width, height, white);
    // Below 2^62 as a product of two ints; bytes then holds it times four.
    const bool fits = std::uint64_t(width) * std::uint64_t(height) < (std::uint64_t(1) << 60);
    TPixelMemory given = fits && pixelSource_ ? pixelSource_(bytes) : TPixelMemory{};
    auto* data = given.Data ? given.Data : fits ? AllocatePixels(bytes) : nullptr;
    if (!data) throw NoCanvas(width, height);
    auto* fresh = new TBuffer;
    fresh->Data = data;
    fresh->Bytes = bytes;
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
        image_ = NewOwnImage(width, height, false);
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
    if (lines.empty()) return;
    ObserveLines(lines, pen);
    penPos_ = lines.back().To;
    if (image_.isNull()) return;
    const TPixelRows rows = RowsOf(image_);
    const QRgb color = ColorToRgb(pen.Color);
    if (!linePen_ || linePen_->Width() != pen.Width || linePen_->Color() != color)
        linePen_ = std::make_unique<TLinePen>(pen.Width, color);
    for (const TLine& line : lines)
        if (linePen_->Bottom(line) >= 0 && linePen_->Top(line) < rows.Height)
            linePen_->Draw(rows, 0, rows.Height, line);
    MarkLinesChanged(lines, pen.Width);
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
    tileRows_ = (image_.height() + kDirtyTile - 1) / kDirtyTile;
    wordsPerTileRow_ = (tileColumns_ + 63) / 64;
    dirtyTiles_.assign(std::size_t(wordsPerTileRow_) * std::size_t(tileRows_), 0);
    dirty_ = QRect();
}

void TCanvas::MarkTiles(int tileRow, int firstTile, int lastTile) {
    std::uint64_t* row = dirtyTiles_.data() + std::size_t(tileRow) * std::size_t(wordsPerTileRow_);
    const int firstWord = firstTile / 64, lastWord = lastTile / 64;
    const std::uint64_t head = ~std::uint64_t(0) << (firstTile % 64);
    const std::uint64_t tail = ~std::uint64_t(0) >> (63 - lastTile % 64);
    if (firstWord == lastWord) {
        row[firstWord] |= head & tail;
        return;
    }
    row[firstWord] |= head;
    for (int w = firstWord + 1; w < lastWord; ++w)
        row[w] = ~std::uint64_t(0);
    row[lastWord] |= tail;
}

void TCanvas::MarkChanged(const QRect& rect) {
    const QRect r = rect.intersected(image_.rect());
    if (r.isEmpty()) return;
    const bool wasClean = dirty_.isEmpty();
    for (int ty = r.top() / kDirtyTile; ty <= r.bottom() / kDirtyTile; ++ty)
        MarkTiles(ty, r.left() / kDirtyTile, r.right() / kDirtyTile);
    dirty_ |= r;
    if (wasClean && onChanged_) onChanged_();
}

void TCanvas::MarkLinesChanged(std::span<const TLine> lines, int width) {
    if (lines.empty() || image_.isNull()) return;
    const bool wasClean = dirty_.isEmpty();
    // Every pixel a line paints lies within `reach` of a point of the line (TLineRule), so in a
    // row of tiles it lies within `reach` of the part of the line in that row widened by
    // `reach` above and below. Worked out in double: end points may be anywhere in the int
    // range, and a pixel of slack covers the rounding.
    const double reach = double(PenReach(width) + 1);
    const int w = image_.width(), h = image_.height();
    int boundsLeft = w, boundsRight = -1, boundsTop = h, boundsBottom = -1;
    const auto extend = [&](int l, int t, int r, int b) {
        boundsLeft = std::min(boundsLeft, l);
        boundsTop = std::min(boundsTop, t);
        boundsRight = std::max(boundsRight, r);
        boundsBottom = std::max(boundsBottom, b);
    };
    for (const TLine& line : lines) {
        const double ax = line.From.x(), ay = line.From.y();
        const double bx = line.To.x(), by = line.To.y();
        const double top = std::max(std::min(ay, by) - reach, 0.0);
        const double bottom = std::min(std::max(ay, by) + reach, double(h - 1));
        if (top > bottom) continue;
        const int firstRow = int(top) / kDirtyTile, lastRow = int(bottom) / kDirtyTile;
        // The columns [floor(lo - reach), ceil(hi + reach)] within the image, or none.
        const auto columns = [&](double lo, double hi, int& l, int& r) {
            l = int(std::max<std::int64_t>(FloorInt(lo - reach), 0));
            r = int(std::min<std::int64_t>(-FloorInt(-(hi + reach)), w - 1));
            return l <= r;
        };
        int l, r;
        if (std::min(std::abs(bx - ax), std::abs(by - ay)) <= 2 * kDirtyTile) {
            // Short, level or upright: its box holds few tiles that its path would not, and is
            // much cheaper to mark, as most lines of a move are short.
            if (!columns(std::min(ax, bx), std::max(ax, bx), l, r)) continue;
            for (int ty = firstRow; ty <= lastRow; ++ty)
                MarkTiles(ty, l / kDirtyTile, r / kDirtyTile);
            extend(l, int(top), r, int(bottom));
            continue;
        }
        // The line's x as a function of its y; the rows [y0, y1] of a tile row, widened by
        // reach, are cut to the line's own. A product, not a quotient, a tile row.
        const double lowY = std::min(ay, by), highY = std::max(ay, by);
        const double slope = (bx - ax) / (by - ay);
        int left = w, right = -1, upper = h, lower = -1;
        for (int ty = firstRow; ty <= lastRow; ++ty) {
            const double y0 = std::clamp(double(ty) * kDirtyTile - reach, lowY, highY);
            const double y1 = std::clamp(double(ty + 1) * kDirtyTile - 1 + reach, lowY, highY);
            const double x0 = ax + (y0 - ay) * slope, x1 = ax + (y1 - ay) * slope;
            if (!columns(std::min(x0, x1), std::max(x0, x1), l, r)) continue;
            MarkTiles(ty, l / kDirtyTile, r / kDirtyTile);
            left = std::min(left, l);
            right = std::max(right, r);
            upper = std::min(upper, std::max(ty * kDirtyTile, int(top)));
            lower = std::max(lower, std::min(ty * kDirtyTile + kDirtyTile - 1, int(bottom)));
        }
        if (right >= left) extend(left, upper, right, lower);
    }
    if (boundsRight < boundsLeft) return;
    dirty_ |= QRect(QPoint(boundsLeft, boundsTop), QPoint(boundsRight, boundsBottom));
    if (wasClean && onChanged_) onChanged_();
}

QRegion TCanvas::DirtyRegion() const {
    if (dirty_.isEmpty()) return {};
    // Runs of marked tiles, one band a row of tiles, a band joined to the one above when its
    // runs are the same: the banded order QRegion keeps itself, in as few rectangles.
    std::vector<QRect> rects;
    const int w = image_.width(), h = image_.height();
    std::size_t bandStart = 0; // the rectangles of the band above
    for (int ty = dirty_.top() / kDirtyTile; ty <= dirty_.bottom() / kDirtyTile; ++ty) {
        const std::uint64_t* row =
            dirtyTiles_.data() + std::size_t(ty) * std::size_t(wordsPerTileRow_);
        const int top = ty * kDirtyTile, height = std::min(kDirtyTile, h - top);
        const std::size_t start = rects.size();
        int tile = 0;
        while (tile < tileColumns_) {
            // The next marked tile, then the next unmarked one after it.
            int word = tile / 64;
            std::uint64_t bits = row[word] & (~std::uint64_t(0) << (tile % 64));
            while (!bits && ++word < wordsPerTileRow_)
                bits = row[word];
            if (!bits) break;
            const int first = word * 64 + std::countr_zero(bits);
            bits = ~row[word] & (~std::uint64_t(0) << (first % 64));
            while (!bits && ++word < wordsPerTileRow_)
                bits = ~row[word];
            const int end =
                bits ? std::min(word * 64 + std::countr_zero(bits), tileColumns_) : tileColumns_;
            const int left = first * kDirtyTile;
            rects.emplace_back(left, top, std::min(end * kDirtyTile, w) - left, height);
            tile = end;
        }
        const std::size_t count = rects.size() - start;
        const bool same = count > 0 && count == start - bandStart &&
                          rects[bandStart].bottom() + 1 == top &&
                          std::equal(rects.begin() + std::ptrdiff_t(start), rects.end(),
                                     rects.begin() + std::ptrdiff_t(bandStart),
                                     [](const QRect& a, const QRect& b) {
                                         return a.left() == b.left() && a.right() == b.right();
                                     });
        if (same) {
            for (std::size_t i = bandStart; i < start; ++i)
                rects[i].setBottom(top + height - 1);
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
        // Only the rows of tiles that can hold marks.
        const std::size_t words = std::size_t(wordsPerTileRow_);
        const std::size_t first = std::size_t(dirty_.top() / kDirtyTile) * words;
        const std::size_t end = std::size_t(dirty_.bottom() / kDirtyTile + 1) * words;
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
