/*
 * Draws lines into an image that starts white, each LineTo starting from the stored penPos_.
 */
#include "bench/TNaivePainterCanvas.h"

#include <QPainter>

#include <algorithm>

namespace skrivel {

TNaivePainterCanvas::TNaivePainterCanvas(int width, int height)
    : image_(width, height, QImage::Format_RGB32) {
    image_.fill(ColorToRgb(clWhite));
}

void TNaivePainterCanvas::SetPen(int width, TColor color) {
    // At least 1, because QPen treats width 0 as cosmetic.
    penWidth_ = std::max(width, 1);
    penColor_ = color;
}

void TNaivePainterCanvas::LineTo(int x, int y) {
    const QPoint to(x, y);
    // Local, so painting on image_ has ended before the caller can read it.
    QPainter painter(&image_);
    painter.setPen(
        QPen(ColorToQColor(penColor_), penWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(penPos_, to);
    penPos_ = to;
}

} // namespace skrivel
