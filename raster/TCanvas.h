#pragma once

#include "raster/TColor.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>

class QPainter;

namespace skrivel {

// A drawing surface over a QImage with a current pen position, as the drawing code expects of
// a canvas. All drawing is aliased so that flood fill sees exact colours. One painter stays open
// across many lines and is closed only when the pixels are touched directly or shown.
class TCanvas {
public:
    TCanvas(int width = 0, int height = 0);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    // Keeps the pixels that still fit; new area is white.
    void SetSize(int width, int height);

    // The finished pixels. Closes the open painter first.
    const QImage& Image();

    int PenWidth() const { return penWidth_; }
    void SetPenWidth(int width);
    TColor PenColor() const { return penColor_; }
    void SetPenColor(TColor color);
    void SetBrushColor(TColor color) { brushColor_ = color; }

    QPoint PenPos() const { return penPos_; }
    void MoveTo(int x, int y) { penPos_ = QPoint(x, y); }
    // Draws from the pen position to (x, y) and moves the pen there.
    void LineTo(int x, int y);
    // Fills with the brush colour, clipped to the image.
    void FillRect(const QRect& rect);

    // The colour at (x, y), or CLR_INVALID outside the image.
    static constexpr TColor CLR_INVALID = 0xFFFFFFFF;
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // Surface fill: the 4-connected area of `color` around (x, y) takes the brush colour.
    void FloodFill(int x, int y, TColor color);

    // Sees every LineTo with its end points, before clipping; for tests and diagnostics.
    void SetLineObserver(std::function<void(QPoint from, QPoint to)> observer) {
        lineObserver_ = std::move(observer);
    }

    // The part of the image changed since the last call; the view repaints only that.
    QRect TakeDirty();
    // Called when the canvas goes from unchanged to changed, so a view can schedule a repaint.
    void SetOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

private:
    QPainter& Painter();
    void EndPaint();
    void ApplyPen();
    void MarkDirty(const QRect& rect);

    QImage image_;
    std::unique_ptr<QPainter> painter_;
    bool penChanged_ = true;
    int penWidth_ = 1;
    TColor penColor_ = clBlack;
    TColor brushColor_ = clWhite;
    QPoint penPos_;
    QRect dirty_;
    std::function<void()> onChanged_;
    std::function<void(QPoint, QPoint)> lineObserver_;
};

} // namespace skrivel
