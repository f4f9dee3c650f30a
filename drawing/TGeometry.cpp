// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TGeometry.h"

#include "base/Numerics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace skrivel {

namespace {

// A point at the angle and radius from the centre (y up), in canvas pixels: how a rotated copy
// is placed.
QPoint RotatedPixel(QPoint centre, double angle, double radius) {
    return QPoint(
        SaturateToCoordRange(centre.x() + RoundHalfEven(std::cos(LongDouble(angle)) * radius)),
        SaturateToCoordRange(centre.y() - RoundHalfEven(std::sin(LongDouble(angle)) * radius)));
}

double Ulp(double v) {
    return v > 0 ? std::ldexp(1.0, std::ilogb(v) - 52) : std::numeric_limits<double>::min();
}

} // namespace

TMirrorFan MirrorFanOf(const TKaleidoscopeSettings& k) {
    TMirrorFan fan;
    fan.FirstMirrorAngle = k.FirstMirror > 0 ? double(DegToRad(k.FirstMirror)) : 0.0;
    if (k.MirrorAngle > 0) {
        fan.MirrorCount = 360 / k.MirrorAngle;
        fan.MirrorStep = double(DegToRad(k.MirrorAngle));
    }
    return fan;
}

namespace {

std::int64_t BaseLinesPerSegment(const TSegmentContext& context) {
    std::int64_t lines = 1;
    if (context.Rotation.Active) lines += std::max(context.Rotation.Times, 0);
    if (context.Kaleidoscope) lines += 2 * (std::max(context.Fan.MirrorCount, 0) / 2);
    return lines;
}

} // namespace

std::int64_t LinesPerSegment(const TSegmentContext& context) {
    const std::int64_t lines = BaseLinesPerSegment(context);
    if (!context.Pattern.Active) return lines;
    const double images = PatternImagesPerLine(context.Pattern, context.Canvas);
    return lines * std::max<std::int64_t>(1, std::llround(std::min(images, 1e7)));
}

double PatternMargin(QSize canvas) {
    return 6 + std::max(canvas.width(), canvas.height()) / 256.0;
}

QPoint CentreShift(const TOffset& centre) {
    // Far beyond any canvas is never needed: a centre stays on its canvas.
    const auto whole = [](double v) {
        return std::int32_t(std::clamp<std::int64_t>(RoundToCoord(v), -(1 << 20), 1 << 20));
    };
    return {whole(centre.X), whole(centre.Y)};
}

TStrokePoint WholePoint(const TOffset& offset, QPoint shift) {
    TStrokePoint p;
    // Rounded about the canvas centre first, so the segment itself keeps its pixels.
    p.X = RoundToCoord(offset.X) - shift.x();
    p.Y = RoundToCoord(offset.Y) - shift.y();
    ComputePolar(p);
    return p;
}

// ---- the reference formulas ----

QPoint TReferenceGeometry::Pixel(std::int64_t x, std::int64_t y) const {
    return {SaturateToCoordRange(c_.Centre.x() + x), SaturateToCoordRange(c_.Centre.y() + y)};
}

TReferenceGeometry::TReferenceGeometry(const TSegmentContext& context) : c_(context) {
    if (c_.Pattern.Active) pattern_.emplace(PatternGroupOf(c_.Pattern));
}

void TReferenceGeometry::AppendPatternLines(std::vector<TLine>& lines, std::size_t from) const {
    if (!pattern_) return;
    AppendPatternImages({&*pattern_, PatternAnchorOf(c_), c_.Canvas, PatternMargin(c_.Canvas)},
                        lines, from);
}

TMirrorSector TReferenceGeometry::FindMirrorSector(const TStrokePoint& P) const {
    // A point on a mirror counts as below it; mirrors at 2*pi or beyond are below no point.
    TMirrorSector s;
    for (std::int32_t j = c_.Fan.MirrorCount - 1; j >= 0; --j) {
        if (c_.Fan.MirrorAngle(j) < P.Angle) {
            s.Lower = j;
            break;
        }
    }
    s.Upper = s.Lower < c_.Fan.MirrorCount - 1 ? s.Lower + 1 : 0;
    return s;
}

