// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TDrawingEngine.h"

#include "base/TWorkerPool.h"
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngineInternals.h"
#include "drawing/TGeometry.h"
#include "drawing/TStrokeTimes.h"

#include <algorithm>
#include <cstring>

namespace skrivel {

TDrawingDocument TDrawingEngine::Document() const {
    TDrawingDocument doc = DocumentHeader();
    // A stroke a piece: copying a large drawing is memory-bound, and the cores share it out.
    doc.Strokes.resize(strokes_.size());
    pool_->Run(strokes_.size(), [&](std::size_t i) {
        const TSegments& stroke = strokes_[i];
        TStrokeRecord& record = doc.Strokes[i];
        record.Color = stroke.Color;
        record.PenWidth = stroke.PenWidth;
        record.Symmetry = stroke.Symmetry.Get();
        record.Times = TimesOf(stroke.Times, stroke.Points.size());
        record.Points.reserve(stroke.Points.size());
        for (std::size_t c = 0; c < stroke.Points.ChunkCount(); ++c) {
            const std::span<const TOffset> chunk = stroke.Points.Chunk(c);
            record.Points.insert(record.Points.end(), chunk.begin(), chunk.end());
        }
    });
    doc.Fills = fills_;
    KeepTimesWhole(doc);
    // Shared with the canvas until either changes.
    if (!canvas_->Image().isNull()) doc.Picture = canvas_->Image();
    return doc;
}

namespace {

// The strokes of a document and its fills at their places among them; with `points`, the
// document's own points, the strokes are made of those where a file reader put them in an arena.
std::pair<std::vector<TSegments>, std::vector<TFillRecord>>
StrokesOf(const TDrawingDocument& doc, std::vector<TStrokeRecord>* points) {
    // Built aside first, so that running out of memory leaves the drawing as it was.
    std::vector<TSegments> strokes;
    strokes.reserve(doc.Strokes.size());
    // How many of the strokes before each record are kept, for the fills' places.
    std::vector<std::uint32_t> keptBefore;
    keptBefore.reserve(doc.Strokes.size() + 1);
    const bool timed = HasDrawingTimes(doc);
    for (std::size_t r = 0; r < doc.Strokes.size(); ++r) {
        const TStrokeRecord& record = doc.Strokes[r];
        keptBefore.push_back(std::uint32_t(strokes.size()));
        if (record.Points.empty()) continue;
        TSegments& stroke = strokes.emplace_back();
        stroke.Color = record.Color;
        stroke.PenWidth = record.PenWidth;
        SetNewestSymmetry(strokes, doc.SymmetryOf(record));
        // A drawing whose times do not cover every stroke is replayed at the even pace.
        if (timed) stroke.Times = StepsOf(record.Times);
        std::shared_ptr<TMappedArena> arena;
        if (points) arena = (*points)[r].Points.get_allocator().Arena();
        if (arena && arena->Holds(record.Points.data()))
            stroke.Points.AppendInPlace((*points)[r].Points, std::move(arena));
        else
            stroke.Points.Append(record.Points);
    }
    keptBefore.push_back(std::uint32_t(strokes.size()));
    std::vector<TFillRecord> fills = doc.Fills;
    for (TFillRecord& fill : fills)
        fill.StrokesBefore =
            keptBefore[std::min<std::size_t>(fill.StrokesBefore, doc.Strokes.size())];
    return {std::move(strokes), std::move(fills)};
}

} // namespace

void TDrawingEngine::TakeDocument(const TDrawingDocument& doc) {
    auto [strokes, fills] = StrokesOf(doc, nullptr);
    TakeBuilt(doc, std::move(strokes), std::move(fills));
}

void TDrawingEngine::OpenDocument(const TDrawingDocument& doc) {
    TakeDocument(doc);
    ShowOpened(doc);
}

void TDrawingEngine::OpenDocument(TDrawingDocument&& doc) {
    auto [strokes, fills] = StrokesOf(doc, &doc.Strokes);
    TakeBuilt(doc, std::move(strokes), std::move(fills));
    ShowOpened(doc);
    // The points are the strokes' now (the counts were wanted for the times until here); the
    // records' hold on the arena goes.
    for (TStrokeRecord& record : doc.Strokes)
        TPointList().swap(record.Points);
}

void TDrawingEngine::TakeBuilt(const TDrawingDocument& doc, std::vector<TSegments> strokes,
                               std::vector<TFillRecord> fills) {
    // The strokes about to go may be in a snapshot's hands.
    QuietSnapshots();
    // A canvas not laid out yet takes the document's size, so that the resize that lays it out
    // fits the drawing as it fits any other.
    if ((canvas_->Width() == 0 || canvas_->Height() == 0) && doc.Width > 0 && doc.Height > 0)
        canvas_->SetSize(doc.Width, doc.Height);
    const int w = canvas_->Width(), h = canvas_->Height();
    const bool sameSize = doc.Width == w && doc.Height == h;

    strokes_ = std::move(strokes);
    fills_ = std::move(fills);
    // Undo and Redo belong to the drawing that was open.
    internals_->History.Forget();
    PointsMoved();
    ++revision_;
    drawing_ = false;
    // Drawn on further, the drawing goes on from its last moment, not after the time it lay.
    ResumeTimeAt(LastMomentMs(doc));
    settings_ = doc.Settings;
    fan_ = doc.Fan;
    symmetryCentre_ = doc.SymmetryCentre;
    if (sameSize) {
        centreX_ = doc.CentreX;
        centreY_ = doc.CentreY;
    } else {
        // As CanvasResized does when the canvas goes from the document's size to this one.
        centreX_ = w / 2;
        centreY_ = h / 2;
        if (doc.Width > 0 && doc.Height > 0)
            ScaleStrokes(double((long double)w / doc.Width), double((long double)h / doc.Height));
    }
}

void TDrawingEngine::ShowOpened(const TDrawingDocument& doc) {
    const int w = canvas_->Width(), h = canvas_->Height();
    const bool sameSize = doc.Width == w && doc.Height == h;
    const QImage& picture = doc.Picture;
    if (sameSize && !picture.isNull() && picture.width() == w && picture.height() == h) {
        const QImage rgb =
            picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                ? picture
                : picture.convertToFormat(QImage::Format_RGB32);
        const TPixelRows rows = canvas_->PixelRows();
        for (int y = 0; y < h; ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            QRgb* to = rows.Row(y);
            for (int x = 0; x < w; ++x)
                to[x] = from[x] | 0xFF000000u;
        }
        canvas_->MarkChanged(QRect(0, 0, w, h));
    } else {
        // The fills the drawing shows, at their places at this size.
        Rebuild(true);
    }
}

void TDrawingEngine::FollowRedraws(TRedrawProgress* progress) {
    internals_->Progress = progress;
}

void TDrawingEngine::WatchFillReplays(std::function<void(std::size_t fill, bool done)> watch) {
    internals_->FillWatch = std::move(watch);
}

void TDrawingEngine::AdoptDrawing(TDrawingEngine& built) {
    const int bw = built.canvas_->Width(), bh = built.canvas_->Height();
    QuietSnapshots();
    if ((canvas_->Width() == 0 || canvas_->Height() == 0) && bw > 0 && bh > 0)
        canvas_->SetSize(bw, bh);
    const int w = canvas_->Width(), h = canvas_->Height();
    const bool sameSize = bw == w && bh == h;

    strokes_ = std::move(built.strokes_);
    built.strokes_.clear();
    // The fills the built canvas shows, replayed there in their place.
    fills_ = std::move(built.fills_);
    built.fills_.clear();
    internals_->History.Forget();
    PointsMoved();
    ++revision_;
    drawing_ = false;
    resumeAt_ = built.resumeAt_;
    sessionFrom_ = built.sessionFrom_;
    sessionBegun_ = built.sessionBegun_;
    lastMoment_ = built.lastMoment_;
    settings_ = built.settings_;
    fan_ = built.fan_;
    symmetryCentre_ = built.symmetryCentre_;
    if (!sameSize) {
        // The canvas changed while the drawing was built: as CanvasResized would fit it.
        centreX_ = w / 2;
        centreY_ = h / 2;
        if (bw > 0 && bh > 0)
            ScaleStrokes(double((long double)w / bw), double((long double)h / bh));
        RedrawAll();
        return;
    }
    centreX_ = built.centreX_;
    centreY_ = built.centreY_;
    const TPixelRows from = built.canvas_->PixelRows();
    const TPixelRows to = canvas_->PixelRows();
    for (int y = 0; y < h; ++y)
        std::memcpy(to.Row(y), from.Row(y), std::size_t(w) * sizeof(QRgb));
    canvas_->MarkChanged(QRect(0, 0, w, h));
}

bool TDrawingEngine::ParkDrawing() {
    if (drawing_) return false;
    // The history calls off the snapshots out before the strokes go.
    if (!internals_->History.Park(strokes_, fills_)) return false;
    PointsMoved();
    parkedWidth_ = canvas_->Width();
    parkedHeight_ = canvas_->Height();
    return true;
}

void TDrawingEngine::BringBackParked() {
    if (!internals_->History.Parked()) return;
    internals_->History.Unpark(strokes_, fills_);
    PointsMoved();
    // A resize meanwhile scaled the parked strokes but drew none of them.
    if (canvas_->Width() != parkedWidth_ || canvas_->Height() != parkedHeight_) RedrawAll();
}

TDrawingEngine::TLineGroup TDrawingEngine::GuideLines() const {
    TGuides guides = Guides();
    return {guides.Pen.Width, guides.Pen.Color, std::move(guides.Lines)};
}

void TDrawingEngine::ForEachStrokeLines(
    const std::function<void(std::int32_t stroke, const TLineGroup& lines)>& sink) const {
    TLineGroup group;
    for (std::int32_t i = 0; i < StrokeCount(); ++i) {
        const TSegments& stroke = strokes_[std::size_t(i)];
        // Kept as drawn, each stroke under its own symmetry, as the rebuild draws it.
        const TFastGeometry& geometry = GeometryFor(StrokeContext(stroke));
        group.Width = stroke.PenWidth;
        group.Color = stroke.Color;
        group.Lines.clear();
        for (std::int32_t k = 1; k <= stroke.LastIndex(); ++k)
            geometry.AppendSegmentLines(stroke.Points[std::size_t(k - 1)],
                                        stroke.Points[std::size_t(k)], group.Lines);
        sink(i, group);
    }
}

} // namespace skrivel
