#include "drawing/TDrawingEngine.h"

#include "drawing/Numerics.h"
#include "platform/TScreenCursor.h"

#include <cmath>

TDrawingEngine::TDrawingEngine(TCanvas& canvas, const IDrawSettings& settings)
    : canvas_(canvas), settings_(settings) {}

void TDrawingEngine::InitStrokes() {
    Strokes.assign(kStrokeGrowth, TSegments{});
    StrokeCount = 0;
}

void TDrawingEngine::Line(long double x0, long double y0, long double x1, long double y1) {
    canvas_.MoveTo(SaturateCoord(x0), SaturateCoord(y0));
    canvas_.LineTo(SaturateCoord(x1), SaturateCoord(y1));
}

// ---- pointer input ----

void TDrawingEngine::BeginStroke(int x, int y) {
    Drawing = true;
    ++StrokeCount;
    if (std::int32_t(Strokes.size()) - 1 < StrokeCount)
        Strokes.resize(Strokes.size() + kStrokeGrowth);
    TSegments& stroke = Strokes[StrokeCount - 1];
    stroke.Color = settings_.PenColor();
    stroke.PenWidth = settings_.PenWidth();
    stroke.Points.assign(kPointGrowth, TStrokePoint{});
    TStrokePoint& first = stroke.Points[0];
    first.X = SaturateCoord((long double)x - CenterX);
    first.Y = SaturateCoord((long double)y - CenterY);
    ComputePolar(first);
    stroke.LastIndex = 0;
}

void TDrawingEngine::AddPoint(int x, int y) {
    // No stroke to extend: a drag ended by Undo or Clear, or a release nobody pressed for.
    if (!Drawing || StrokeCount <= 0) return;
    TSegments& stroke = Strokes[StrokeCount - 1];
    ++stroke.LastIndex;
    // The length grows in steps; the vector's capacity still grows geometrically.
    if (std::int32_t(stroke.Points.size()) <= stroke.LastIndex)
        stroke.Points.resize(stroke.Points.size() + kPointGrowth);
    TStrokePoint& p = stroke.Points[stroke.LastIndex];
    p.X = SaturateCoord((long double)x - CenterX);
    p.Y = SaturateCoord((long double)y - CenterY);
    ComputePolar(p);
    DrawSegment(StrokeCount - 1, stroke.LastIndex);
}

void TDrawingEngine::EndStroke() {
    if (!Drawing) return;
    Drawing = false;
    if (StrokeCount <= 0) return;
    TSegments& stroke = Strokes[StrokeCount - 1];
    stroke.Points.resize(std::size_t(stroke.LastIndex) + 1);
    stroke.Points.shrink_to_fit();
}

void TDrawingEngine::FillAt(int x, int y) {
    canvas_.SetBrushColor(settings_.FillColor());
    canvas_.FloodFill(x, y, canvas_.Pixel(x, y));
}

// ---- segments ----

void TDrawingEngine::DrawSegment(std::int32_t strokeIndex, std::int32_t k) {
    const double R = double(DegToRad(settings_.RotateDegrees()));
    if (strokeIndex < 0 || strokeIndex >= std::int32_t(Strokes.size())) return;
    const TSegments& stroke = Strokes[strokeIndex];
    if (k < 1 || k > stroke.LastIndex || k >= std::int32_t(stroke.Points.size())) return;
    canvas_.SetPenWidth(stroke.PenWidth);
    canvas_.SetPenColor(stroke.Color);

    const TStrokePoint& p0 = stroke.Points[k - 1];
    const TStrokePoint& p1 = stroke.Points[k];
    Line((long double)CenterX + p0.X, (long double)CenterY + p0.Y, (long double)CenterX + p1.X,
         (long double)CenterY + p1.Y);

    if (settings_.RotateActive()) {
        const int times = settings_.RotateTimes();
        // Angles are advanced in double and never reduced.
        double a1 = p0.Angle, a2 = p1.Angle;
        for (int t = 0; t < times; ++t) {
            a1 = double(a1 + (long double)R);
            a2 = double(a2 + (long double)R);
            Line((long double)CenterX + RoundHalfEven(std::cos((long double)a1) * p0.Radius),
                 (long double)CenterY - RoundHalfEven(std::sin((long double)a1) * p0.Radius),
                 (long double)CenterX + RoundHalfEven(std::cos((long double)a2) * p1.Radius),
                 (long double)CenterY - RoundHalfEven(std::sin((long double)a2) * p1.Radius));
        }
    }

    if (settings_.KaleidoscopeActive() && MirrorCount > 0) {
        // The wedge is chosen by the segment's first point; two chains of images leave it,
        // each image reflected from the previous one's whole-pixel position.
        std::int32_t lower = 0, upper = 0;
        FindMirrorSector(p0, lower, upper);
        TStrokePoint a = p0, b = p1, c = p0, d = p1;
        for (std::int32_t i = 0; i < MirrorCount / 2; ++i) {
            ComputePolar(a);
            ComputePolar(b);
            ComputePolar(c);
            ComputePolar(d);
            ReflectSegment(lower, a, b);
            ReflectSegment(upper, c, d);
            if (++upper > MirrorCount - 1) upper -= MirrorCount;
            if (--lower < 0) lower += MirrorCount;
        }
    }
}

// ---- kaleidoscope ----

