// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TDrawingSnapshot.h"

#include "drawing/TStrokeTimes.h"

namespace skrivel {

// Copies the viewed strokes into a document chunk by chunk, holding the guard's Reading lock and
// looking at Cancelled before each stroke and chunk. On false after a cancel the document is only
// partly filled. The header, views and guard are given up on the way, so a second call returns
// false and PointCount then gives 0.
bool TDrawingSnapshot::TakeDocument(TDrawingDocument& document) {
    if (!guard_) return false;
    bool complete = true;
    {
        const std::lock_guard reading(guard_->Reading);
        document = std::move(header_);
        document.Strokes.clear();
        document.Strokes.reserve(strokes_.size());
        for (const TStrokeView& view : strokes_) {
            // Relaxed is enough: the flag only asks the reader to stop, while the lock orders its
            // reads against the engine's changes.
            if (guard_->Cancelled.load(std::memory_order_relaxed)) {
                complete = false;
                break;
            }
            TStrokeRecord& record = document.Strokes.emplace_back();
            record.Color = view.Color;
            record.PenWidth = view.PenWidth;
            record.Symmetry = view.Symmetry;
            // Summed first so that the points are allocated once: chunks of 4 and 3 reserve 7.
            std::size_t points = 0;
            for (const auto& chunk : view.Chunks)
                points += chunk.size();
            record.Points.reserve(points);
            for (const auto& chunk : view.Chunks) {
                if (guard_->Cancelled.load(std::memory_order_relaxed)) {
                    complete = false;
                    break;
                }
                record.Points.insert(record.Points.end(), chunk.begin(), chunk.end());
            }
            record.Times = TimesOfChunks(view.TimeChunks, points);
        }
        strokes_.clear();
    }
    // Needs no lock, as it works on the copy alone.
    KeepTimesWhole(document);
    // Released only after the last read: the engine sees the count drop and may free.
    guard_.reset();
    return complete;
}

std::size_t TDrawingSnapshot::PointCount() const {
    std::size_t points = 0;
    for (const TStrokeView& view : strokes_)
        for (const auto& chunk : view.Chunks)
            points += chunk.size();
    return points;
}

} // namespace skrivel
