#pragma once

#include "raster/TColor.h"

#include <QImage>
#include <QPoint>

namespace skrivel {

// The peer of TCanvas for line drawing: what a plain QImage + QPainter program does, a new
// painter for every line. Same pen (aliased, solid, round caps and joins), same pixels.
class TNaivePainterCanvas {
public:
    TNaivePainterCanvas(int width, int height);

    QImage& Image() { return image_; }
    void SetPen(int width, TColor color);
    void MoveTo(int x, int y) { penPos_ = QPoint(x, y); }
    void LineTo(int x, int y);

private:
    QImage image_;
    int penWidth_ = 1;
    TColor penColor_ = clBlack;
    QPoint penPos_;
};

} // namespace skrivel
