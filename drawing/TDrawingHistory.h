// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TSegments.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace skrivel {

// What Undo and Redo can bring back. The strokes on show stay in the engine's list; this holds
// the strokes of each Clear that Undo can take back and the steps Redo can make again. Nothing
// is copied: strokes move between the lists whole.
class TDrawingHistory {
public:
    // What Redo did, so the engine knows how to show it.
    enum class TStep { None, Stroke, Clear };

    // Takes back the newest stroke of `strokes`, or, when it is empty, the newest Clear, whose
    // strokes it brings back. Returns whether anything was taken back.
    bool Undo(std::vector<TSegments>& strokes);
    // Makes again what the last Undo took back.
    TStep Redo(std::vector<TSegments>& strokes);
    // Keeps the strokes for Undo and leaves `strokes` empty. A Clear of nothing is no step.
    bool Clear(std::vector<TSegments>& strokes);
    // A new stroke: what Redo could bring back no longer follows on.
    void StrokeBegun() { DiscardRedo(); }
    // Forgets everything, giving the memory back.
    void Forget();

    bool CanUndoClear() const { return !cleared_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }

    // What Redo could bring back no longer follows on, but a snapshot may still be reading it:
    // it waits here until FreeDiscarded.
    // Returns the bytes freed.
    std::size_t FreeDiscarded();

    // Every stroke held here, for work that must reach them all (rescaling).
    void ForEachStroke(const std::function<void(TSegments&)>& f);
    std::size_t StoredBytes() const;

private:
    // The strokes of each Clear, oldest first; the engine's list holds what came after the
    // newest.
    std::vector<std::vector<TSegments>> cleared_;
    // What Redo brings back, the next one last: a stroke, or a Clear (which holds none).
    struct TRedoStep {
        bool Clear = false;
        TSegments Stroke;
    };
    std::vector<TRedoStep> redo_;
    std::vector<TRedoStep> discarded_;
    void DiscardRedo();
};

} // namespace skrivel
