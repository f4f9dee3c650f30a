// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

namespace skrivel {

// A set of canvas pixels inside Box, one byte a pixel (non-zero: in), row by row.
struct TPixelMask {
    QRect Box;
    std::vector<std::uint8_t> In;
    bool At(int x, int y) const {
        return Box.contains(x, y) && In[std::size_t(y - Box.top()) * std::size_t(Box.width()) +
                                        std::size_t(x - Box.left())];
    }
};

// The exact outline of the mask along the pixels' edges (pixel (x, y) covers [x, x + 1) x
// [y, y + 1)), as SVG path data: each closed boundary once, straight runs merged, the inside
// always on the same side, so that holes come out right under the nonzero and the even-odd rule
// alike. Empty for an empty mask.
std::string PixelOutline(const TPixelMask& mask);

} // namespace skrivel
