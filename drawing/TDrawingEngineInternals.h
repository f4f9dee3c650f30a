// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TBandedRedraw.h"
#include "drawing/TCanvasCheckpoints.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TDrawingHistory.h"
#include "drawing/TDrawingSnapshot.h"
#include "drawing/TGeometry.h"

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
    // Runs of segments worked out ahead for a replay: each run's lines, the geometries of
    // their contexts, and the pens drawn with, kept from one batch to the next.
    struct TWorkedOut {
        std::vector<TDrawingEngine::TSegmentRun> Runs;
        std::vector<std::vector<TLine>> Lines;
        std::vector<std::unique_ptr<TFastGeometry>> Geometries;
        std::vector<std::size_t> GeometryOf;
        std::unique_ptr<TLinePen> Pen;
        // The pens of a frame drawn across the pool, and each run's.
        std::vector<TLinePen> Pens;
        std::vector<std::size_t> PenOf;
        // Where each piece of runs worked out on one thread begins.
        std::vector<std::size_t> PieceStart;
        // The canvas's rows cut into bands as the lines were worked out, for so many rows, and
        // each run's lines sorted into them in order: band b of run r is
        // BandLines[r][BandStart[r][b]...[b + 1]), and Lines[r] is empty. Without bands, the
        // lines are in Lines as they were worked out.
        std::optional<TBandLayout> Bands;
        int BandsHeight = 0;
        std::vector<std::vector<std::uint32_t>> BandStart;
        std::vector<std::vector<TLine>> BandLines;
    };
    TWorkedOut WorkedOut;
    // Counts what moves the points: a rescale, an open, new strokes.
    std::uint64_t Epoch = 0;
};

} // namespace skrivel
