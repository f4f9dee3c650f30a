// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TReplay.h"

#include "base/TWorkerPool.h"
#include "drawing/TRescale.h"
#include "drawing/TStrokeTimes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace skrivel {

TReplay::TReplay(const TDrawingDocument& doc, QSize size, const TReplayTiming& timing) : doc_(doc) {
    const int w = std::max(size.width(), 1), h = std::max(size.height(), 1);
    const bool sameSize = doc.Width == w && doc.Height == h;
    // As the export fits the drawing: the centre moves to the middle, the points scale as a
    // resize scales them, and the pens grow and shrink with the picture.
    if (sameSize) {
        centre_ = QPoint(doc.CentreX, doc.CentreY);
    } else {
        centre_ = QPoint(w / 2, h / 2);
        if (doc.Width > 0 && doc.Height > 0) {
            const double sx = double((long double)w / doc.Width);
            const double sy = double((long double)h / doc.Height);
            for (TStrokeRecord& stroke : doc_.Strokes)
                ScaleOffsets(std::span<TOffset>(stroke.Points.data(), stroke.Points.size()), sx,
                             sy);
            for (TFillRecord& fill : doc_.Fills)
                ScaleOffsets(std::span<TOffset>(&fill.Click, 1), sx, sy);
            const long double s = std::min((long double)w / doc.Width, (long double)h / doc.Height);
            for (TStrokeRecord& stroke : doc_.Strokes)
                stroke.PenWidth = int(std::clamp<long double>(std::lrint(stroke.PenWidth * s), 1,
                                                              std::numeric_limits<int>::max()));
        }
    }
    // An export at the drawing's own size shows the picture the drawing keeps.
    if (sameSize && !doc.Picture.isNull() && doc.Picture.size() == QSize(w, h))
        held_ = doc.Picture.convertToFormat(QImage::Format_RGB32);
    doc_.Picture = QImage();
    own_ = doc_.OwnSymmetry();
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

    canvas_.SetSize(w, h);
    canvas_.SetBrushColor(clWhite);
    canvas_.FillRect(0, 0, w, h);
    if (doc_.Settings.Guides.ShowMirrors) {
        const TGuides guides = MirrorGuides(doc_.Fan, centre_, QSize(w, h));
        if (!guides.Lines.empty()) canvas_.DrawLines(guides.Lines, guides.Pen);
    }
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
        ms = FillMs(doc_, std::int32_t(at.Fill));
    else
        ms = StrokeStartMs(doc_, std::int32_t(at.Stroke)) +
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

TSegmentContext TReplay::ContextFor(const TStrokeRecord& stroke) const {
    // As a rebuild draws it: kept as drawn, with its own symmetry, else with the drawing's.
    const TSymmetry& s = doc_.Settings.Keep.AsDrawn ? doc_.SymmetryOf(stroke) : own_;
    return {centre_, s.Rotation, s.Fan, s.Kaleidoscope};
}

const TFastGeometry& TReplay::GeometryFor(const TSegmentContext& context) {
    if (!geometry_ || geometry_->Context() != context)
        geometry_ = std::make_unique<TFastGeometry>(context);
    return *geometry_;
}

void TReplay::ReplayFill(const TFillRecord& fill) {
    const TSymmetry& own = fill.Symmetry;
    const bool images = fill.Mirrored && (own.Rotation.Active || own.Kaleidoscope);
    TRotationSettings rotation = own.Rotation;
    if (!images) rotation.Active = false;
    lines_.clear();
    TFastGeometry({centre_, rotation, own.Fan, images && own.Kaleidoscope})
        .AppendSegmentLines(fill.Click, fill.Click, lines_);
    canvas_.SetBrushColor(fill.Color);
    for (const TLine& seed : lines_) {
        const int x = seed.From.x(), y = seed.From.y();
        if (x < 0 || y < 0 || x >= canvas_.Width() || y >= canvas_.Height()) continue;
        const TColor here = canvas_.Pixel(x, y);
        if (here == fill.Color) continue;
        canvas_.FloodFill(x, y, here);
    }
}

void TReplay::DrawPieceAt(const TCursor& at) {
    if (AtFill(at)) {
        ReplayFill(doc_.Fills[at.Fill]);
        return;
    }
    const TStrokeRecord& stroke = doc_.Strokes[at.Stroke];
    lines_.clear();
    GeometryFor(ContextFor(stroke))
        .AppendSegmentLines(stroke.Points[std::size_t(at.Segment - 1)],
                            stroke.Points[std::size_t(at.Segment)], lines_);
    canvas_.DrawLines(lines_, {stroke.PenWidth, stroke.Color});
}

void TReplay::Queue(const TCursor& at) {
    const TSegmentContext context = ContextFor(doc_.Strokes[at.Stroke]);
    if (!runs_.empty() && context != runContext_) Flush();
    runContext_ = context;
    if (!runs_.empty() && runs_.back().Stroke == at.Stroke && runs_.back().Last + 1 == at.Segment)
        runs_.back().Last = at.Segment;
    else
        runs_.push_back({at.Stroke, at.Segment, at.Segment});
    ++queued_;
}

void TReplay::Flush() {
    if (runs_.empty()) return;
    const TFastGeometry& geometry = GeometryFor(runContext_);
    // Few lines are drawn here: waking the pool for them costs more than it saves.
    constexpr std::int64_t kPoolLines = 1 << 14;
    if (queued_ * LinesPerSegment(geometry.Context()) < kPoolLines) {
        for (const TRun& run : runs_) {
            const TStrokeRecord& stroke = doc_.Strokes[run.Stroke];
            lines_.clear();
            for (std::int32_t k = run.First; k <= run.Last; ++k)
                geometry.AppendSegmentLines(stroke.Points[std::size_t(k - 1)],
                                            stroke.Points[std::size_t(k)], lines_);
            canvas_.DrawLines(lines_, {stroke.PenWidth, stroke.Color});
        }
    } else {
        std::vector<TSegments> pieces(runs_.size());
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            const TStrokeRecord& stroke = doc_.Strokes[runs_[i].Stroke];
            pieces[i].Color = stroke.Color;
            pieces[i].PenWidth = stroke.PenWidth;
            pieces[i].Points.Append(
                std::span<const TOffset>(stroke.Points.data() + (runs_[i].First - 1),
                                         std::size_t(runs_[i].Last - runs_[i].First + 2)));
        }
        TWorkerPool& pool = TWorkerPool::Shared();
        TBandedRedraw redraw(geometry, pieces, pool, pool.Concurrency(), &room_);
        redraw.Draw(canvas_.PixelRows(), {}, canvas_, false);
    }
    runs_.clear();
    queued_ = 0;
}

bool TReplay::NextFrame() {
    if (framesDone_ >= frameCount_) return false;
    if (framesDone_ < drawingFrames_) {
        const bool last = framesDone_ + 1 == drawingFrames_;
        const double until = totalMs_ * (framesDone_ + 1) / drawingFrames_;
        for (;;) {
            TCursor next = cursor_;
            if (!Settle(next)) break;
            const double step = StepTo(next);
            if (!last && replayMs_ + step > until) break;
            replayMs_ += step;
            if (AtFill(next)) {
                Flush();
                DrawPieceAt(next);
            } else {
                Queue(next);
            }
            ++piecesDrawn_;
            Advance(next);
            cursor_ = next;
        }
        Flush();
    } else if (framesDone_ == drawingFrames_ && !held_.isNull()) {
        // The picture the drawing keeps, as the export shows it.
        const TPixelRows rows = canvas_.PixelRows();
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
