// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "raster/TColor.h"

#include <QPoint>

#include <algorithm>
#include <cstdint>

namespace skrivel {

// A line between two whole-pixel points.
struct TLine {
    QPoint From;
    QPoint To;
    bool operator==(const TLine&) const = default;
};

// What a line is drawn with.
struct TPen {
    int Width = 1;
    TColor Color = clBlack;
    bool operator==(const TPen&) const = default;
};

// How far beyond its end points, along either axis, a line of this width can paint: a bound
// for clipping and for sorting lines into rows.
[[nodiscard]] constexpr std::int64_t PenReach(int width) {
    return std::max(width, 1) / 2 + 1;
}

} // namespace skrivel
