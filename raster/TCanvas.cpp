#include "raster/TCanvas.h"

#include "raster/Exceptions.h"
#include "raster/TLineRasteriser.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace skrivel {

namespace {

TPixelRows RowsOf(QImage& image) {
    return {reinterpret_cast<QRgb*>(image.bits()),
            image.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb)), image.width(), image.height()};
}

QImage NewImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull() && width > 0 && height > 0)
        throw EOutOfMemory(
            QStringLiteral("Not enough memory for a %1 x %2 canvas").arg(width).arg(height));
    image.fill(ColorToRgb(clWhite));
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
    RasteriseLines(rows, lines, penWidth_, ColorToRgb(penColor_), 0, rows.Height);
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
    const QRgb target = ColorToRgb(color);
    const QRgb fill = ColorToRgb(brushColor_);
    if (target == fill) return;
    const int w = image_.width(), h = image_.height();
    QRgb* bits = reinterpret_cast<QRgb*>(image_.bits());
    const qsizetype stride = image_.bytesPerLine() / qsizetype(sizeof(QRgb));
    int minX = x, maxX = x, minY = y, maxY = y;

    // Span fill: each popped seed is widened to its whole run, then the runs above and below
    // it are seeded once each.
    std::vector<QPoint> seeds{QPoint(x, y)};
    while (!seeds.empty()) {
        const QPoint s = seeds.back();
        seeds.pop_back();
        QRgb* row = bits + s.y() * stride;
        if (row[s.x()] != target) continue;
        int left = s.x(), right = s.x();
        while (left > 0 && row[left - 1] == target)
            --left;
        while (right < w - 1 && row[right + 1] == target)
            ++right;
        std::fill(row + left, row + right + 1, fill);
        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, s.y());
        maxY = std::max(maxY, s.y());
        for (const int ny : {s.y() - 1, s.y() + 1}) {
            if (ny < 0 || ny >= h) continue;
            const QRgb* next = bits + ny * stride;
            for (int i = left; i <= right; ++i) {
                if (next[i] != target) continue;
                seeds.emplace_back(i, ny);
                while (i < right && next[i + 1] == target)
                    ++i;
            }
        }
    }
    MarkChanged(QRect(QPoint(minX, minY), QPoint(maxX, maxY)));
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
