// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TReplay.h"

#include "drawing/TStrokeTimes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace skrivel {

TReplay::TReplay(const TDrawingDocument& doc, QSize size, const TReplayTiming& timing)
    : doc_(doc), moments_(doc_), canvas_(std::make_shared<TCanvas>()), engine_(canvas_) {
    const int w = std::max(size.width(), 1), h = std::max(size.height(), 1);
    const bool sameSize = doc.Width == w && doc.Height == h;
    // As the export opens it: the pens and the pattern's cells grow and shrink with the picture,
    // and the engine fits the points as a resize fits them.
    if (!sameSize && doc.Width > 0 && doc.Height > 0) {
        const long double s = std::min((long double)w / doc.Width, (long double)h / doc.Height);
        ScalePenWidths(doc_, s, std::numeric_limits<int>::max());
        ScalePatterns(doc_, double(s));
    }
    // An export at the drawing's own size shows the picture the drawing keeps.
    if (sameSize && !doc.Picture.isNull() && doc.Picture.size() == QSize(w, h))
        held_ = doc.Picture.convertToFormat(QImage::Format_RGB32);
    doc_.Picture = QImage();
    canvas_->SetSize(w, h);
    engine_.TakeDocument(doc_);
    engineStroke_.reserve(doc_.Strokes.size());
    std::int32_t kept = 0;
    for (const TStrokeRecord& stroke : doc_.Strokes) {
        engineStroke_.push_back(kept);
        if (!stroke.Points.empty()) ++kept;
    }
    longestPause_ = std::max(timing.LongestPauseMs, 0);

    const int fps = std::max(timing.FramesPerSecond, 1);
    frameCount_ = std::max(timing.LengthSeconds, 1) * fps;
    drawingFrames_ = std::max(frameCount_ - std::max(timing.HoldSeconds, 0) * fps, 1);
    frameCount_ = std::max(frameCount_, drawingFrames_);

    // The whole walked once for its length, pauses cut.
    TCursor at;
    while (Settle(at)) {
        totalMs_ += StepTo(at);
        ++pieceCount_;
        Advance(at);
    }

    // A rebuild's start: the canvas cleared, then the guides.
    canvas_->SetBrushColor(clWhite);
    canvas_->FillRect(0, 0, w, h);
    engine_.DrawMirrors();
}

TReplay::~TReplay() = default;

bool TReplay::Settle(TCursor& at) const {
    const std::size_t strokes = doc_.Strokes.size();
    for (;;) {
        // The fills made before the stroke come first, as a rebuild replays them.
        if (at.Fill < doc_.Fills.size() &&
            (doc_.Fills[at.Fill].StrokesBefore <= at.Stroke || at.Stroke >= strokes))
            return true;
        if (at.Stroke >= strokes) return false;
        if (at.Segment < std::int32_t(doc_.Strokes[at.Stroke].Points.size())) return true;
        ++at.Stroke;
        at.Segment = 1;
    }
}

std::uint64_t TReplay::TimeAt(const TCursor& at) const {
    std::uint64_t ms = 0;
    if (AtFill(at))
        ms = moments_.Fill(std::int32_t(at.Fill));
    else
        ms = moments_.StrokeStart(std::int32_t(at.Stroke)) +
             PointMs(doc_, std::int32_t(at.Stroke), at.Segment);
    return std::max(ms, at.LastMs);
}

double TReplay::StepTo(TCursor& at) const {
    const std::uint64_t ms = TimeAt(at);
    // Every piece takes at least a millisecond, so a drawing made faster than a hand moves (by
    // a program) unfolds evenly instead of appearing at once.
    const double step =
        at.Started ? double(std::clamp<std::uint64_t>(ms - at.LastMs, 1,
                                                      std::max<std::uint64_t>(longestPause_, 1)))
                   : 0.0;
    at.LastMs = ms;
    at.Started = true;
    return step;
}

