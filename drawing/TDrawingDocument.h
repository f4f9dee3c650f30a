// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/TMappedArena.h"
#include "drawing/TDrawSettings.h"
#include "drawing/TMirrorFan.h"
#include "drawing/TPatternGroup.h"
#include "drawing/TPointTimes.h"
#include "drawing/TSegments.h"
#include "raster/TColor.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace skrivel {

// A stroke's points; those of a drawing read from a file share one arena.
using TPointList = std::vector<TOffset, TArenaAllocator<TOffset>>;

// One stroke as plain values: the pen and symmetry it was begun with, its offsets from the
// centre and their times.
struct TStrokeRecord {
    TColor Color = 0;
    std::int32_t PenWidth = 0;
    TPointList Points;
    // When the stroke was begun and each point drawn; empty when the drawing keeps no times.
    TPointTimes Times = {};
    // None: drawn under the document's own rotation, fan and kaleidoscope switch.
    std::optional<TSymmetry> Symmetry = {};
    bool operator==(const TStrokeRecord&) const = default;
};

// Everything needed to rebuild a drawing away from the window: what the drawing file holds and
// what the engine hands out and takes back.
struct TDrawingDocument {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t CentreX = 0;
    std::int32_t CentreY = 0;
    TDrawSettings Settings;
    TMirrorFan Fan;
    // The symmetry centre now, an offset from the canvas centre; none: the canvas centre.
    TOffset SymmetryCentre;
    std::vector<TStrokeRecord> Strokes;
    // The fills the canvas shows, in order among the strokes.
    std::vector<TFillRecord> Fills;
    // The canvas as it was (fills included), Format_RGB32 at Width x Height; null when absent.
    QImage Picture;

    // The symmetry of the settings above, and the one a stroke was drawn under.
    TSymmetry OwnSymmetry() const {
        return {Settings.Rotation, Fan, Settings.Kaleidoscope.Active, SymmetryCentre,
                Settings.Pattern};
    }
    TSymmetry SymmetryOf(const TStrokeRecord& stroke) const {
        return stroke.Symmetry.value_or(OwnSymmetry());
    }
};

// Pens grow and shrink with the picture when a drawing is rendered s times its size, so that it
// looks the same, only sharper; never thinner than a pixel nor wider than `widest`.
inline void ScalePenWidths(TDrawingDocument& doc, long double s, int widest) {
    for (TStrokeRecord& stroke : doc.Strokes)
        stroke.PenWidth = int(std::clamp<long double>(std::lrint(stroke.PenWidth * s), 1, widest));
}

// The pattern's cells grow and shrink with the picture too: the drawing's, each stroke's and
// each fill's.
inline void ScalePatterns(TDrawingDocument& doc, double s) {
    doc.Settings.Pattern = ScaledPattern(doc.Settings.Pattern, s);
    for (TStrokeRecord& stroke : doc.Strokes)
        if (stroke.Symmetry) stroke.Symmetry->Pattern = ScaledPattern(stroke.Symmetry->Pattern, s);
    for (TFillRecord& fill : doc.Fills)
        fill.Symmetry.Pattern = ScaledPattern(fill.Symmetry.Pattern, s);
}

} // namespace skrivel