void TDrawingEngine::SpinEdit1Exit() {
    const int start = settings_.MirrorStart();
    FirstMirrorAngle = start > 0 ? double(DegToRad(start)) : 0.0;
    const int spacing = settings_.MirrorAngle();
    if (spacing > 0) {
        MirrorCount = 360 / spacing;
        MirrorStep = double(DegToRad(spacing));
    } else {
        MirrorCount = 0;
        MirrorStep = 0.0;
    }
}

void TDrawingEngine::FindMirrorSector(const TStrokePoint& P, std::int32_t& Lower,
                                      std::int32_t& Upper) const {
    // A point on a mirror counts as below it; mirrors at 2*pi or beyond are below no point.
    Lower = 0;
    for (std::int32_t j = MirrorCount - 1; j >= 0; --j) {
        if (MirrorAngleOf(j) < P.Angle) {
            Lower = j;
            break;
        }
    }
    Upper = Lower < MirrorCount - 1 ? Lower + 1 : 0;
}

void TDrawingEngine::ReflectSegment(std::int32_t J, TStrokePoint& A, TStrokePoint& B) {
    const double twice = double(2 * MirrorAngleOf(J));
    for (TStrokePoint* p : {&A, &B}) {
        const long double phi = twice - (long double)p->Angle;
        p->X = RoundToCoord(std::cos(phi) * p->Radius);
        // Rounding halves to even is symmetric, so this is -round(sin * r).
        p->Y = -RoundToCoord(std::sin(phi) * p->Radius);
    }
    Line((long double)CenterX + A.X, (long double)CenterY + A.Y, (long double)CenterX + B.X,
         (long double)CenterY + B.Y);
}

// ---- redraw, undo, clear, guides ----

void TDrawingEngine::ClearImage() {
    canvas_.SetBrushColor(clWhite);
    canvas_.FillRect(QRect(0, 0, canvas_.Width(), canvas_.Height()));
}

void TDrawingEngine::RedrawAll() {
    THourGlass hourGlass;
    ClearImage();
    DrawMirrors();
    for (std::int32_t i = 0; i < StrokeCount; ++i) {
        const std::int32_t last = Strokes[i].LastIndex;
        for (std::int32_t k = 1; k <= last; ++k)
            DrawSegment(i, k);
    }
}

void TDrawingEngine::Undo() {
    Drawing = false;
    if (StrokeCount > 0) --StrokeCount;
    RedrawAll();
}

void TDrawingEngine::Clear() {
    Drawing = false;
    Strokes.resize(kStrokeGrowth);
    StrokeCount = 0;
    ClearImage();
    DrawMirrors();
}

void TDrawingEngine::RayEnd(double a, int w, int h, std::int32_t& dx, std::int32_t& dy) const {
    long double A = a;
    // At or a rounding error below 2*pi the ray lies on the +x axis; the bottom-edge case
    // would put its end out of any coordinate range.
    if (A >= 2 * Pi - 1e-12L) A = 0;
    long double ex, ey;
    if (A < Pi / 4) {
        ex = w / 2;
        ey = std::trunc(std::sin(A) * std::fabs(CenterX / std::cos(A)));
    } else if (A < 3 * Pi / 4) {
        ey = h / 2;
        ex = std::trunc(std::cos(A) * std::fabs(CenterY / std::sin(A)));
    } else if (A < 5 * Pi / 4) {
        ex = (-w) / 2;
        ey = std::trunc(std::sin(A) * std::fabs(CenterX / std::cos(A)));
    } else {
        ey = (-h) / 2;
        ex = std::trunc(std::cos(A) * std::fabs(CenterY / std::sin(A)));
    }
    dx = SaturateCoord(ex);
    dy = SaturateCoord(ey);
}

void TDrawingEngine::DrawMirrors() {
    if (!settings_.ShowMirrors()) return;
    const int w = canvas_.Width(), h = canvas_.Height();
    canvas_.SetPenWidth(1);
    canvas_.SetPenColor(clBlack);
    if (MirrorCount == 0) {
        Line(0, h / 2, w, h / 2);
        Line(w / 2, 0, w / 2, h);
        return;
    }
    canvas_.SetPenColor(clGray);
    canvas_.SetPenWidth(4);
    double a = FirstMirrorAngle;
    for (std::int32_t i = 0; i < MirrorCount; ++i) {
        std::int32_t dx = 0, dy = 0;
        RayEnd(a, w, h, dx, dy);
        Line(CenterX, CenterY, (long double)CenterX + dx, (long double)CenterY - dy);
        a = double(a + (long double)MirrorStep);
        if (a > 2 * Pi) a = double(a - 2 * Pi);
    }
}

// ---- resizing ----

void TDrawingEngine::CanvasResized(int w, int h) {
    const int w0 = canvas_.Width(), h0 = canvas_.Height();
    w = std::max(w, 1);
    h = std::max(h, 1);
    canvas_.SetSize(w, h);
    CenterX = w / 2;
    CenterY = h / 2;
    // From a zero-size canvas there is no scale to apply; the offsets stay.
    if (w0 > 0 && h0 > 0) {
        const double sx = double((long double)w / w0);
        const double sy = double((long double)h / h0);
        for (std::int32_t i = 0; i < StrokeCount; ++i) {
            TSegments& stroke = Strokes[i];
            for (std::int32_t j = 0; j <= stroke.LastIndex; ++j) {
                TStrokePoint& p = stroke.Points[j];
                p.X = RoundToCoord(p.X * (long double)sx);
                p.Y = RoundToCoord(p.Y * (long double)sy);
                ComputePolar(p);
            }
        }
    }
    RedrawAll();
}
