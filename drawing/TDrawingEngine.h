#pragma once

#include "drawing/TDrawSettings.h"
#include "drawing/TGeometry.h"
#include "drawing/TSegments.h"
#include "raster/TCanvas.h"
#include "raster/TLineRasteriser.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

namespace skrivel {

class TWorkerPool;

// The drawing: the strokes, the canvas centre and mirror fan, and the routines that build the
// picture on the canvas from them. The window feeds it pointer input, commands and settings.
//
// Settings are pushed with SetSettings whenever a control changes. The engine takes each part
// at one moment only:
// - pen colour and width: at the left press that begins a stroke (BeginStroke), for the whole
//   stroke and every later redraw of it;
// - fill colour: at the fill (FillAt);
// - rotation (degrees, times, active) and whether the kaleidoscope is active: at every segment
//   drawn, live or by a redraw, so a change during a drag applies from the next segment;
// - first mirror angle and angle between mirrors: only when DeriveMirrorFan runs, which the
//   window calls at each left press; redraws use the fan of the last press;
// - show mirrors: whenever the guides are drawn (every redraw, and Clear).
class TDrawingEngine {
public:
    // Full redraws share their work out over the pool's threads (the shared pool by default).
    explicit TDrawingEngine(std::shared_ptr<TCanvas> canvas, TWorkerPool* pool = nullptr);
    ~TDrawingEngine();

    TCanvas& Canvas() { return *canvas_; }
    const TCanvas& Canvas() const { return *canvas_; }

    void SetSettings(const TDrawSettings& settings) { settings_ = settings; }
    const TDrawSettings& Settings() const { return settings_; }
    // Threads a full redraw may use, the calling one included; 0 for all the pool has.
    void SetRedrawThreads(int threads) { redrawThreads_ = threads; }

    // ---- the drawing, read-only ----
    std::int32_t StrokeCount() const { return std::int32_t(strokes_.size()); }
    const TSegments& Stroke(std::int32_t i) const { return strokes_[std::size_t(i)]; }
    // True from a left press on the canvas to its release.
    bool Drawing() const { return drawing_; }
    QPoint Centre() const { return {centreX_, centreY_}; }
    const TMirrorFan& MirrorFan() const { return fan_; }
    // Memory held by the strokes.
    std::size_t StoredBytes() const;

    // ---- layout: the canvas keeps its design fractions of the window's outer size ----
    void CaptureLayoutRatios(const QRect& designCanvas, QSize designWindow);
    // Where the canvas goes in a window of this outer size; never below 1 x 1.
    QRect CanvasPlace(QSize outer) const;

    // ---- pointer input, in canvas pixels ----
    // No strokes.
    void InitStrokes();
    // When memory runs out, the stroke ends where it did and ENotEnoughMemory is thrown; what
    // was drawn stays and the rest of the drag adds nothing.
    void BeginStroke(int x, int y);
    void AddPoint(int x, int y);
    void EndStroke();
    // Fills the area of the pixel's colour around (x, y) with the fill colour; records nothing.
    void FillAt(int x, int y);

    // ---- drawing ----
    // Segment k (point k-1 to point k) of a stroke, with its rotated copies and mirror images.
    void DrawSegment(std::int32_t strokeIndex, std::int32_t k);
    void ClearImage();
    // Clears, draws the guides, then every segment of every stroke: the same pixels as drawing
    // them one by one in order, on as many threads as the pool has.
    void RedrawAll();
    void DrawMirrors();
    void Undo();
    void Clear();

    // ---- kaleidoscope ----
    // Derives the mirror fan from the kaleidoscope settings.
    void DeriveMirrorFan();
    TMirrorSector FindMirrorSector(const TStrokePoint& P) const;
    // The images of A and B in mirror J (offsets only); draws the line between them.
    TSegmentImage ReflectSegment(std::int32_t J, const TStrokePoint& A, const TStrokePoint& B);
    // The end offset (dx, dy up) of a guide ray at angle a on a canvas of w x h.
    QPoint RayEnd(double a, int w, int h) const;

    // The canvas has become w x h: resize the bitmap, move the centre, scale the strokes about
    // it and redraw. Throws EOutOfMemory, changing nothing, when the bitmap cannot be had.
    void CanvasResized(int w, int h);
    // Scales every point of every stroke about the centre, sx across and sy down.
    void ScaleStrokes(double sx, double sy);

private:
    TSegmentContext Context() const;
    void DrawLines(std::span<const TLine> lines, int width, TColor color);
    // The guide lines DrawMirrors draws, with their pen; none when they are not shown.
    struct TGuides {
        int Width = 1;
        TColor Color = clBlack;
        std::vector<TLine> Lines;
    };
    TGuides MirrorGuides() const;
    // Every segment of every stroke, in bands of rows on `threads` threads. With more than one
    // band, each band first clears its rows and draws the guides; with one, the caller does.
    void DrawStrokes(const TPixelRows& rows, int threads, const TGuides& guides);
    const TFastGeometry& Geometry() const;
    void Line(long double x0, long double y0, long double x1, long double y1);

    std::shared_ptr<TCanvas> canvas_;
    TWorkerPool* pool_;
    int redrawThreads_ = 0;
    TDrawSettings settings_;
    std::vector<TSegments> strokes_;
    bool drawing_ = false;
    std::int32_t centreX_ = 0;
    std::int32_t centreY_ = 0;
    TMirrorFan fan_;
    double leftRatio_ = 0.0;
    double topRatio_ = 0.0;
    double widthRatio_ = 0.0;
    double heightRatio_ = 0.0;
    // The fast geometry of the current context, made again when the context changes.
    mutable std::unique_ptr<TFastGeometry> geometry_;
    std::vector<TLine> segmentLines_;
};

} // namespace skrivel
