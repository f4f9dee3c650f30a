#pragma once

#include "drawing/TDrawSettings.h"
#include "drawing/TSegments.h"
#include "raster/TCanvas.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

namespace skrivel {

// The mirror fan derived from the kaleidoscope settings at a left press. Mirror j is the line
// through the centre at angle j * MirrorStep + FirstMirrorAngle; no mirrors when MirrorCount is 0.
struct TMirrorFan {
    double FirstMirrorAngle = 0.0;
    double MirrorStep = 0.0;
    std::int32_t MirrorCount = 0;

    // Angle of mirror j, unreduced.
    long double MirrorAngle(std::int32_t j) const {
        return j * (long double)MirrorStep + FirstMirrorAngle;
    }
};

// The mirrors just below and above a point's angle.
struct TMirrorSector {
    std::int32_t Lower = 0;
    std::int32_t Upper = 0;
    bool operator==(const TMirrorSector&) const = default;
};

// Two images of a segment's ends.
struct TSegmentImage {
    TStrokePoint A, B;
};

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
    explicit TDrawingEngine(std::shared_ptr<TCanvas> canvas);

    TCanvas& Canvas() { return *canvas_; }
    const TCanvas& Canvas() const { return *canvas_; }

    void SetSettings(const TDrawSettings& settings) { settings_ = settings; }
    const TDrawSettings& Settings() const { return settings_; }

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
    void BeginStroke(int x, int y);
    void AddPoint(int x, int y);
    void EndStroke();
    // Fills the area of the pixel's colour around (x, y) with the fill colour; records nothing.
    void FillAt(int x, int y);

    // ---- drawing ----
    // Segment k (point k-1 to point k) of a stroke, with its rotated copies and mirror images.
    void DrawSegment(std::int32_t strokeIndex, std::int32_t k);
    void ClearImage();
    // Clears, draws the guides, then every stroke.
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
    // it and redraw.
    void CanvasResized(int w, int h);

private:
    void Line(long double x0, long double y0, long double x1, long double y1);

    std::shared_ptr<TCanvas> canvas_;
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
};

} // namespace skrivel
