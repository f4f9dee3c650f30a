// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the engine's own source files only.

#include "drawing/TBandedRedraw.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TDrawingHistory.h"
#include "drawing/TDrawingSnapshot.h"

#include <memory>

namespace skrivel {

struct TDrawingEngine::TInternals {
    TDrawingHistory History;
    // The redraw's buffers, kept from one redraw to the next; let go with the drawing.
    std::unique_ptr<TBandedRedraw::TRoom> RedrawRoom = std::make_unique<TBandedRedraw::TRoom>();
    // Shared with every snapshot out; see TDrawingSnapshot.
    std::shared_ptr<TDrawingSnapshot::TGuard> SnapshotGuard =
        std::make_shared<TDrawingSnapshot::TGuard>();
};

} // namespace skrivel
