// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TReplay.h"

#include "base/TWorkerPool.h"
#include "drawing/TStrokeTimes.h"
#include "raster/TLineRasteriser.h"

#include <algorithm>
#include <atomic>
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
    // Not whitened here: the clearing below does it across the pool.
    canvas_->SetSizeToRepaint(w, h);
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

    // A rebuild's start: the canvas cleared, then the guides. Meanwhile the engine takes the
    // document, and the whole is walked once for its length (pauses cut) and its first frames
    // planned, which needs the engine's strokes.
    const TPixelRows rows = canvas_->PixelRows();
    const QRgb white = ColorToRgb(clWhite);
    std::atomic<int> taken{0}; // 1 taken, -1 failed
    const auto take = [&] {
        try {
            engine_.TakeDocument(doc_);
        } catch (...) {
            taken.store(-1, std::memory_order_release);
            throw;
        }
        taken.store(1, std::memory_order_release);
    };
    ForRowBands([&](int top, int bottom) { FillRows(rows, top, bottom, white); }, take,
                [&] {
                    TCursor at;
                    while (Settle(at)) {
                        if (!AtFill(at)) {
                            WalkSegments(at, [&](double step) {
                                totalMs_ += step;
                                ++pieceCount_;
                                return true;
                            });
                            continue;
                        }
                        totalMs_ += StepTo(at);
                        ++pieceCount_;
                        Advance(at);
                    }
                    // Their lines are worked out at the first frame.
                    int state = 0;
                    while ((state = taken.load(std::memory_order_acquire)) == 0)
                        CpuPause();
                    if (state > 0) PlanFrames();
                });
    canvas_->MarkChanged(QRect(0, 0, w, h));
    engine_.DrawMirrors();
    MakeCrew();
}

TReplay::~TReplay() = default;

void TReplay::SetThreads(int threads) {
    threads_ = std::max(threads, 0);
    engine_.SetRedrawThreads(threads_);
    MakeCrew();
}

void TReplay::SetCrewLines(std::int64_t lines) {
    crewLines_ = std::max<std::int64_t>(lines, 1);
    engine_.DrawWorkedOutOn(crew_.get(), std::size_t(crewLines_));
}

void TReplay::MakeCrew() {
    engine_.DrawWorkedOutOn(nullptr, 0);
    crew_.reset();
    const int threads = threads_ > 0 ? threads_ : TWorkerPool::Shared().Concurrency();
    if (threads > 1) crew_ = std::make_unique<TBandCrew>(threads);
    engine_.DrawWorkedOutOn(crew_.get(), std::size_t(crewLines_));
}

void TReplay::SetBatchLines(std::int64_t lines) {
    batchLines_ = std::max<std::int64_t>(lines, 1);
    if (framesDone_ > 0) return;
    cursor_ = {};
    replayMs_ = 0;
    plannedPieces_ = 0;
    PlanFrames();
}

void TReplay::ForRowBands(const std::function<void(int top, int bottom)>& band,
                          const std::function<void()>& first,
                          const std::function<void()>& second) const {
    // Bands of rows that keep their rows in the cache, shared out over the pool.
    constexpr int kRows = 64;
    const int height = canvas_->Height();
    // Handed out first, in this order.
    const std::size_t extra = first ? 2 : 0;
    TWorkerPool::Shared().Run(
        std::size_t((height + kRows - 1) / kRows) + extra,
        [&](std::size_t b) {
            if (b < extra) {
                (b == 0 ? first : second)();
                return;
            }
            const int top = int(b - extra) * kRows;
            band(top, std::min(top + kRows, height));
        },
        threads_);
}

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

