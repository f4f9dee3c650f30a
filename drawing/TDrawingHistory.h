// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TSegments.h"
#include "drawing/TStrokeStore.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace skrivel {

// What Undo and Redo can bring back. The strokes and fills on show stay in the engine's lists;
// this holds those of each Clear that Undo can take back and the steps Redo can make again. Nothing
// is copied: strokes move between the lists whole. With a store, a large cleared drawing is
// put aside there and its memory given back; Undo reads it back.
class TDrawingHistory {
public:
    // Cleared strokes holding this much or more go to the store: below it, the memory they
    // keep matters less than the time a write and a read take.
    static constexpr std::size_t kStoreBytes = std::size_t(16) << 20;

    // Where large cleared drawings go (none: they stay in memory). `beforeFree` runs before
    // strokes that were on show are freed, for the readers that may still see them.
    void SetStore(std::shared_ptr<TStrokeStore> store, std::function<void()> beforeFree);

    // What Redo did, so the engine knows how to show it.
    enum class TStep { None, Stroke, Fill, Clear };

    // Takes back the newest action: the newest fill when no stroke came after it, else the
    // newest stroke of `strokes`, or, when both are empty, the newest Clear, whose strokes and
    // fills it brings back. Returns whether anything was taken back. When the strokes of that
    // Clear cannot be read back from the store, throws what the store threw, changing nothing.
    bool Undo(std::vector<TSegments>& strokes, std::vector<TFillRecord>& fills);
    // What Redo would make again.
    TStep NextRedo() const;
    // Makes again what the last Undo took back.
    TStep Redo(std::vector<TSegments>& strokes, std::vector<TFillRecord>& fills);
    // Keeps the strokes and fills for Undo and leaves both empty. A Clear of nothing is no step.
    bool Clear(std::vector<TSegments>& strokes, std::vector<TFillRecord>& fills);
    // A new stroke or kept fill: what Redo could bring back no longer follows on.
    void StrokeBegun() { DiscardRedo(); }
    // Forgets everything, giving the memory back; what Park put aside too.
    void Forget();

    // Puts the strokes and fills on show aside, the strokes in the store with their memory given
    // back, for opening another drawing without holding both; false, changing nothing, when there
    // is no store, the strokes are too few to be worth it, or the store does not take them.
    bool Park(std::vector<TSegments>& strokes, std::vector<TFillRecord>& fills);
    bool Parked() const { return bool(parked_.Stored); }
    // Gives back what Park put aside, scaled as everything else was meanwhile; throws what the
    // store threw, keeping it parked.
    void Unpark(std::vector<TSegments>& strokes, std::vector<TFillRecord>& fills);

    bool CanUndoClear() const { return !cleared_.empty(); }
    // The Clears Undo can take back.
    std::size_t ClearedCount() const { return cleared_.size(); }
    bool CanRedo() const { return !redo_.empty(); }

    // What Redo could bring back no longer follows on, but a snapshot may still be reading it:
    // it waits here until FreeDiscarded.
    // Returns the bytes freed.
    std::size_t FreeDiscarded();

    // Every stroke held here in memory, for work that must reach them all (rescaling).
    void ForEachStroke(const std::function<void(TSegments&)>& f);
    // Every fill held here, for the same.
    void ForEachFill(const std::function<void(TFillRecord&)>& f);
    // The same scaling for the strokes in the store, done when they are read back.
    void ScaleStored(double sx, double sy);
    // Memory held; what is in the store holds none.
    std::size_t StoredBytes() const;
    // Cleared drawings now in the store rather than in memory.
    std::size_t StoredAsideCount() const;

private:
    // Strokes in the store, with the scalings made since they went there, in order.
    struct TAside {
        std::shared_ptr<const TStoredStrokes> Stored;
        std::vector<std::pair<double, double>> Scales;
        std::vector<TSegments> Read() const;
    };
    // The strokes of one Clear: in memory, or (Aside.Stored set) in the store.
    struct TCleared {
        std::vector<TSegments> Strokes;
        TAside Aside;
        std::vector<TFillRecord> Fills = {};
    };
    // Each Clear, oldest first; the engine's list holds what came after the newest.
    std::vector<TCleared> cleared_;
    // What Redo brings back, the next one last: a stroke, a fill, or a Clear (which holds none). An
    // undone Clear whose strokes were in the store keeps them there: they are the strokes on
    // show again, and Redo of the Clear lets those go without writing them anew.
    struct TRedoStep {
        bool Clear = false;
        TSegments Stroke;
        TAside Aside;
        std::optional<TFillRecord> Fill = {};
    };
    std::vector<TRedoStep> redo_;
    std::vector<TRedoStep> discarded_;
    // What Park put aside.
    TAside parked_;
    std::vector<TFillRecord> parkedFills_;
    std::shared_ptr<TStrokeStore> store_;
    std::function<void()> beforeFree_;
    void DiscardRedo();
    // Moves the newest Clear's strokes to the store when they are worth it and it takes them.
    void PutNewestAside();
    // The newest Clear's strokes are in `aside`: frees them.
    void FreeNewest(TAside aside);
};

} // namespace skrivel
