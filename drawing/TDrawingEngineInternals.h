// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TBandedRedraw.h"
#include "drawing/TDrawingHistory.h"
#include "drawing/TDrawingSnapshot.h"

#include <functional>
#include <memory>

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
};

} // namespace skrivel
