// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TSegments.h"

#include <span>

namespace skrivel {

// Scales offsets by sx across and sy down, each product worked as the drawing's floating rule
// says (in long double, stored in double), but at the speed of double arithmetic: a product is
// redone in long double only where rounding twice could give another double.
void ScaleOffsets(std::span<TOffset> offsets, double sx, double sy);

// Scales a stroke's symmetry centre as ScaleOffsets scales its points. The symmetry is shared
// among strokes, so a moved centre gets a symmetry of its own; the canvas centre stays put.
void ScaleSymmetryCentre(TSymmetryRef& symmetry, double sx, double sy);

// The ways ScaleOffsets can work, for the tests to hold each against the rule: plain double
// arithmetic on any processor, and four at a time with a fused multiply-add where the
// processor has AVX2 and FMA. ScaleOffsets takes the best the processor has.
enum class TRescalePath { Plain, Avx2Fma };
bool RescalePathAvailable(TRescalePath path);
void ScaleOffsetsWith(TRescalePath path, std::span<TOffset> offsets, double sx, double sy);

// The rule itself, one product at a time; the tests hold ScaleOffsets against it.
inline double ReferenceScale(double v, double s) {
    return double((long double)v * s);
}

} // namespace skrivel
