// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"

#include <QImage>

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace skrivel {

// The drawing at one moment, taken on the window's thread without copying a point: its strokes
// are views of the engine's finished strokes, which never change while a snapshot is out. The
// engine keeps every chunk a snapshot may see alive, and before it changes or frees finished
// strokes (a rescale, opening a drawing, emptying the list) it calls the snapshot off and waits
// for a reader in the middle of a chunk. So another thread may turn it into a document.
class TDrawingSnapshot {
public:
    // Shared by the engine and its snapshots: the reader holds Reading while it copies, and
    // gives up at the next chunk once Cancelled is set.
    struct TGuard {
        std::mutex Reading;
        std::atomic<bool> Cancelled{false};
    };
    struct TStrokeView {
        TColor Color = 0;
        std::int32_t PenWidth = 0;
        std::vector<std::span<const TOffset>> Chunks;
        std::vector<std::span<const std::uint8_t>> TimeChunks;
        TSymmetry Symmetry = {};
    };

    TDrawingSnapshot() = default;
    TDrawingSnapshot(TDrawingDocument header, std::vector<TStrokeView> strokes,
                     std::shared_ptr<TGuard> guard)
        : header_(std::move(header)), strokes_(std::move(strokes)), guard_(std::move(guard)) {}

    // The document of that moment, its points copied; false when the engine called it off
    // first. The snapshot is spent either way.
    bool TakeDocument(TDrawingDocument& document);
    std::size_t PointCount() const;

private:
    TDrawingDocument header_;
    std::vector<TStrokeView> strokes_;
    std::shared_ptr<TGuard> guard_;
};

} // namespace skrivel
