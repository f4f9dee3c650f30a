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
    // Runs of segments worked out ahead for a replay: the geometries of their contexts, and
    // their lines, worked out a piece of runs in a row at a time. Two sets, so that the runs of
    // one are drawn while those of the next are worked out.
    struct TWorkedOut {
        std::vector<TDrawingEngine::TSegmentRun> Runs;
        std::vector<std::unique_ptr<TFastGeometry>> Geometries;
        std::vector<std::size_t> GeometryOf;
        // Where each piece's runs begin, each run's piece, and each piece's lines.
        std::vector<std::size_t> PieceStart;
        std::vector<std::uint32_t> PieceOf;
        std::vector<std::vector<TLine>> PieceLines;
        // The canvas's rows cut into bands as the lines were worked out, for so many rows, the
        // lines of each run sorted into them in order: run r's lines in band b are those of its
        // piece from Begin[b * Runs.size() + r] to End[...]; a piece holds its lines band after
        // band, so that a band reads its lines of the piece's runs one after another. Without
        // bands, one band holds the lines as they were worked out.
        std::optional<TBandLayout> Bands;
        int BandsHeight = 0;
        std::size_t BandCount = 1;
        std::vector<std::uint32_t> Begin, End;
        // Each run's lines, before they are sorted into bands.
        std::vector<std::uint32_t> RunLines;
    };
    TWorkedOut WorkedOut[2];
    // The set worked out last.
    std::size_t WorkedOutNow = 0;
    // The pen of runs drawn on the calling thread, the pens of runs drawn across the pool and
    // each run's.
    std::unique_ptr<TLinePen> Pen;
    std::vector<TLinePen> Pens;
    std::vector<std::size_t> PenOf;
    // Lines in each band, for the order bands are drawn in.
    std::vector<std::size_t> BandLoad;
    // The crew that draws worked-out runs of at least CrewLines lines, when one is set, the
    // spans each band draws for it, and the bands' order for the pool, kept from one draw to
    // the next.
    TBandCrew* Crew = nullptr;
    std::size_t CrewLines = 0;
    std::vector<std::uint32_t> Order;
    std::vector<TSpanMarks> BandMarks;
    // Counts what moves the points: a rescale, an open, new strokes.
    std::uint64_t Epoch = 0;
};

} // namespace skrivel
