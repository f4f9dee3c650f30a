#pragma once

#include "raster/TColor.h"
#include "raster/TLine.h"
#include "raster/TLineRasteriser.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <span>

namespace skrivel {

// A drawing surface over a QImage with a current pen position, as the drawing code expects of
// a canvas. Lines go through our own rasteriser (raster/TLineRule.h says which pixels they
// cover); nothing is antialiased, so flood fill sees exact colours. Every int argument is safe.
class TCanvas {
public:
    TCanvas(int width = 0, int height = 0);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    // Keeps the pixels that still fit; new area is white. Throws EOutOfMemory, leaving the
    // canvas as it was, when a bitmap of that size cannot be had.
    void SetSize(int width, int height);
    // The same for a caller that paints every pixel next: what the pixels are until then is
    // undefined, which saves whitening and copying a big canvas.
    void SetSizeToRepaint(int width, int height);

    const QImage& Image() const { return image_; }

    int PenWidth() const { return penWidth_; }
    void SetPenWidth(int width) { penWidth_ = width; }
    TColor PenColor() const { return penColor_; }
    void SetPenColor(TColor color) { penColor_ = color; }
    void SetBrushColor(TColor color) { brushColor_ = color; }

    QPoint PenPos() const { return penPos_; }
    void MoveTo(int x, int y) { penPos_ = QPoint(x, y); }
    // Draws from the pen position to (x, y) and moves the pen there.
    void LineTo(int x, int y);
    // Draws the lines in order with the current pen, as MoveTo and LineTo would.
    void DrawLines(std::span<const TLine> lines);
    // The pixels, for drawing one canvas in bands on several threads at once (TLinePen::Draw,
    // each band its own rows). Call on one thread before the bands start; report the change
    // afterwards with MarkChanged.
    TPixelRows PixelRows();
    void MarkChanged(const QRect& rect);

    // Fills [left, right) x [top, bottom) with the brush colour, clipped to the image.
    void FillRect(int left, int top, int right, int bottom);

    // The colour at (x, y), or CLR_INVALID outside the image.
    static constexpr TColor CLR_INVALID = 0xFFFFFFFF;
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // Surface fill: the 4-connected area of `color` around (x, y) takes the brush colour.
    void FloodFill(int x, int y, TColor color);

    // Sees every line drawn with its end points, before clipping, in drawing order; for tests
    // and diagnostics.
    using TLineObserver = std::function<void(QPoint from, QPoint to)>;
    void SetLineObserver(TLineObserver observer) { lineObserver_ = std::move(observer); }
    bool HasLineObserver() const { return bool(lineObserver_); }
    void ObserveLines(std::span<const TLine> lines) const;

    // The part of the image changed since the last call; the view repaints only that.
    QRect TakeDirty();
    // Called when the canvas goes from unchanged to changed, so a view can schedule a repaint.
    void SetOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

    // The bounding box of the pixels a line, or lines, of that width can cover, clipped to the
    // image.
    QRect LineBounds(const TLine& line, int width) const;
    QRect LinesBounds(std::span<const TLine> lines, int width) const;

private:
    struct TBuffer;
    QImage image_;
    TBuffer* buffer_ = nullptr; // ours, when image_ was made by SetSizeToRepaint
    int penWidth_ = 1;
    TColor penColor_ = clBlack;
    TColor brushColor_ = clWhite;
    QPoint penPos_;
    QRect dirty_;
    std::function<void()> onChanged_;
    TLineObserver lineObserver_;
    // The pen lines were last drawn with, kept while width and colour stay: making one costs
    // more than the lines of a move.
    std::unique_ptr<TLinePen> linePen_;
};

} // namespace skrivel
