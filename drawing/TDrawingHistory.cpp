// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TDrawingHistory.h"

#include <utility>

namespace skrivel {

namespace {

std::size_t StrokesBytes(const std::vector<TSegments>& strokes) {
    std::size_t bytes = strokes.capacity() * sizeof(TSegments);
    for (const TSegments& stroke : strokes)
        bytes += stroke.Points.AllocatedBytes();
    return bytes;
}

} // namespace

bool TDrawingHistory::Undo(std::vector<TSegments>& strokes) {
    if (!strokes.empty()) {
        redo_.push_back({false, std::move(strokes.back())});
        strokes.pop_back();
        return true;
    }
    if (cleared_.empty()) return false;
    // Nothing is on show since that Clear: its strokes come back as they were.
    strokes = std::move(cleared_.back());
    cleared_.pop_back();
    redo_.push_back({true, {}});
    return true;
}

TDrawingHistory::TStep TDrawingHistory::Redo(std::vector<TSegments>& strokes) {
    if (redo_.empty()) return TStep::None;
    TRedoStep step = std::move(redo_.back());
    redo_.pop_back();
    if (step.Clear) {
        cleared_.push_back(std::move(strokes));
        strokes = std::vector<TSegments>();
        return TStep::Clear;
    }
    strokes.push_back(std::move(step.Stroke));
    return TStep::Stroke;
}

bool TDrawingHistory::Clear(std::vector<TSegments>& strokes) {
    if (strokes.empty()) return false;
    cleared_.push_back(std::move(strokes));
    strokes = std::vector<TSegments>();
    DiscardRedo();
    return true;
}

void TDrawingHistory::DiscardRedo() {
    for (TRedoStep& step : redo_)
        if (!step.Clear) discarded_.push_back(std::move(step));
    redo_.clear();
}

std::size_t TDrawingHistory::FreeDiscarded() {
    std::size_t bytes = 0;
    for (const TRedoStep& step : discarded_)
        bytes += step.Stroke.Points.AllocatedBytes();
    discarded_.clear();
    discarded_.shrink_to_fit();
    return bytes;
}

void TDrawingHistory::Forget() {
    FreeDiscarded();
    cleared_.clear();
    cleared_.shrink_to_fit();
    redo_.clear();
    redo_.shrink_to_fit();
}

void TDrawingHistory::ForEachStroke(const std::function<void(TSegments&)>& f) {
    for (std::vector<TSegments>& drawing : cleared_)
        for (TSegments& stroke : drawing)
            f(stroke);
    for (TRedoStep& step : redo_)
        if (!step.Clear) f(step.Stroke);
    for (TRedoStep& step : discarded_)
        f(step.Stroke);
}

std::size_t TDrawingHistory::StoredBytes() const {
    std::size_t bytes =
        cleared_.capacity() * sizeof(cleared_[0]) + redo_.capacity() * sizeof(TRedoStep);
    for (const std::vector<TSegments>& drawing : cleared_)
        bytes += StrokesBytes(drawing);
    for (const TRedoStep& step : redo_)
        bytes += step.Stroke.Points.AllocatedBytes();
    for (const TRedoStep& step : discarded_)
        bytes += step.Stroke.Points.AllocatedBytes();
    return bytes;
}

} // namespace skrivel
