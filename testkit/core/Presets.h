// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawSettings.h"
#include "drawing/TDrawingDocument.h"

#include <string>
#include <vector>

namespace skrivel {

// Settings the tests and benchmarks draw with, starting from the controls' first values.
// Nothing active: the segment alone.
TDrawSettings PlainSettings();
// Rotation at its defaults (36 degrees, 9 times): a ten-fold rosette.
TDrawSettings RosetteSettings();
// Kaleidoscope at its defaults (first 15, spacing 30): 12 images.
TDrawSettings KaleidoscopeSettings();
// Both at their defaults.
TDrawSettings RosetteKaleidoscopeSettings();
// The most a user can ask for: spacing 1 (360 images), 100 rotated copies, pen width 10.
TDrawSettings HeavySettings();

struct TSettingsCase {
    std::string name;
    TDrawSettings settings;
};
std::vector<TSettingsCase> MoveCases();

// Lines one segment draws: itself, its rotated copies and its mirror images.
int LinesPerSegment(const TDrawSettings& settings);

// About 1 MB as a file that asks for the most work a drawing can: a 1 x 1 canvas, pens of width
// 10, 100 rotated copies and a fan of 360 mirrors, half a million points in five strokes.
TDrawingDocument HostileDrawing();

} // namespace skrivel
