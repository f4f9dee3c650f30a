// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Numerics.h"
#include "drawing/TDrawSettings.h"
#include "drawing/TMirrorFan.h"
#include "drawing/TPatternGroup.h"
#include "drawing/TSegments.h"
#include "raster/TLine.h"

#include <QPoint>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

namespace skrivel {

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

// Everything the lines of a segment depend on besides its two points. Centre is the symmetry
// centre in canvas pixels, the point copies turn about and mirrors pass through; Shift is how
// far it lies from the canvas centre, which the points are offsets from.
struct TSegmentContext {
    // Built from its parts, the shift last and left out for a centre that has not moved.
    TSegmentContext() = default;
    TSegmentContext(QPoint centre, const TRotationSettings& rotation, const TMirrorFan& fan,
                    bool kaleidoscope, QPoint shift = {}, const TPatternSettings& pattern = {},
                    QSize canvas = {})
        : Centre(centre), Rotation(rotation), Fan(fan), Kaleidoscope(kaleidoscope), Shift(shift),
          Pattern(pattern), Canvas(canvas) {}

    QPoint Centre;
    TRotationSettings Rotation;
    TMirrorFan Fan;
    bool Kaleidoscope = false;
    QPoint Shift;
    // The pattern, anchored at the centre, and the canvas its images must touch.
    TPatternSettings Pattern = {};
    QSize Canvas = {};
    bool operator==(const TSegmentContext&) const = default;
};

// The symmetry centre's whole-pixel offset from the canvas centre.
[[nodiscard]] QPoint CentreShift(const TOffset& centre);

// The mirror fan of the kaleidoscope settings: what the window's left press fixes.
[[nodiscard]] TMirrorFan MirrorFanOf(const TKaleidoscopeSettings& kaleidoscope);

// The lines one segment draws in the context: itself, its rotated copies, its mirror images;
// under a pattern, about as many as the images of those lines on the canvas.
[[nodiscard]] std::int64_t LinesPerSegment(const TSegmentContext& context);

// Where the pattern's lattice is anchored in a context: the one place that says it, the symmetry
// centre the rotated copies turn about.
[[nodiscard]] inline QPoint PatternAnchorOf(const TSegmentContext& context) {
    return context.Centre;
}

// How far beyond the canvas the ends of a pattern's image may lie and still paint on it: the
// reach of the widest pen on a canvas of that size, pens scaling with a bigger picture.
[[nodiscard]] double PatternMargin(QSize canvas);

// The point as drawn: its offsets rounded to whole pixels, less the shift of the symmetry
// centre, and their polar form about that centre.
[[nodiscard]] TStrokePoint WholePoint(const TOffset& offset, QPoint shift = {});

// An offset rounded to whole pixels, halves to even, and saturated into the coordinate range,
// worked in double: the whole number nearest a double is a double too, so this is exactly the
// long double rounding the drawing is defined with, and NaN counts as 0 as there.
[[nodiscard]] inline std::int32_t RoundOffset(double v) {
    if (v != v) return 0;
    constexpr double kLimit = kCoordLimit;
    const double c = v < -kLimit ? -kLimit : v > kLimit ? kLimit : v;
    constexpr double kRound = 0x1.8p52; // adding it rounds to a whole number, halves to even
    return std::int32_t((c + kRound) - kRound);
}

// ---- the guides: the mirror lines, or the axes when there are no mirrors ----

// The end offset (dx, dy up) of a guide ray at angle a from the centre of a canvas of the size.
[[nodiscard]] QPoint RayEnd(double a, QPoint centre, QSize size);

// The guide lines with their pen, for the fan about the centre on a canvas of the size.
struct TGuides {
    TPen Pen;
    std::vector<TLine> Lines;
};
// A moved centre (markCentre) gets its cross or rays through it to the canvas border, and a
// small ring round it.
[[nodiscard]] TGuides MirrorGuides(const TMirrorFan& fan, QPoint centre, QSize size,
                                   bool markCentre = false);

// The lines of one segment, in drawing order: the segment itself, then its rotated copies (when
// rotation is active), then its mirror images (when the kaleidoscope is active and there are
// mirrors), two a repetition, the lower chain's first; under a pattern, then the images of all
// those lines under the pattern's group. Line ends are in canvas pixels.
//
// These are the reference formulas: every floating expression in long double, stored in double,
// exactly as the drawing is defined. TFastGeometry gives the same lines much faster.
class TReferenceGeometry {
public:
    explicit TReferenceGeometry(const TSegmentContext& context);
    const TSegmentContext& Context() const { return c_; }

