#include "raster/TCanvas.h"

#include "raster/TFloodFill.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace skrivel {

namespace {

// Beyond this the raster engine's fixed-point maths is no longer exact, so lines are clipped
// to the image first. Ordinary strokes never come near it.
constexpr int kRasterLimit = 1 << 20;

// Liang-Barsky clip of p0-p1 to r; false when nothing of the line is inside.
bool ClipLine(const QRectF& r, QPointF& p0, QPointF& p1) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = p1.x() - p0.x(), dy = p1.y() - p0.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {p0.x() - r.left(), r.right() - p0.x(), p0.y() - r.top(),
                         r.bottom() - p0.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const QPointF a = p0;
    p0 = a + QPointF(dx * t0, dy * t0);
    p1 = a + QPointF(dx * t1, dy * t1);
    return true;
}

} // namespace

TCanvas::TCanvas(int width, int height)
    : image_(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32) {
    image_.fill(ColorToRgb(clWhite));
}

TCanvas::~TCanvas() {
    EndPaint();
}

void TCanvas::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == image_.width() && height == image_.height()) return;
    EndPaint();
    QImage resized(width, height, QImage::Format_RGB32);
    resized.fill(ColorToRgb(clWhite));
    const int w = std::min(width, image_.width());
    const int h = std::min(height, image_.height());
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(image_.constScanLine(y)), w,
                    reinterpret_cast<QRgb*>(resized.scanLine(y)));
    image_ = std::move(resized);
    dirty_ = QRect();
    MarkDirty(image_.rect());
}

const QImage& TCanvas::Image() {
    EndPaint();
    return image_;
}

void TCanvas::SetPenWidth(int width) {
    if (width != penWidth_) {
        penWidth_ = width;
        penChanged_ = true;
    }
}

void TCanvas::SetPenColor(TColor color) {
    if (color != penColor_) {
        penColor_ = color;
        penChanged_ = true;
    }
}

QPainter& TCanvas::Painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        penChanged_ = true;
    }
    if (penChanged_) ApplyPen();
    return *painter_;
}

void TCanvas::EndPaint() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

void TCanvas::ApplyPen() {
    // A width below one still draws a one-pixel line, as a zero-width pen does.
    QPen pen(ColorToQColor(penColor_), std::max(penWidth_, 1), Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    painter_->setPen(pen);
    penChanged_ = false;
}

void TCanvas::LineTo(int x, int y) {
    const QPoint from = penPos_;
    const QPoint to(x, y);
    penPos_ = to;
    if (lineObserver_) lineObserver_(from, to);
    if (image_.isNull()) return;
    const int reach = std::max(penWidth_, 1) + 2;
    const QRect box = QRect(from, to).normalized().adjusted(-reach, -reach, reach, reach);
    if (!box.intersects(image_.rect())) return;
    QPainter& painter = Painter();
    const auto far = [](const QPoint& p) {
        return std::abs(p.x()) > kRasterLimit || std::abs(p.y()) > kRasterLimit;
    };
    if (far(from) || far(to)) {
        QPointF a(from), b(to);
        if (!ClipLine(QRectF(image_.rect()).adjusted(-reach, -reach, reach, reach), a, b)) return;
        painter.drawLine(QLineF(a, b));
    } else {
        painter.drawLine(from, to);
    }
    MarkDirty(box);
}

void TCanvas::FillRect(const QRect& rect) {
    const QRect r = rect.normalized().intersected(image_.rect());
    if (r.isEmpty()) return;
    EndPaint();
    const QRgb rgb = ColorToRgb(brushColor_);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::fill(row + r.left(), row + r.right() + 1, rgb);
    }
    MarkDirty(r);
}

TColor TCanvas::Pixel(int x, int y) const {
    if (!image_.valid(x, y)) return CLR_INVALID;
    return RgbToColor(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    if (!image_.valid(x, y)) return;
    EndPaint();
    reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = ColorToRgb(color);
    MarkDirty(QRect(x, y, 1, 1));
}

void TCanvas::FloodFill(int x, int y, TColor color) {
    if (!image_.valid(x, y)) return;
    EndPaint();
    MarkDirty(FloodFillSurface(image_, x, y, ColorToRgb(color), ColorToRgb(brushColor_)));
}

void TCanvas::MarkDirty(const QRect& rect) {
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
