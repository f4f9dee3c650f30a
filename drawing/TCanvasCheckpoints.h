// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawSettings.h"
#include "drawing/TMirrorFan.h"
#include "drawing/TSegments.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace skrivel {

class TCanvas;

// Everything beside the strokes and fills that decides what a rebuild draws. Two rebuilds of
// the same strokes under equal keys give the same pixels; `Epoch` counts what moves the points
// (a rescale, an open), so a key from before one never matches one from after.
struct TRebuildKey {
    int Width = 0;
    int Height = 0;
    int CentreX = 0;
    int CentreY = 0;
    // The symmetry centre's whole-pixel offset from the canvas centre: the guides mark it, and
    // not kept as drawn, every copy and mirror turns about it.
    int SymmetryX = 0;
    int SymmetryY = 0;
    bool ShowMirrors = false;
    TMirrorFan Fan;
    bool AsDrawn = false;
    // Only when not kept as drawn: each stroke kept as drawn has its own.
    TRotationSettings Rotation;
    bool Kaleidoscope = false;
    // When active, not kept as drawn or in the guides.
    TPatternSettings Pattern;
    std::uint64_t Epoch = 0;
    bool operator==(const TRebuildKey&) const = default;
};

// Pictures of the canvas along the history, each exactly what a rebuild of the first `Strokes`
// strokes (and, kept as drawn, the first `Fills` fills) gives under its key, so that Undo
// copies the nearest one back and draws only what came after it. At most kMaxPictures for
// the drawing on show (fewer where they would pass kMaxBytes), spread over its points, and one
// more for the newest Clear, kept as runs, whose Undo then shows its picture again.
class TCanvasCheckpoints {
public:
    static constexpr std::size_t kMaxPictures = 4;
    // On a large canvas fewer, but always the one before the newest stroke.
    static constexpr std::size_t kMaxBytes = std::size_t(64) << 20;

    struct TCheckpoint {
        TRebuildKey Key;
        std::size_t Strokes = 0;
        std::size_t Fills = 0;
        // The points of the strokes before it: what a redraw from the start would cost.
        std::uint64_t PointsBefore = 0;
        QImage Picture;
    };

    // The canvas shows the rebuild of the strokes and fills under `key`: keeps its picture,
    // unless one at the same place is kept. Pictures under another key go.
    void Take(const TRebuildKey& key, std::span<const TSegments> strokes, std::size_t fills,
              const TCanvas& canvas);
    // The latest picture under `key` that the strokes and fills now begin with; null for none.
    const TCheckpoint* Nearest(const TRebuildKey& key, std::size_t strokes,
                               std::span<const TFillRecord> fills) const;
    // Strokes or fills went from the end: pictures past them go.
    void Trim(std::size_t strokes, std::size_t fills);

    // A Clear, the `depth`-th now kept for Undo: the drawing's pictures go, and the picture of
    // the whole drawing (taken from the canvas when it shows the rebuild under `key`, else the
    // latest kept) stays for that Clear's Undo.
    void Cleared(std::size_t depth, const std::optional<TRebuildKey>& key,
                 std::span<const TSegments> strokes, std::size_t fills, const TCanvas& canvas);
    // Undo of the `depth`-th Clear brought its drawing back: so does its picture, if kept.
    void ClearUndone(std::size_t depth);

    void Forget();
    std::size_t Count() const { return pictures_.size() + (cleared_ ? 1 : 0); }
    std::size_t Bytes() const;

    // Copies the picture to the canvas, which is of its size.
    static void Show(const QImage& picture, TCanvas& canvas);

private:
    // Where a picture of the strokes and fills goes, without the picture.
    static TCheckpoint Place(const TRebuildKey& key, std::span<const TSegments> strokes,
                             std::size_t fills);
    // Oldest first.
    std::vector<TCheckpoint> pictures_;
    // Kept as runs of one colour: a Clear's Undo may never come, and a drawing is mostly runs.
    struct TClearedPicture {
        std::size_t Depth = 0;
        TCheckpoint Checkpoint; // without its picture
        int Width = 0, Height = 0;
        std::vector<std::uint32_t> Runs; // colour, count, colour, count, ...
    };
    static TClearedPicture Pack(std::size_t depth, TCheckpoint checkpoint);
    static QImage Unpack(const TClearedPicture& packed);
    std::optional<TClearedPicture> cleared_;
};

} // namespace skrivel