std::uint64_t TReplay::TimeAt(TCursor& at) const {
    std::uint64_t ms = 0;
    if (AtFill(at))
        ms = moments_.Fill(std::int32_t(at.Fill));
    else
        ms = moments_.StrokeStart(std::int32_t(at.Stroke)) +
             at.Times.At(doc_, std::int32_t(at.Stroke), at.Segment);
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

template <typename Take> bool TReplay::WalkSegments(TCursor& at, Take&& take) const {
    // No fill comes between the segments of a stroke once its first is due.
    const std::int32_t stroke = std::int32_t(at.Stroke);
    const std::uint64_t start = moments_.StrokeStart(stroke);
    const std::int32_t end = std::int32_t(doc_.Strokes[at.Stroke].Points.size());
    for (; at.Segment < end; ++at.Segment) {
        // As StepTo steps, the cursor moved on only for a piece taken.
        const std::uint64_t ms =
            std::max<std::uint64_t>(start + at.Times.At(doc_, stroke, at.Segment), at.LastMs);
        const double step = at.Started
                                ? double(std::clamp<std::uint64_t>(
                                      ms - at.LastMs, 1, std::max<std::uint64_t>(longestPause_, 1)))
                                : 0.0;
        if (!take(step)) return false;
        at.LastMs = ms;
        at.Started = true;
    }
    return true;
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

void TReplay::PlanFrames() {
    runs_.clear();
    fills_.clear();
    planned_.clear();
    nextPlanned_ = 0;
    runsDrawn_ = 0;
    fillsDrawn_ = 0;
    runsOwed_ = 0;
    fillsOwed_ = 0;
    std::int64_t lines = 0;
    // Frames are planned, and their lines worked out together across the pool, until they are
    // enough to keep the threads busy drawing them but never so many that they fill memory: a
    // frame of more is planned and drawn in parts.
    bool full = false;
    for (int frame = framesDone_; frame < drawingFrames_ && !full; ++frame) {
        const bool last = frame + 1 == drawingFrames_;
        const double until = totalMs_ * (frame + 1) / drawingFrames_;
        mergeFrom_ = runs_.size();
        // Whether a piece fits in the frame: false when the frame is full in time or the
        // batch in lines.
        const auto fits = [&](double step) {
            if (lines >= batchLines_) {
                full = true;
                return false;
            }
            return last || replayMs_ + step <= until;
        };
        for (bool more = true; more && !full && Settle(cursor_);) {
            if (!AtFill(cursor_)) {
                // Asked once a stroke: the engine works a stroke's symmetry out at each ask.
                const std::int32_t stroke = engineStroke_[cursor_.Stroke];
                if (stroke != linesOf_) {
                    linesOf_ = stroke;
                    segmentLines_ = std::max<std::int64_t>(engine_.SegmentLines(stroke), 1);
                }
                more = WalkSegments(cursor_, [&](double step) {
                    if (!fits(step)) return false;
                    replayMs_ += step;
                    Queue(cursor_);
                    lines += segmentLines_;
                    ++plannedPieces_;
                    return true;
                });
                continue;
            }
            TCursor next = cursor_;
            const double step = StepTo(next);
            if (!fits(step)) break;
            replayMs_ += step;
            fills_.push_back({runs_.size(), std::int32_t(next.Fill)});
            mergeFrom_ = runs_.size();
            ++plannedPieces_;
            Advance(next);
            cursor_ = next;
        }
        planned_.push_back({runs_.size(), fills_.size(), plannedPieces_, !full});
    }
    workedOut_ = false;
}

void TReplay::DrawOwedFills() {
    // The fills in their places among the segments.
    for (; fillsDrawn_ < fillsOwed_; ++fillsDrawn_) {
        const TPlannedFill& fill = fills_[fillsDrawn_];
        engine_.DrawWorkedOut(runsDrawn_, fill.RunsBefore);
        runsDrawn_ = std::max(runsDrawn_, fill.RunsBefore);
        engine_.ReplayFillAt(fill.Fill);
    }
}

void TReplay::DrawOwed() {
    DrawOwedFills();
    engine_.DrawWorkedOut(runsDrawn_, runsOwed_);
    runsDrawn_ = std::max(runsDrawn_, runsOwed_);
}

const QImage& TReplay::Image() {
    DrawOwed();
    return canvas_->Image();
}

bool TReplay::NextFrame() {
    if (framesDone_ >= frameCount_) return false;
    if (framesDone_ < drawingFrames_) {
        for (bool whole = false; !whole;) {
            std::size_t drawFrom = 0, drawTo = 0;
            if (nextPlanned_ >= planned_.size()) {
                // The runs owed after the last fill owed are drawn while the next plan's are
                // worked out.
                DrawOwedFills();
                drawFrom = runsDrawn_;
                drawTo = runsOwed_;
                PlanFrames();
            }
            if (!workedOut_) {
                engine_.WorkOutRuns(runs_, drawFrom, drawTo);
                workedOut_ = true;
            }
            const TPlannedFrame& frame = planned_[nextPlanned_++];
            runsOwed_ = frame.RunsEnd;
            fillsOwed_ = frame.FillsEnd;
            piecesDrawn_ = frame.Pieces;
            whole = frame.Whole;
        }
    } else if (framesDone_ == drawingFrames_ && !held_.isNull()) {
        DrawOwed();
        // The picture the drawing keeps, as the export shows it.
        const TPixelRows rows = canvas_->PixelRows();
        const int width = std::min(held_.width(), rows.Width);
        ForRowBands([&](int top, int bottom) {
            for (int y = top; y < bottom; ++y) {
                const QRgb* from = reinterpret_cast<const QRgb*>(held_.constScanLine(y));
                QRgb* to = rows.Row(y);
                for (int x = 0; x < width; ++x)
                    to[x] = from[x] | 0xFF000000u;
            }
        });
        canvas_->MarkChanged(QRect(0, 0, rows.Width, rows.Height));
    }
    ++framesDone_;
    return true;
}

} // namespace skrivel