void TReplay::Advance(TCursor& at) const {
    if (AtFill(at))
        ++at.Fill;
    else
        ++at.Segment;
}

bool TReplay::AtFill(const TCursor& at) const {
    return at.Fill < doc_.Fills.size() &&
           (doc_.Fills[at.Fill].StrokesBefore <= at.Stroke || at.Stroke >= doc_.Strokes.size());
}

void TReplay::Queue(const TCursor& at) {
    const std::int32_t stroke = engineStroke_[at.Stroke];
    if (runs_.size() > mergeFrom_ && runs_.back().Stroke == stroke &&
        runs_.back().Last + 1 == at.Segment)
        runs_.back().Last = at.Segment;
    else
        runs_.push_back({stroke, at.Segment, at.Segment});
}

void TReplay::Plan() {
    runs_.clear();
    fills_.clear();
    planned_.clear();
    nextPlanned_ = 0;
    runsDrawn_ = 0;
    fillsDrawn_ = 0;
    std::int64_t lines = 0;
    // Frames are planned until their lines are enough to share out over the pool, and never so
    // many that they fill memory: a frame of more is planned and drawn in parts.
    constexpr std::int64_t kBatchLines = 1 << 20;
    constexpr std::size_t kBatchFrames = 128;
    bool full = false;
    for (int frame = framesDone_; frame < drawingFrames_ && planned_.size() < kBatchFrames && !full;
         ++frame) {
        const bool last = frame + 1 == drawingFrames_;
        const double until = totalMs_ * (frame + 1) / drawingFrames_;
        mergeFrom_ = runs_.size();
        for (;;) {
            if (lines >= kBatchLines) {
                full = true;
                break;
            }
            TCursor next = cursor_;
            if (!Settle(next)) break;
            const double step = StepTo(next);
            if (!last && replayMs_ + step > until) break;
            replayMs_ += step;
            if (AtFill(next)) {
                fills_.push_back({runs_.size(), std::int32_t(next.Fill)});
                mergeFrom_ = runs_.size();
            } else {
                Queue(next);
                lines += std::max<std::int64_t>(engine_.SegmentLines(runs_.back().Stroke), 1);
            }
            ++plannedPieces_;
            Advance(next);
            cursor_ = next;
        }
        planned_.push_back({runs_.size(), fills_.size(), plannedPieces_, !full});
    }
    engine_.WorkOutRuns(runs_);
}

bool TReplay::NextFrame() {
    if (framesDone_ >= frameCount_) return false;
    if (framesDone_ < drawingFrames_) {
        for (bool whole = false; !whole;) {
            if (nextPlanned_ >= planned_.size()) Plan();
            const TPlannedFrame& frame = planned_[nextPlanned_++];
            // The fills in their places among the segments.
            for (; fillsDrawn_ < frame.FillsEnd; ++fillsDrawn_) {
                const TPlannedFill& fill = fills_[fillsDrawn_];
                engine_.DrawWorkedOut(runsDrawn_, fill.RunsBefore);
                runsDrawn_ = std::max(runsDrawn_, fill.RunsBefore);
                engine_.ReplayFillAt(fill.Fill);
            }
            engine_.DrawWorkedOut(runsDrawn_, frame.RunsEnd);
            runsDrawn_ = frame.RunsEnd;
            piecesDrawn_ = frame.Pieces;
            whole = frame.Whole;
        }
    } else if (framesDone_ == drawingFrames_ && !held_.isNull()) {
        // The picture the drawing keeps, as the export shows it.
        const TPixelRows rows = canvas_->PixelRows();
        for (int y = 0; y < held_.height(); ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(held_.constScanLine(y));
            QRgb* to = rows.Row(y);
            for (int x = 0; x < held_.width(); ++x)
                to[x] = from[x] | 0xFF000000u;
        }
    }
    ++framesDone_;
    return true;
}

} // namespace skrivel