TSegmentImage TReferenceGeometry::ReflectSegment(std::int32_t J, const TStrokePoint& A,
                                                 const TStrokePoint& B) const {
    const double twice = double(2 * c_.Fan.MirrorAngle(J));
    TSegmentImage image{A, B};
    for (TStrokePoint* p : {&image.A, &image.B}) {
        const long double phi = twice - LongDouble(p->Angle);
        p->X = RoundToCoord(std::cos(phi) * p->Radius);
        // Rounding halves to even is symmetric, so this is -round(sin * r).
        p->Y = -RoundToCoord(std::sin(phi) * p->Radius);
    }
    return image;
}

void TReferenceGeometry::AppendSegmentLines(const TOffset& o0, const TOffset& o1,
                                            std::vector<TLine>& lines) const {
    const std::size_t first = lines.size();
    AppendBaseLines(o0, o1, lines);
    AppendPatternLines(lines, first);
}

void TReferenceGeometry::AppendBaseLines(const TOffset& o0, const TOffset& o1,
                                         std::vector<TLine>& lines) const {
    const TStrokePoint p0 = WholePoint(o0, c_.Shift), p1 = WholePoint(o1, c_.Shift);
    lines.push_back({Pixel(p0.X, p0.Y), Pixel(p1.X, p1.Y)});

    const TRotationSettings& rotation = c_.Rotation;
    if (rotation.Active) {
        const double R = double(DegToRad(rotation.Degrees));
        // Angles are advanced in double and never reduced.
        double a1 = p0.Angle, a2 = p1.Angle;
        for (int t = 0; t < rotation.Times; ++t) {
            a1 = double(a1 + LongDouble(R));
            a2 = double(a2 + LongDouble(R));
            lines.push_back(
                {RotatedPixel(c_.Centre, a1, p0.Radius), RotatedPixel(c_.Centre, a2, p1.Radius)});
        }
    }

    const std::int32_t mirrors = c_.Fan.MirrorCount;
    if (c_.Kaleidoscope && mirrors > 0) {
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
            lines.push_back({Pixel(lower.A.X, lower.A.Y), Pixel(lower.B.X, lower.B.Y)});
            lines.push_back({Pixel(upper.A.X, upper.A.Y), Pixel(upper.B.X, upper.B.Y)});
            if (++sector.Upper > mirrors - 1) sector.Upper -= mirrors;
            if (--sector.Lower < 0) sector.Lower += mirrors;
        }
    }
}

// ---- the guides ----

QPoint RayEnd(double a, QPoint centre, QSize size) {
    long double A = a;
    // At or a rounding error below 2*pi the ray lies on the +x axis; the bottom-edge case
    // would put its end out of any coordinate range.
    if (A >= 2 * Pi - 1e-12L) A = 0;
    // The ray ends on the canvas border: half the size in whole pixels one way (a whole-number
    // division, cut towards zero), the other way the distance along the ray, cut to whole pixels.
    const int halfWidth = size.width() / 2, halfHeight = size.height() / 2;
    const long double cx = centre.x(), cy = centre.y();
    long double ex, ey;
    if (A < Pi / 4) {
        ex = halfWidth;
        ey = std::trunc(std::sin(A) * std::fabs(cx / std::cos(A)));
    } else if (A < 3 * Pi / 4) {
        ey = halfHeight;
        ex = std::trunc(std::cos(A) * std::fabs(cy / std::sin(A)));
    } else if (A < 5 * Pi / 4) {
        ex = -halfWidth;
        ey = std::trunc(std::sin(A) * std::fabs(cx / std::cos(A)));
    } else {
        ey = -halfHeight;
        ex = std::trunc(std::cos(A) * std::fabs(cy / std::sin(A)));
    }
    return QPoint(SaturateToCoordRange(ex), SaturateToCoordRange(ey));
}

