#include "drawing/TDrawingEngine.h"

#include "drawing/Numerics.h"

#include <cmath>

namespace skrivel {

TDrawingEngine::TDrawingEngine(std::shared_ptr<TCanvas> canvas) : canvas_(std::move(canvas)) {}

void TDrawingEngine::Line(long double x0, long double y0, long double x1, long double y1) {
    canvas_->MoveTo(SaturateCoord(x0), SaturateCoord(y0));
    canvas_->LineTo(SaturateCoord(x1), SaturateCoord(y1));
}

std::size_t TDrawingEngine::StoredBytes() const {
    std::size_t bytes = strokes_.capacity() * sizeof(TSegments);
    for (const TSegments& stroke : strokes_)
        bytes += stroke.Points.AllocatedBytes();
    return bytes;
}

// ---- layout ----

void TDrawingEngine::CaptureLayoutRatios(const QRect& designCanvas, QSize designWindow) {
    leftRatio_ = double((long double)designCanvas.x() / designWindow.width());
    topRatio_ = double((long double)designCanvas.y() / designWindow.height());
    widthRatio_ = double((long double)designCanvas.width() / designWindow.width());
    heightRatio_ = double((long double)designCanvas.height() / designWindow.height());
}

QRect TDrawingEngine::CanvasPlace(QSize outer) const {
    const auto scaled = [](int size, double ratio) {
        return SaturateCoord(RoundHalfEven((long double)size * ratio));
    };
    return QRect(scaled(outer.width(), leftRatio_), scaled(outer.height(), topRatio_),
                 std::max(scaled(outer.width(), widthRatio_), 1),
                 std::max(scaled(outer.height(), heightRatio_), 1));
}

// ---- pointer input ----

void TDrawingEngine::InitStrokes() {
    strokes_.clear();
    strokes_.shrink_to_fit();
}

void TDrawingEngine::BeginStroke(int x, int y) {
    drawing_ = true;
    TSegments& stroke = strokes_.emplace_back();
    stroke.Color = settings_.Pen.Color;
    stroke.PenWidth = settings_.Pen.Width;
    TStrokePoint first;
    first.X = SaturateCoord((long double)x - centreX_);
    first.Y = SaturateCoord((long double)y - centreY_);
    ComputePolar(first);
    stroke.Points.push_back(first);
}

void TDrawingEngine::AddPoint(int x, int y) {
    // No stroke to extend: a drag ended by Undo or Clear, or a release nobody pressed for.
    if (!drawing_ || strokes_.empty()) return;
    TSegments& stroke = strokes_.back();
    TStrokePoint p;
    p.X = SaturateCoord((long double)x - centreX_);
    p.Y = SaturateCoord((long double)y - centreY_);
    ComputePolar(p);
    stroke.Points.push_back(p);
    DrawSegment(StrokeCount() - 1, stroke.LastIndex());
}

void TDrawingEngine::EndStroke() {
    drawing_ = false;
}

void TDrawingEngine::FillAt(int x, int y) {
    canvas_->SetBrushColor(settings_.Pen.FillColor);
    canvas_->FloodFill(x, y, canvas_->Pixel(x, y));
}

// ---- segments ----

void TDrawingEngine::DrawSegment(std::int32_t strokeIndex, std::int32_t k) {
    const TRotationSettings& rotation = settings_.Rotation;
    const double R = double(DegToRad(rotation.Degrees));
    if (strokeIndex < 0 || strokeIndex >= StrokeCount()) return;
    const TSegments& stroke = strokes_[std::size_t(strokeIndex)];
    if (k < 1 || k > stroke.LastIndex()) return;
    canvas_->SetPenWidth(stroke.PenWidth);
    canvas_->SetPenColor(stroke.Color);

    const TStrokePoint& p0 = stroke.Points[std::size_t(k - 1)];
    const TStrokePoint& p1 = stroke.Points[std::size_t(k)];
    Line((long double)centreX_ + p0.X, (long double)centreY_ + p0.Y, (long double)centreX_ + p1.X,
         (long double)centreY_ + p1.Y);

    if (rotation.Active) {
        // Angles are advanced in double and never reduced.
        double a1 = p0.Angle, a2 = p1.Angle;
        for (int t = 0; t < rotation.Times; ++t) {
            a1 = double(a1 + (long double)R);
            a2 = double(a2 + (long double)R);
            Line((long double)centreX_ + RoundHalfEven(std::cos((long double)a1) * p0.Radius),
                 (long double)centreY_ - RoundHalfEven(std::sin((long double)a1) * p0.Radius),
                 (long double)centreX_ + RoundHalfEven(std::cos((long double)a2) * p1.Radius),
                 (long double)centreY_ - RoundHalfEven(std::sin((long double)a2) * p1.Radius));
        }
    }

    const std::int32_t mirrors = fan_.MirrorCount;
    if (settings_.Kaleidoscope.Active && mirrors > 0) {
        // The wedge is chosen by the segment's first point; two chains of images leave it,
        // each image reflected from the previous one's whole-pixel position.
        TMirrorSector sector = FindMirrorSector(p0);
        TSegmentImage lower{p0, p1}, upper{p0, p1};
        for (std::int32_t i = 0; i < mirrors / 2; ++i) {
            ComputePolar(lower.A);
            ComputePolar(lower.B);
            ComputePolar(upper.A);
            ComputePolar(upper.B);
            lower = ReflectSegment(sector.Lower, lower.A, lower.B);
            upper = ReflectSegment(sector.Upper, upper.A, upper.B);
            if (++sector.Upper > mirrors - 1) sector.Upper -= mirrors;
            if (--sector.Lower < 0) sector.Lower += mirrors;
        }
    }
}

// ---- kaleidoscope ----

void TDrawingEngine::DeriveMirrorFan() {
    const TKaleidoscopeSettings& k = settings_.Kaleidoscope;
    fan_.FirstMirrorAngle = k.FirstMirror > 0 ? double(DegToRad(k.FirstMirror)) : 0.0;
    if (k.MirrorAngle > 0) {
        fan_.MirrorCount = 360 / k.MirrorAngle;
        fan_.MirrorStep = double(DegToRad(k.MirrorAngle));
    } else {
        fan_.MirrorCount = 0;
        fan_.MirrorStep = 0.0;
    }
}

TMirrorSector TDrawingEngine::FindMirrorSector(const TStrokePoint& P) const {
    // A point on a mirror counts as below it; mirrors at 2*pi or beyond are below no point.
    TMirrorSector s;
    for (std::int32_t j = fan_.MirrorCount - 1; j >= 0; --j) {
        if (fan_.MirrorAngle(j) < P.Angle) {
            s.Lower = j;
            break;
        }
    }
    s.Upper = s.Lower < fan_.MirrorCount - 1 ? s.Lower + 1 : 0;
    return s;
}

TSegmentImage TDrawingEngine::ReflectSegment(std::int32_t J, const TStrokePoint& A,
                                             const TStrokePoint& B) {
    const double twice = double(2 * fan_.MirrorAngle(J));
    TSegmentImage image{A, B};
    for (TStrokePoint* p : {&image.A, &image.B}) {
        const long double phi = twice - (long double)p->Angle;
        p->X = RoundToCoord(std::cos(phi) * p->Radius);
        // Rounding halves to even is symmetric, so this is -round(sin * r).
        p->Y = -RoundToCoord(std::sin(phi) * p->Radius);
    }
    Line((long double)centreX_ + image.A.X, (long double)centreY_ + image.A.Y,
         (long double)centreX_ + image.B.X, (long double)centreY_ + image.B.Y);
    return image;
}

// ---- redraw, undo, clear, guides ----

void TDrawingEngine::ClearImage() {
    canvas_->SetBrushColor(clWhite);
    canvas_->FillRect(0, 0, canvas_->Width(), canvas_->Height());
}

void TDrawingEngine::RedrawAll() {
    ClearImage();
    DrawMirrors();
    for (std::int32_t i = 0; i < StrokeCount(); ++i) {
        const std::int32_t last = strokes_[std::size_t(i)].LastIndex();
        for (std::int32_t k = 1; k <= last; ++k)
            DrawSegment(i, k);
    }
}

void TDrawingEngine::Undo() {
    drawing_ = false;
    // The undone stroke's memory goes back at once; nothing can bring it back.
    if (!strokes_.empty()) strokes_.pop_back();
    RedrawAll();
}

void TDrawingEngine::Clear() {
    drawing_ = false;
    InitStrokes();
    ClearImage();
    DrawMirrors();
}

QPoint TDrawingEngine::RayEnd(double a, int w, int h) const {
    long double A = a;
    // At or a rounding error below 2*pi the ray lies on the +x axis; the bottom-edge case
    // would put its end out of any coordinate range.
    if (A >= 2 * Pi - 1e-12L) A = 0;
    long double ex, ey;
    if (A < Pi / 4) {
        ex = w / 2;
        ey = std::trunc(std::sin(A) * std::fabs(centreX_ / std::cos(A)));
    } else if (A < 3 * Pi / 4) {
        ey = h / 2;
        ex = std::trunc(std::cos(A) * std::fabs(centreY_ / std::sin(A)));
    } else if (A < 5 * Pi / 4) {
        ex = (-w) / 2;
        ey = std::trunc(std::sin(A) * std::fabs(centreX_ / std::cos(A)));
    } else {
        ey = (-h) / 2;
        ex = std::trunc(std::cos(A) * std::fabs(centreY_ / std::sin(A)));
    }
    return QPoint(SaturateCoord(ex), SaturateCoord(ey));
}

void TDrawingEngine::DrawMirrors() {
    if (!settings_.Guides.ShowMirrors) return;
    const int w = canvas_->Width(), h = canvas_->Height();
    canvas_->SetPenWidth(1);
    canvas_->SetPenColor(clBlack);
    if (fan_.MirrorCount == 0) {
        Line(0, h / 2, w, h / 2);
        Line(w / 2, 0, w / 2, h);
        return;
    }
    canvas_->SetPenColor(clGray);
    canvas_->SetPenWidth(4);
    double a = fan_.FirstMirrorAngle;
    for (std::int32_t i = 0; i < fan_.MirrorCount; ++i) {
        const QPoint d = RayEnd(a, w, h);
        Line(centreX_, centreY_, (long double)centreX_ + d.x(), (long double)centreY_ - d.y());
        a = double(a + (long double)fan_.MirrorStep);
        if (a > 2 * Pi) a = double(a - 2 * Pi);
    }
}

// ---- resizing ----

void TDrawingEngine::CanvasResized(int w, int h) {
    const int w0 = canvas_->Width(), h0 = canvas_->Height();
    w = std::max(w, 1);
    h = std::max(h, 1);
    canvas_->SetSize(w, h);
    centreX_ = w / 2;
    centreY_ = h / 2;
    // From a zero-size canvas there is no scale to apply; the offsets stay.
    if (w0 > 0 && h0 > 0) {
        const double sx = double((long double)w / w0);
        const double sy = double((long double)h / h0);
        for (TSegments& stroke : strokes_) {
            for (std::size_t c = 0; c < stroke.Points.ChunkCount(); ++c)
                for (TStrokePoint& p : stroke.Points.Chunk(c)) {
                    p.X = RoundToCoord(p.X * (long double)sx);
                    p.Y = RoundToCoord(p.Y * (long double)sy);
                    ComputePolar(p);
                }
        }
    }
    RedrawAll();
}

} // namespace skrivel