    void AppendSegmentLines(const TOffset& p0, const TOffset& p1, std::vector<TLine>& lines) const;
    // Adds the pattern's images of lines[from...], when a pattern is active.
    void AppendPatternLines(std::vector<TLine>& lines, std::size_t from) const;

    [[nodiscard]] TMirrorSector FindMirrorSector(const TStrokePoint& P) const;
    // The images of A and B in mirror J; their offsets only, the polar form is left as it was.
    [[nodiscard]] TSegmentImage ReflectSegment(std::int32_t J, const TStrokePoint& A,
                                               const TStrokePoint& B) const;
    // Canvas pixels of an offset from the centre.
    [[nodiscard]] QPoint Pixel(std::int64_t x, std::int64_t y) const;

private:
    // The segment, its rotated copies and its mirror images.
    void AppendBaseLines(const TOffset& p0, const TOffset& p1, std::vector<TLine>& lines) const;

    TSegmentContext c_;
    std::optional<TPatternGroup> pattern_;
};

// A whole-pixel point as the fast path uses it: its radius exactly as the reference rounds it,
// and the cosine and sine of its angle straight from the offsets. Slow when the radius cannot be
// told apart from a half-way value, or the point is too far off for doubles to hold its square.
struct TFastPoint {
    std::int64_t X = 0, Y = 0;
    double Radius = 0, Cos = 1, Sin = 0;
    bool Slow = false;
};

// The same lines as TReferenceGeometry, computed in double from tables made once per context
// (a sine and cosine per rotated copy and per mirror), without any angle being formed. Where a
// value comes within a guard band of a rounding boundary, that value is worked out by the
// reference formulas instead, so every pixel is the reference's.
class TFastGeometry {
public:
    explicit TFastGeometry(const TSegmentContext& context);

    const TSegmentContext& Context() const { return reference_.Context(); }
    void AppendSegmentLines(const TOffset& p0, const TOffset& p1, std::vector<TLine>& lines) const;

    // The canvas pixel of a stored point, where a segment ending there draws itself: all a
    // segment draws without copies or images.
    QPoint PixelOf(const TOffset& o) const {
        return {SaturateToCoordRange(centreX_ + RoundOffset(o.X)),
                SaturateToCoordRange(centreY_ + RoundOffset(o.Y))};
    }

private:
    // The segment's rotated copies and its mirror images, written from out on; each returns
    // where it stopped.
    TLine* WriteRotatedCopies(const TFastPoint& f0, const TFastPoint& f1, TLine* out) const;
    TLine* WriteMirrorImages(const TFastPoint& f0, const TFastPoint& f1, TLine* out) const;

    TReferenceGeometry reference_;
    std::int64_t centreX_ = 0, centreY_ = 0;
    std::int64_t linesPerSegment_ = 1; // before the pattern's images
    double rotationStep_ = 0;
    std::vector<double> rotationCos_, rotationSin_; // of t * step, for copies t = 1, 2, ...
    std::vector<double> rotationGuard_;             // per copy, relative to the radius
    std::vector<long double> mirrorAngle_;          // M(j), as the reference compares them
    std::vector<double> mirrorTwice_, mirrorCos_, mirrorSin_; // 2 M(j) as a double, its cos, sin
};

} // namespace skrivel
