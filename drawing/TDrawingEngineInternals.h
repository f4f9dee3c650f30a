// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TBandedRedraw.h"
#include "drawing/TCanvasCheckpoints.h"
#include "drawing/TDrawingHistory.h"
#include "drawing/TDrawingSnapshot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace skrivel {

// What the engine keeps beside its strokes; for the engine's own source files only.
struct TDrawingEngineInternals {
    TDrawingHistory History;
    // The redraw's buffers, kept from one redraw to the next; let go with the drawing.
    std::unique_ptr<TBandedRedraw::TRoom> RedrawRoom = std::make_unique<TBandedRedraw::TRoom>();
    // Shared with every snapshot out; see TDrawingSnapshot.
    std::shared_ptr<TDrawingSnapshot::TGuard> SnapshotGuard =
        std::make_shared<TDrawingSnapshot::TGuard>();
    // Where full redraws report and are asked to stop, if anywhere.
    TRedrawProgress* Progress = nullptr;
    // Told before and after each fill a rebuild replays, if anyone asks.
    std::function<void(std::size_t fill, bool done)> FillWatch;
    // Pictures along the history for Undo and Redo to start from.
    TCanvasCheckpoints Checkpoints;
    // Set while the canvas shows exactly what a rebuild under this key gives.
    std::optional<TRebuildKey> Shows;
    // A replay's segments of one frame: their lines, where each run's end, and the pens, kept
    // from one frame to the next.
    struct TFrameLines {
        std::vector<TLine> Lines;
        std::vector<std::size_t> RunEnd;
        std::vector<std::size_t> RunPen;
        std::vector<TLinePen> Pens;
    };
    TFrameLines Frame;
    // Counts what moves the points: a rescale, an open, new strokes.
    std::uint64_t Epoch = 0;
};

} // namespace skrivel
