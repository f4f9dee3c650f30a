// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TChunkedArray.h"
#include "drawing/TDrawSettings.h"
#include "drawing/TMirrorFan.h"
#include "drawing/TTimeSteps.h"
#include "raster/TColor.h"

#include <cstdint>
#include <vector>

namespace skrivel {

// A recorded point: its offset from the canvas centre in pixels (y grows downward), kept at full
// precision so that resizing never wears it down. It is rounded to whole pixels only where a
// pixel is drawn or a whole-pixel value is read.
struct TOffset {
    double X = 0.0;
    double Y = 0.0;
    bool operator==(const TOffset&) const = default;
};

// A point in whole pixels from the centre with its polar form about the centre (angle
// counter-clockwise from +x with y up, in [0, 2*pi)): what the drawing works with.
struct TStrokePoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    double Radius = 0.0;
    double Angle = 0.0;
};

// The copies and mirrors a stroke or fill was made under: the rotation, the mirror fan,
// whether the kaleidoscope was active, the pattern, and the symmetry centre they turn about and
// the pattern's lattice is anchored at, an offset from the canvas centre scaled with the strokes
// (none: the canvas centre itself).
struct TSymmetry {
    // Built from its parts, the centre last and left out for the canvas centre.
    TSymmetry() = default;
    TSymmetry(const TRotationSettings& rotation, const TMirrorFan& fan, bool kaleidoscope,
              const TOffset& centre = {}, const TPatternSettings& pattern = {})
        : Rotation(rotation), Kaleidoscope(kaleidoscope), Pattern(pattern), Fan(fan),
          Centre(centre) {}

    TRotationSettings Rotation;
    // Beside the rotation, in the room its alignment leaves: strokes and history stay small.
    bool Kaleidoscope = false;
    TPatternSettings Pattern;
    TMirrorFan Fan;
    TOffset Centre = {};
    bool operator==(const TSymmetry&) const = default;
};

// A symmetry kept once for every stroke drawn under it, in a table the whole program shares:
// a stroke holds only its number, as almost every stroke has the symmetry of the one before.
// Entries no stroke holds any more are given back. Reading one needs no lock.
class TSymmetryRef {
public:
    TSymmetryRef() = default;
    TSymmetryRef(const TSymmetry& symmetry);
    TSymmetryRef(const TSymmetryRef& other);
    TSymmetryRef(TSymmetryRef&& other) noexcept : index_(other.index_) { other.index_ = kNone; }
    TSymmetryRef& operator=(const TSymmetryRef& other);
    TSymmetryRef& operator=(TSymmetryRef&& other) noexcept;
    ~TSymmetryRef() { Release(); }

    const TSymmetry& Get() const;
    operator const TSymmetry&() const { return Get(); }
    bool operator==(const TSymmetryRef& other) const { return Get() == other.Get(); }
    // Symmetries the table holds now, for tests.
    static std::size_t TableSize();

private:
    // The default symmetry, held by no table entry.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    void Release() noexcept;
    std::uint32_t index_ = kNone;
};

// One stroke: the pen and symmetry it was begun with and its points, at least one.
struct TSegments {
    TColor Color = 0;
    std::int32_t PenWidth = 0;
    TChunkedArray<TOffset> Points;
    // The press since the drawing began, then each point's step from the one before, in
    // milliseconds; empty for a stroke that keeps no times (one of an older file).
    TTimeSteps Times;
    TSymmetryRef Symmetry;

    // Index of the last point; segment k joins point k - 1 to point k.
    std::int32_t LastIndex() const { return std::int32_t(Points.size()) - 1; }
};

// Gives the newest of the strokes its symmetry: that of the stroke before when it is the same,
// as it almost always is, shared without a look-up in the table.
void SetNewestSymmetry(std::vector<TSegments>& strokes, const TSymmetry& symmetry);

// One fill: where it was clicked (an offset from the centre, scaled with the strokes), its colour,
// how many strokes came before it, the symmetry it was made under and its moment. Mirrored, it also
// filled at every image of the click, all seeds taken on the picture before it.
struct TFillRecord {
    TOffset Click;
    TColor Color = 0;
    std::uint32_t StrokesBefore = 0;
    TSymmetry Symmetry;
    bool Mirrored = false;
    // Milliseconds from the start of the drawing to the fill; 0 when the drawing keeps no times.
    std::uint64_t Ms = 0;
    bool operator==(const TFillRecord&) const = default;
};

// Fills Radius (rounded to a whole number) and Angle from X and Y.
void ComputePolar(TStrokePoint& P);

} // namespace skrivel