namespace {

// Guides about a centre away from the canvas's middle: the axes through it, or a ray along each
// mirror long enough to leave the canvas from anywhere on it (the lines are clipped), and a
// ring round the centre.
TGuides MovedCentreGuides(const TMirrorFan& fan, QPoint centre, QSize size) {
    TGuides guides;
    const int w = size.width(), h = size.height();
    const long double cx = centre.x(), cy = centre.y();
    const auto line = [&guides](long double x0, long double y0, long double x1, long double y1) {
        guides.Lines.push_back({QPoint(SaturateToCoordRange(x0), SaturateToCoordRange(y0)),
                                QPoint(SaturateToCoordRange(x1), SaturateToCoordRange(y1))});
    };
    if (fan.MirrorCount == 0) {
        guides.Pen = {1, clBlack};
        line(0, cy, w, cy);
        line(cx, 0, cx, h);
    } else {
        guides.Pen = {4, clGray};
        const long double reach = 2.0L * (std::int64_t(w) + h) + 2;
        double a = fan.FirstMirrorAngle;
        for (std::int32_t i = 0; i < fan.MirrorCount; ++i) {
            line(cx, cy, std::trunc(cx + std::cos(LongDouble(a)) * reach),
                 std::trunc(cy - std::sin(LongDouble(a)) * reach));
            a = double(a + LongDouble(fan.MirrorStep));
            if (a > 2 * Pi) a = double(a - 2 * Pi);
        }
    }
    constexpr int kRingSides = 16;
    constexpr long double kRingRadius = 9;
    for (int i = 0; i < kRingSides; ++i) {
        const long double a0 = 2 * Pi * i / kRingSides, a1 = 2 * Pi * (i + 1) / kRingSides;
        line(std::rint(cx + kRingRadius * std::cos(a0)), std::rint(cy - kRingRadius * std::sin(a0)),
             std::rint(cx + kRingRadius * std::cos(a1)),
             std::rint(cy - kRingRadius * std::sin(a1)));
    }
    return guides;
}

} // namespace

TGuides MirrorGuides(const TMirrorFan& fan, QPoint centre, QSize size, bool markCentre) {
    if (markCentre) return MovedCentreGuides(fan, centre, size);
    TGuides guides;
    const int w = size.width(), h = size.height();
    const auto line = [&guides](long double x0, long double y0, long double x1, long double y1) {
        guides.Lines.push_back({QPoint(SaturateToCoordRange(x0), SaturateToCoordRange(y0)),
                                QPoint(SaturateToCoordRange(x1), SaturateToCoordRange(y1))});
    };
    if (fan.MirrorCount == 0) {
        // The axes through the canvas's middle pixel row and column.
        const int middleX = w / 2, middleY = h / 2;
        guides.Pen = {1, clBlack};
        line(0, middleY, w, middleY);
        line(middleX, 0, middleX, h);
        return guides;
    }
    guides.Pen = {4, clGray};
    double a = fan.FirstMirrorAngle;
    for (std::int32_t i = 0; i < fan.MirrorCount; ++i) {
        const QPoint d = RayEnd(a, centre, size);
        line(centre.x(), centre.y(), LongDouble(centre.x()) + d.x(),
             LongDouble(centre.y()) - d.y());
        a = double(a + LongDouble(fan.MirrorStep));
        if (a > 2 * Pi) a = double(a - 2 * Pi);
    }
    return guides;
}

// ---- the fast path ----

namespace {

TFastPoint FastPoint(std::int64_t x, std::int64_t y) {
    TFastPoint p;
    p.X = x;
    p.Y = y;
    const std::uint64_t S = std::uint64_t(x * x) + std::uint64_t(y * y);
    if (S == 0) return p;
    if (S > (std::uint64_t(1) << 52)) {
        p.Slow = true;
        return p;
    }
    const double r = std::sqrt(double(S));
    // The reference rounds the square root worked out in long double; both agree unless the
    // root lies next to a half-way value.
    const double radius = RoundHalfEven(r);
    if (!(std::fabs(r - radius) < 0.5 - 1.0 / (1 << 24))) {
        p.Slow = true;
        return p;
    }
    p.Radius = radius;
    const double inverse = 1 / r;
    p.Cos = double(x) * inverse;
    p.Sin = -double(y) * inverse;
    return p;
}

// The reference's rounding of v, or false when v is too near a half-way value to be sure.
bool FastRound(double v, double guard, std::int64_t& n) {
    const double whole = RoundHalfEven(v);
    // |v - whole| is at most a half; clear of it by more than the guard.
    if (!(std::fabs(v - whole) < 0.5 - guard)) return false;
    n = std::int64_t(whole);
    return true;
}

} // namespace

