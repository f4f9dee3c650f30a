#pragma once

#include "drawing/IDrawSettings.h"
#include "drawing/TSegments.h"
#include "platform/TCanvas.h"

#include <cstdint>
#include <vector>

// The drawing: the stroke list, the canvas centre and mirror fan, and the routines that build
// the picture on the canvas from them. The window feeds it pointer input and commands.
class TDrawingEngine {
public:
    TDrawingEngine(TCanvas& canvas, const IDrawSettings& settings);

    // Stroke slots; entries at or beyond StrokeCount are stale and never drawn.
    std::vector<TSegments> Strokes;
    std::int32_t StrokeCount = 0;
    // True from a left press on the canvas to its release.
    bool Drawing = false;
    std::int32_t CenterX = 0;
    std::int32_t CenterY = 0;

    // The mirror fan derived at the last left press; MirrorCount 0 means no mirrors.
    double FirstMirrorAngle = 0.0;
    double MirrorStep = 0.0;
    std::int32_t MirrorCount = 0;

    static constexpr int kStrokeGrowth = 10;
    static constexpr int kPointGrowth = 100;

    TCanvas& Canvas() { return canvas_; }

    // Ten empty slots and no strokes.
    void InitStrokes();

    // Pointer input, in canvas pixels.
    void BeginStroke(int x, int y);
    void AddPoint(int x, int y);
    void EndStroke();
    // Fills the area of the pixel's colour around (x, y) with the fill colour; records nothing.
    void FillAt(int x, int y);

    // Segment k (point k-1 to point k) of a stroke, with its rotated copies and mirror images.
    void DrawSegment(std::int32_t strokeIndex, std::int32_t k);
    void ClearImage();
    // Clears, draws the guides, then every stroke, under the hourglass.
    void RedrawAll();
    void DrawMirrors();

    void Undo();
    void Clear();

    // Derives the mirror fan from the kaleidoscope settings.
    void SpinEdit1Exit();
    // Angle of mirror j, unreduced.
    long double MirrorAngleOf(std::int32_t j) const {
        return j * (long double)MirrorStep + FirstMirrorAngle;
    }
    // The mirrors just below and above the point's angle.
    void FindMirrorSector(const TStrokePoint& P, std::int32_t& Lower, std::int32_t& Upper) const;
    // Reflects A and B in mirror J (offsets only) and draws the line between the images.
    void ReflectSegment(std::int32_t J, TStrokePoint& A, TStrokePoint& B);
    // The ray end offset (dx, dy up) of a guide at angle a on a canvas of w x h.
    void RayEnd(double a, int w, int h, std::int32_t& dx, std::int32_t& dy) const;

    // The canvas has become w x h: resize the bitmap, move the centre, scale the strokes about
    // it and redraw.
    void CanvasResized(int w, int h);

private:
    void Line(long double x0, long double y0, long double x1, long double y1);

    TCanvas& canvas_;
    const IDrawSettings& settings_;
};
