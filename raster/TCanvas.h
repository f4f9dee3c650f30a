// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "raster/TColor.h"
#include "raster/TLine.h"
#include "raster/TLineRasteriser.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace skrivel {

class TWorkerPool;

// A drawing surface over a QImage with a current pen position, as the drawing code expects of
// a canvas. Lines go through our own rasteriser (raster/TLineRule.h says which pixels they
// cover); nothing is antialiased, so flood fill sees exact colours. Every int argument is safe.
class TCanvas {
public:
    explicit TCanvas(int width = 0, int height = 0);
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
    // Starts making room for a canvas of up to this many bytes on a thread of its own, its
    // pages faulted in there while the caller goes on: the next SetSizeToRepaint to a new size
    // that fits takes it (and later ones within it keep it, as the canvas's own buffer), so
    // the resizes as a window is first framed and maximised fault in nothing. Nothing is made
    // when no thread can be had.
    static void PrepareRoom(std::size_t bytes);
    // Frees the room made ahead if no canvas took it.
    static void ReleasePreparedRoom();

    const QImage& Image() const { return image_; }

    // Memory for the pixels, where a view shows them from: Data null where there is none, and
    // the canvas takes its own. Free is called once, when neither the canvas nor any image over
    // the memory uses it any more, on whichever thread lets go of it last.
    struct TPixelMemory {
        uchar* Data = nullptr;
        std::function<void()> Free;
    };
    using TPixelSource = std::function<TPixelMemory(std::size_t bytes)>;
    // Where the pixels' memory comes from from now on, for every new size; the pixels move
    // there at once. Null goes back to memory of the canvas's own, the pixels staying put.
    void SetPixelSource(TPixelSource source);

    // The pen LineTo draws with.
    int PenWidth() const { return pen_.Width; }
    void SetPenWidth(int width) { pen_.Width = width; }
    TColor PenColor() const { return pen_.Color; }
    void SetPenColor(TColor color) { pen_.Color = color; }
    void SetBrushColor(TColor color) { brushColor_ = color; }

    QPoint PenPos() const { return penPos_; }
    void MoveTo(int x, int y) { penPos_ = QPoint(x, y); }
    // Draws from the pen position to (x, y) and moves the pen there.
    void LineTo(int x, int y);
    // Draws the lines in order with the pen, and leaves the pen position at the last line's end.
    void DrawLines(std::span<const TLine> lines, const TPen& pen);
    // The same, in bands of rows across the pool (at most `threads` of its threads, 0: all) when
    // the lines are many and that has lately been the faster way: the pen is opaque, so each
    // pixel ends the same whichever line wrote it last.
    void DrawLines(std::span<const TLine> lines, const TPen& pen, TWorkerPool* pool,
                   int threads = 0);
    // The pixels, for drawing one canvas in bands on several threads at once (TLinePen::Draw,
    // each band its own rows). Call on one thread before the bands start; report the change
    // afterwards with MarkChanged.
    TPixelRows PixelRows();
    void MarkChanged(const QRect& rect);
    // Marks for pixels drawn onto PixelRows(), one set for each band of rows drawn apart (each
    // on a thread of its own, marking only its own rows), then handed back together: cheaper
    // than MarkChanged of a box over all of them.
    [[nodiscard]] TSpanMarks RowMarks() { return NewMarks(); }
    void MarkDrawn(std::span<const TSpanMarks> marks);

    // Fills [left, right) x [top, bottom) with the brush colour, clipped to the image.
    void FillRect(int left, int top, int right, int bottom);

    // The colour at (x, y), or CLR_INVALID outside the image.
    static constexpr TColor CLR_INVALID = 0xFFFFFFFF;
    [[nodiscard]] TColor Pixel(int x, int y) const;

    // Surface fill: the 4-connected area of `color` around (x, y) takes the brush colour.
    void FloodFill(int x, int y, TColor color);

    // Sees every line drawn with its end points, before clipping, and its pen, in drawing order;
    // for tests and diagnostics.
    using TLineObserver = std::function<void(const TLine& line, const TPen& pen)>;
    void SetLineObserver(TLineObserver observer) { lineObserver_ = std::move(observer); }
    bool HasLineObserver() const { return bool(lineObserver_); }
    void ObserveLines(std::span<const TLine> lines, const TPen& pen) const;

    // The part of the image changed since the last call, kept row by row in columns of
    // kDirtyTile pixels: lines mark the spans they write, so a move whose lines spread over the
    // canvas repaints little more than its ink. TakeDirtyRegion gives the marks, clipped to the
    // image; TakeDirty the bounding box of the changed pixels. Both start the next change
    // afresh.
    static constexpr int kDirtyTile = TSpanMarks::kColumns;
    QRegion TakeDirtyRegion();
    QRect TakeDirty();
    // The marks as they stand, for a view that covers them in its own way before TakeDirty:
    // rows [Top, Bottom] of Bits, a bit for each kDirtyTile pixels of a row (the last column
    // cut at Width), row after row WordsPerRow words apart.
    struct TDirtyRows {
        const std::uint64_t* Bits = nullptr;
        std::ptrdiff_t WordsPerRow = 0;
        int Width = 0, Top = 0, Bottom = -1;
    };
    TDirtyRows DirtyRows() const;
    // The changed area as it stands, without taking it.
    QRegion DirtyRegion() const;
    // Called when the canvas goes from unchanged to changed, so a view can schedule a repaint.
    void SetOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

    // The bounding box of the pixels a line, or lines, of that width can cover, clipped to the
    // image.
    [[nodiscard]] QRect LineBounds(const TLine& line, int width) const;
    [[nodiscard]] QRect LinesBounds(std::span<const TLine> lines, int width) const;

private:
    struct TBuffer;
    QImage image_;
    TPen pen_;
    TBuffer* buffer_ = nullptr; // ours, when image_ was made by SetSizeToRepaint
    TPixelSource pixelSource_;
    TColor brushColor_ = clWhite;
    QPoint penPos_;
    // An image over a buffer of our own, which becomes buffer_.
    QImage NewOwnImage(int width, int height, bool white, bool takeRoom = false);
    // Marks over the image's rows, their box empty.
    TSpanMarks NewMarks();
    void TakeMarks(const TSpanMarks& marks);
    void ResetDirtyTiles();
    void ClearDirty();
    // A bit for each kDirtyTile pixels of a row, row by row; dirty_ bounds the changed pixels,
    // so only the rows it spans can hold marks.
    int tileColumns_ = 0, wordsPerRow_ = 0;
    std::vector<std::uint64_t> dirtyTiles_;
    QRect dirty_;
    // Seconds a span, lately, of many lines drawn here ([0]) and in bands on the pool ([1]).
    struct TPace {
        double seconds[2] = {-1, -1};
        unsigned draws = 0;
        bool UsePool();
        void Took(bool pool, double secondsPerSpan);
    };
    TPace paceOf_;
    // Lines sorted into bands of rows, kept from one drawing in bands to the next.
    std::vector<std::uint32_t> bandStart_, bandLines_;
    std::vector<std::pair<int, int>> lineBands_;
    std::function<void()> onChanged_;
    TLineObserver lineObserver_;
    // The pen lines were last drawn with, kept while width and colour stay: making one costs
    // more than the lines of a move.
    std::unique_ptr<TLinePen> linePen_;
};

} // namespace skrivel