TFastGeometry::TFastGeometry(const TSegmentContext& context)
    // The canvas centre: the points are offsets from it, the symmetry centre shifted off it.
    : reference_(context), centreX_(context.Centre.x() - context.Shift.x()),
      centreY_(context.Centre.y() - context.Shift.y()),
      linesPerSegment_(BaseLinesPerSegment(context)) {
    const TRotationSettings& rotation = context.Rotation;
    if (rotation.Active && rotation.Times > 0) {
        rotationStep_ = double(DegToRad(rotation.Degrees));
        const long double step = rotationStep_;
        const double angleStep = std::fabs(rotationStep_);
        for (int t = 1; t <= rotation.Times; ++t) {
            rotationCos_.push_back(double(std::cos(t * step)));
            rotationSin_.push_back(double(std::sin(t * step)));
            // The reference advances the angle by t additions, each rounded to a double: the
            // angle of copy t may be off t * step by up to t half units in the last place.
            const double reach = 2 * Pi + t * angleStep;
            rotationGuard_.push_back(t * Ulp(reach) + 1e-14);
        }
    }
    const TMirrorFan& fan = context.Fan;
    if (context.Kaleidoscope && fan.MirrorCount > 0) {
        for (std::int32_t j = 0; j < fan.MirrorCount; ++j) {
            const long double m = fan.MirrorAngle(j);
            const double twice = double(2 * m);
            mirrorAngle_.push_back(m);
            mirrorTwice_.push_back(twice);
            mirrorCos_.push_back(double(std::cos(LongDouble(twice))));
            mirrorSin_.push_back(double(std::sin(LongDouble(twice))));
        }
    }
}

void TFastGeometry::AppendSegmentLines(const TOffset& o0, const TOffset& o1,
                                       std::vector<TLine>& lines) const {
    // Written in place: every line of the segment is known to come.
    const std::size_t first = lines.size();
    lines.resize(first + std::size_t(linesPerSegment_));
    TLine* out = lines.data() + first;
    const QPoint shift = reference_.Context().Shift;
    const std::int64_t x0 = RoundOffset(o0.X) - shift.x(), y0 = RoundOffset(o0.Y) - shift.y();
    const std::int64_t x1 = RoundOffset(o1.X) - shift.x(), y1 = RoundOffset(o1.Y) - shift.y();
    *out++ = {reference_.Pixel(x0, y0), reference_.Pixel(x1, y1)};
    if (linesPerSegment_ > 1) {
        const TFastPoint f0 = FastPoint(x0, y0), f1 = FastPoint(x1, y1);
        if (!rotationCos_.empty()) out = WriteRotatedCopies(f0, f1, out);
        if (!mirrorAngle_.empty()) WriteMirrorImages(f0, f1, out);
    }
    reference_.AppendPatternLines(lines, first);
}

