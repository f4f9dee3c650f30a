#include "raster/TCanvas.h"

#include "base/Exceptions.h"
#include "raster/TFloodFill.h"
#include "raster/TLineRasteriser.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdint>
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
            QStringLiteral("Not enough memory for a %1 x %2 canvas").arg(width).arg(height));
    if (white) image.fill(ColorToRgb(clWhite));
    return image;
}

} // namespace

TCanvas::TCanvas(int width, int height)
    : image_(NewImage(std::max(width, 0), std::max(height, 0))) {}

void TCanvas::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == image_.width() && height == image_.height()) return;
    QImage resized = NewImage(width, height);
    const int w = std::min(width, image_.width());
    const int h = std::min(height, image_.height());
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(image_.constScanLine(y)), w,
                    reinterpret_cast<QRgb*>(resized.scanLine(y)));
    image_ = std::move(resized);
    dirty_ = QRect();
    MarkChanged(image_.rect());
}

// Pixels of our own under the image, so that the next resize can take them again: the pages
// of a big canvas are not given back and faulted in anew each time.
struct TCanvas::TBuffer {
    uchar* Data = nullptr;
    std::size_t Bytes = 0;
    std::atomic<int> Users{1}; // the canvas and every image over it

    static void Release(void* info) {
        auto* b = static_cast<TBuffer*>(info);
        if (--b->Users == 0) {
            std::free(b->Data);
            delete b;
        }
    }
};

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
        const auto fail = [&] {
            return EOutOfMemory(
                QStringLiteral("Not enough memory for a %1 x %2 canvas").arg(width).arg(height));
        };
        // Below 2^62 as a product of two ints; bytes then holds it times four.
        auto* data = std::uint64_t(width) * std::uint64_t(height) < (std::uint64_t(1) << 60)
                         ? static_cast<uchar*>(std::malloc(bytes))
                         : nullptr;
        if (!data) throw fail();
        auto* fresh = new TBuffer;
        fresh->Data = data;
        fresh->Bytes = bytes;
        QImage image(data, width, height, qsizetype(width) * qsizetype(sizeof(QRgb)),
                     QImage::Format_RGB32, &TBuffer::Release, fresh);
        if (image.isNull()) { // too big for an image: it never took the buffer
            TBuffer::Release(fresh);
            throw fail();
        }
        ++fresh->Users;
        image_ = std::move(image);
        if (buffer_) TBuffer::Release(buffer_);
        buffer_ = fresh;
    }
    dirty_ = QRect();
    MarkChanged(image_.rect());
}

QRect TCanvas::LineBounds(const TLine& line, int width) const {
    // In 64 bits: end points and reach anywhere in the int range.
    const std::int64_t reach = std::max(width, 1) / 2 + 1;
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
    DrawLines({&line, 1});
}

void TCanvas::DrawLines(std::span<const TLine> lines) {
    if (lines.empty()) return;
    ObserveLines(lines);
    penPos_ = lines.back().To;
    if (image_.isNull()) return;
    const TPixelRows rows = RowsOf(image_);
    const QRgb colour = ColorToRgb(penColor_);
    if (!linePen_ || linePen_->Width() != penWidth_ || linePen_->Colour() != colour)
        linePen_ = std::make_unique<TLinePen>(penWidth_, colour);
    for (const TLine& line : lines)
        if (linePen_->Bottom(line) >= 0 && linePen_->Top(line) < rows.Height)
            linePen_->Draw(rows, 0, rows.Height, line);
    MarkChanged(LinesBounds(lines, penWidth_));
}

TPixelRows TCanvas::PixelRows() {
    if (image_.isNull()) return {};
    // Detaches the image here, once, rather than in every band.
    return RowsOf(image_);
}

void TCanvas::ObserveLines(std::span<const TLine> lines) const {
    if (!lineObserver_) return;
    for (const TLine& line : lines)
        lineObserver_(line.From, line.To);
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

void TCanvas::SetPixel(int x, int y, TColor color) {
    if (!image_.valid(x, y)) return;
    reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = ColorToRgb(color);
    MarkChanged(QRect(x, y, 1, 1));
}

void TCanvas::FloodFill(int x, int y, TColor color) {
    if (!image_.valid(x, y)) return;
    MarkChanged(FloodFillSurface(image_, x, y, ColorToRgb(color), ColorToRgb(brushColor_)));
}

void TCanvas::MarkChanged(const QRect& rect) {
    const QRect r = rect.intersected(image_.rect());
    if (r.isEmpty()) return;
    const bool wasClean = dirty_.isEmpty();
    dirty_ |= r;
    if (wasClean && onChanged_) onChanged_();
}

QRect TCanvas::TakeDirty() {
    const QRect r = dirty_;
    dirty_ = QRect();
    return r;
}

} // namespace skrivel
