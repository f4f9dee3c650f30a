// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "raster/TColor.h"

#include <cstdint>

namespace skrivel {

// The settings of the window's controls as plain values, at the controls' first values. The window
// hands the engine a new value whenever a control changes; when the engine takes each part is
// written in TDrawingEngine.h.
struct TPenSettings {
    TColor Color = clBlue;
    int Width = 3;
    TColor FillColor = clRed;
    bool operator==(const TPenSettings&) const = default;
};

struct TRotationSettings {
    int Degrees = 36;
    int Times = 9;
    bool Active = false;
    bool operator==(const TRotationSettings&) const = default;
};

struct TKaleidoscopeSettings {
    int FirstMirror = 15;
    int MirrorAngle = 30;
    bool Active = false;
    bool operator==(const TKaleidoscopeSettings&) const = default;
};

struct TGuideSettings {
    bool ShowMirrors = false;
    bool operator==(const TGuideSettings&) const = default;
};

// How a rebuild treats what was drawn: off, it draws every stroke with the settings of now and
// drops the fills; "as drawn", it replays each stroke with its own settings and each fill in its
// place. Mirror fills also fill at every image of the click under the symmetry of the moment.
struct TKeepSettings {
    bool AsDrawn = false;
    bool MirrorFills = false;
    bool operator==(const TKeepSettings&) const = default;
};

// Drawing under a wallpaper or frieze group: every line also drawn through each element of the
// group whose image touches the canvas, the lattice anchored at the symmetry centre. The group is
// a TPatternGroupId; lengths are in canvas pixels, the angle in degrees between the cell's sides.
// Packed into seven bytes, so it sits in what a stroke's symmetry left unused and a stroke costs
// no more memory.
struct [[gnu::packed]] TPatternSettings {
    bool Active = false;
    std::uint8_t Group = 0;
    std::uint8_t Angle = 60;
    std::uint16_t CellSize = 100;
    std::uint16_t SecondLength = 100;
    bool operator==(const TPatternSettings&) const = default;
};

struct TDrawSettings {
    TPenSettings Pen;
    TRotationSettings Rotation;
    TKaleidoscopeSettings Kaleidoscope;
    TGuideSettings Guides;
    TKeepSettings Keep;
    TPatternSettings Pattern;
    bool operator==(const TDrawSettings&) const = default;
};

} // namespace skrivel