TLine* TFastGeometry::WriteRotatedCopies(const TFastPoint& f0, const TFastPoint& f1,
                                         TLine* out) const {
    const TSegmentContext& c = reference_.Context();
    // Copy t of a point lies at its angle plus t steps: cos and sin of that sum from the
    // point's own and the table's. The reference angles are made only when a value falls
    // into the guard band, advanced as the reference advances them.
    struct TChain {
        const TFastPoint& f;
        TStrokePoint polar;
        double angle = 0;
        int advanced = -1; // copies the reference angle has been advanced by; -1: none yet
    };
    TChain chains[2] = {{f0, {}}, {f1, {}}};
    const auto referenceAt = [&](TChain& ch, int t) {
        if (ch.advanced < 0) {
            ch.polar.X = std::int32_t(ch.f.X);
            ch.polar.Y = std::int32_t(ch.f.Y);
            ComputePolar(ch.polar);
            ch.angle = ch.polar.Angle;
            ch.advanced = 0;
        }
        for (; ch.advanced < t; ++ch.advanced)
            ch.angle = double(ch.angle + LongDouble(rotationStep_));
        return RotatedPixel(c.Centre, ch.angle, ch.polar.Radius);
    };
    const auto copyOf = [&](TChain& ch, int t) {
        const TFastPoint& f = ch.f;
        if (!f.Slow) {
            const double ct = rotationCos_[std::size_t(t - 1)];
            const double st = rotationSin_[std::size_t(t - 1)];
            const double guard = f.Radius * rotationGuard_[std::size_t(t - 1)];
            std::int64_t nx, ny;
            if (FastRound(f.Radius * (f.Cos * ct - f.Sin * st), guard, nx) &&
                FastRound(f.Radius * (f.Sin * ct + f.Cos * st), guard, ny))
                return reference_.Pixel(nx, -ny);
        }
        return referenceAt(ch, t);
    };
    for (int t = 1; t <= int(rotationCos_.size()); ++t) {
        const QPoint a = copyOf(chains[0], t);
        *out++ = {a, copyOf(chains[1], t)};
    }
    return out;
}

TLine* TFastGeometry::WriteMirrorImages(const TFastPoint& f0, const TFastPoint& f1,
                                        TLine* out) const {
    const std::int32_t mirrors = std::int32_t(mirrorAngle_.size());
    // The sector needs the first point's angle exactly as the reference has it.
    TStrokePoint p0;
    p0.X = std::int32_t(f0.X);
    p0.Y = std::int32_t(f0.Y);
    ComputePolar(p0);
    // The largest j whose mirror lies below the point; the mirror angles rise with j.
    std::int32_t lo = 0, hi = mirrors; // the answer is below hi
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (mirrorAngle_[std::size_t(mid)] < p0.Angle)
            lo = mid + 1;
        else
            hi = mid;
    }
    std::int32_t lower = lo > 0 ? lo - 1 : 0;
    std::int32_t upper = lower < mirrors - 1 ? lower + 1 : 0;

    // One reflection of a whole-pixel point in mirror j, from cos and sin of the mirror's
    // doubled angle and of the point's angle.
    const auto reflect = [&](const TFastPoint& f, std::int32_t j) {
        if (!f.Slow) {
            const double cd = mirrorCos_[std::size_t(j)], sd = mirrorSin_[std::size_t(j)];
            const double guard = f.Radius * 8e-15 + 1e-300;
            std::int64_t nx, ny;
            if (FastRound(f.Radius * (cd * f.Cos + sd * f.Sin), guard, nx) &&
                FastRound(f.Radius * (sd * f.Cos - cd * f.Sin), guard, ny)) {
                nx = std::clamp<std::int64_t>(nx, -kCoordLimit, kCoordLimit);
                ny = std::clamp<std::int64_t>(ny, -kCoordLimit, kCoordLimit);
                return FastPoint(nx, -ny);
            }
        }
        TStrokePoint p;
        p.X = std::int32_t(f.X);
        p.Y = std::int32_t(f.Y);
        ComputePolar(p);
        const TSegmentImage image = reference_.ReflectSegment(j, p, p);
        return FastPoint(image.A.X, image.A.Y);
    };
    TFastPoint la = f0, lb = f1, ua = f0, ub = f1;
    for (std::int32_t i = 0; i < mirrors / 2; ++i) {
        la = reflect(la, lower);
        lb = reflect(lb, lower);
        ua = reflect(ua, upper);
        ub = reflect(ub, upper);
        *out++ = {reference_.Pixel(la.X, la.Y), reference_.Pixel(lb.X, lb.Y)};
        *out++ = {reference_.Pixel(ua.X, ua.Y), reference_.Pixel(ub.X, ub.Y)};
        if (++upper > mirrors - 1) upper -= mirrors;
        if (--lower < 0) lower += mirrors;
    }
    return out;
}

} // namespace skrivel
