// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TDrawingHistory.h"

#include "base/Memory.h"
#include "drawing/TRescale.h"

#include <utility>

namespace skrivel {

namespace {

// Keeps what Undo and Redo need by moving strokes and fills between the engine's lists and its
// own. Undo moves the newest item to redo_, Redo moves it back, and Clear moves both lists into
// cleared_, from where a large drawing goes on to the store. A new action empties redo_ into
// discarded_, whose strokes live until FreeDiscarded. A rescale must reach the strokes and fills
// in memory through ForEachStroke and ForEachFill, and those in the store through ScaleStored, or
// the two fall out of step.
std::size_t StrokesBytes(const std::vector<TSegments>& strokes) {
    std::size_t bytes = strokes.capacity() * sizeof(TSegments);
    for (const TSegments& stroke : strokes)
        bytes += stroke.Points.AllocatedBytes() + stroke.Times.AllocatedBytes();
    return bytes;
}

// Gives the strokes' memory back to the system.
void Free(std::vector<TSegments>& strokes) {
    const std::size_t bytes = StrokesBytes(strokes);
    std::vector<TSegments>().swap(strokes);
    if (bytes >= kWorthReturning) ReturnFreedMemory();
}

} // namespace

std::vector<TSegments> TDrawingHistory::TAside::Read() const {
    std::vector<TSegments> strokes = Stored->Read();
    // As ScaleStrokes did to the strokes in memory meanwhile, in the same order.
    for (const auto& [sx, sy] : Scales)
        for (TSegments& stroke : strokes) {
            ScaleSymmetryCentre(stroke.Symmetry, sx, sy);
            for (std::size_t c = 0; c < stroke.Points.ChunkCount(); ++c)
                ScaleOffsets(stroke.Points.Chunk(c), sx, sy);
        }
    return strokes;
}

void TDrawingHistory::SetStore(std::shared_ptr<TStrokeStore> store,
                               std::function<void()> beforeFree) {
    store_ = std::move(store);
    beforeFree_ = std::move(beforeFree);
}

bool TDrawingHistory::Undo(std::vector<TSegments>& strokes, std::vector<TFillRecord>& fills) {
    // StrokesBefore decides which came last. With 3 strokes, a fill recorded at 3 goes first (3 >=
    // 3); once a fourth stroke is drawn, 3 < 4 and the stroke goes first.
    if (!fills.empty() && fills.back().StrokesBefore >= strokes.size()) {
        redo_.push_back({false, {}, {}, fills.back()});
        fills.pop_back();
        return true;
    }
    if (!strokes.empty()) {
        redo_.push_back({false, std::move(strokes.back()), {}, {}});
        strokes.pop_back();
        return true;
    }
    if (cleared_.empty()) return false;
    TCleared& newest = cleared_.back();
    // Nothing is on show since that Clear: its strokes come back as they were.
    if (newest.Aside.Stored) {
        // Read first: a failure leaves everything where it was.
        std::vector<TSegments> back = newest.Aside.Read();
        // The stored copy moves into the redo step with its scalings, so that Redo can put it back
        // without another write.
        redo_.push_back({true, {}, std::move(newest.Aside), {}});
        strokes = std::move(back);
    } else {
        strokes = std::move(newest.Strokes);
        // The step carries no strokes: Redo of a Clear takes whatever the engine's list then
        // holds.
        redo_.push_back({true, {}, {}, {}});
    }
    fills = std::move(newest.Fills);
    cleared_.pop_back();
    return true;
}

TDrawingHistory::TStep TDrawingHistory::NextRedo() const {
    if (redo_.empty()) return TStep::None;
    const TRedoStep& step = redo_.back();
    // Tested in the same order as in Redo, so that the step foretold is the step made.
    return step.Fill ? TStep::Fill : step.Clear ? TStep::Clear : TStep::Stroke;
}

TDrawingHistory::TStep TDrawingHistory::Redo(std::vector<TSegments>& strokes,
                                             std::vector<TFillRecord>& fills) {
    if (redo_.empty()) return TStep::None;
    TRedoStep step = std::move(redo_.back());
    redo_.pop_back();
    if (step.Fill) {
        fills.push_back(*step.Fill);
        return TStep::Fill;
    }
    if (step.Clear) {
        // Pushed before anything is put aside: FreeNewest and PutNewestAside both work on
        // cleared_.back().
        cleared_.push_back({std::move(strokes), {}, std::move(fills)});
        strokes = std::vector<TSegments>();
        fills.clear();
        // The store still holds these very strokes: Undo and Redo since brought back the same.
        if (step.Aside.Stored)
            FreeNewest(std::move(step.Aside));
        else
            PutNewestAside();
        return TStep::Clear;
    }
    strokes.push_back(std::move(step.Stroke));
    return TStep::Stroke;
}

bool TDrawingHistory::Clear(std::vector<TSegments>& strokes, std::vector<TFillRecord>& fills) {
    // Returning here also leaves redo_ alone, so a Clear of nothing does not cost the user a Redo.
    if (strokes.empty() && fills.empty()) return false;
    cleared_.push_back({std::move(strokes), {}, std::move(fills)});
    strokes = std::vector<TSegments>();
    fills.clear();
    DiscardRedo();
    PutNewestAside();
    return true;
}

void TDrawingHistory::PutNewestAside() {
    if (!store_ || cleared_.empty()) return;
    TCleared& newest = cleared_.back();
    // The measure is allocated memory rather than points in use, since that is what freeing would
    // give back; the limit is 16 << 20 = 16777216 bytes.
    if (StrokesBytes(newest.Strokes) < kStoreBytes) return;
    std::unique_ptr<TStoredStrokes> stored = store_->Put(newest.Strokes);
    // Kept in memory, as without a store.
    if (!stored) return;
    FreeNewest({std::move(stored), {}});
}

void TDrawingHistory::FreeNewest(TAside aside) {
    // Runs while the strokes are still whole, since moving them into cleared_ left their chunks in
    // place and a snapshot may be reading them.
    if (beforeFree_) beforeFree_();
    TCleared& newest = cleared_.back();
    newest.Aside = std::move(aside);
    Free(newest.Strokes);
}

void TDrawingHistory::DiscardRedo() {
    // Steps of a Clear hold no strokes in memory and are dropped at once, along with their hold on
    // the store. Strokes and fills wait in discarded_.
    for (TRedoStep& step : redo_)
        if (!step.Clear) discarded_.push_back(std::move(step));
    redo_.clear();
}

std::size_t TDrawingHistory::FreeDiscarded() {
    std::size_t bytes = 0;
    // Counts the points and times only, not the steps themselves or their fills.
    for (const TRedoStep& step : discarded_)
        bytes += step.Stroke.Points.AllocatedBytes() + step.Stroke.Times.AllocatedBytes();
    discarded_.clear();
    discarded_.shrink_to_fit();
    return bytes;
}

bool TDrawingHistory::Park(std::vector<TSegments>& strokes, std::vector<TFillRecord>& fills) {
    // There is room for one parked drawing, so a second Park is refused until Unpark or Forget.
    if (!store_ || Parked() || StrokesBytes(strokes) < kStoreBytes) return false;
    std::unique_ptr<TStoredStrokes> stored = store_->Put(strokes);
    if (!stored) return false;
    // Only now that the store has the strokes may readers be stopped and memory freed; until here
    // a failure has changed nothing.
    if (beforeFree_) beforeFree_();
    parked_ = {std::move(stored), {}};
    parkedFills_ = std::move(fills);
    fills.clear();
    Free(strokes);
    return true;
}

void TDrawingHistory::Unpark(std::vector<TSegments>& strokes, std::vector<TFillRecord>& fills) {
    if (!Parked()) return;
    // Read first: a failure leaves it parked.
    strokes = parked_.Read();
    fills = std::move(parkedFills_);
    parkedFills_.clear();
    // Ends the parked state, once both lists are back with the engine.
    parked_ = {};
}

// The store and beforeFree_ stay set for the next drawing. beforeFree_ is not run here, so readers
// of these strokes must be done before the call.
void TDrawingHistory::Forget() {
    parked_ = {};
    parkedFills_.clear();
    parkedFills_.shrink_to_fit();
    FreeDiscarded();
    cleared_.clear();
    cleared_.shrink_to_fit();
    redo_.clear();
    redo_.shrink_to_fit();
}

void TDrawingHistory::ForEachStroke(const std::function<void(TSegments&)>& f) {
    for (TCleared& drawing : cleared_)
        for (TSegments& stroke : drawing.Strokes)
            f(stroke);
    // Steps of a Clear have only an empty Stroke, so they are passed over.
    for (TRedoStep& step : redo_)
        if (!step.Clear) f(step.Stroke);
    for (TRedoStep& step : discarded_)
        f(step.Stroke);
}

// Fills stay in memory even when their drawing's strokes are in the store or parked, so all that
// can come back are reached here. Those in discarded_ are left out, as nothing brings them back.
void TDrawingHistory::ForEachFill(const std::function<void(TFillRecord&)>& f) {
    for (TCleared& drawing : cleared_)
        for (TFillRecord& fill : drawing.Fills)
            f(fill);
    for (TRedoStep& step : redo_)
        if (step.Fill) f(*step.Fill);
    for (TFillRecord& fill : parkedFills_)
        f(fill);
}

// Only notes the factors, without touching the store. Scaling by 2 and then by 0.5 leaves two
// entries, which Read applies in that order.
void TDrawingHistory::ScaleStored(double sx, double sy) {
    for (TCleared& drawing : cleared_)
        if (drawing.Aside.Stored) drawing.Aside.Scales.emplace_back(sx, sy);
    // What an undone Clear kept in the store are the strokes on show, scaled with them.
    for (TRedoStep& step : redo_)
        if (step.Aside.Stored) step.Aside.Scales.emplace_back(sx, sy);
    if (parked_.Stored) parked_.Scales.emplace_back(sx, sy);
}

std::size_t TDrawingHistory::StoredBytes() const {
    // sizeof does not evaluate cleared_[0], so this holds for an empty list too.
    std::size_t bytes =
        cleared_.capacity() * sizeof(cleared_[0]) + redo_.capacity() * sizeof(TRedoStep);
    for (const TCleared& drawing : cleared_)
        bytes += StrokesBytes(drawing.Strokes);
    for (const TRedoStep& step : redo_)
        bytes += step.Stroke.Points.AllocatedBytes() + step.Stroke.Times.AllocatedBytes();
    for (const TRedoStep& step : discarded_)
        bytes += step.Stroke.Points.AllocatedBytes() + step.Stroke.Times.AllocatedBytes();
    return bytes;
}

// Counts the Clears that Undo can reach; a parked drawing and the copies held by redo steps are
// not among them.
std::size_t TDrawingHistory::StoredAsideCount() const {
    std::size_t count = 0;
    for (const TCleared& drawing : cleared_)
        if (drawing.Aside.Stored) ++count;
    return count;
}

} // namespace skrivel
