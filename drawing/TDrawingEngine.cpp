// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TDrawingEngine.h"

#include "base/Exceptions.h"
#include "base/Memory.h"
#include "base/Numerics.h"
#include "base/TWorkerPool.h"
#include "drawing/TBandedRedraw.h"
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngineInternals.h"
#include "drawing/TDrawingSnapshot.h"
#include "drawing/TGeometry.h"
#include "drawing/TRescale.h"
#include "raster/TLineRasteriser.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

namespace skrivel {

TDrawingEngine::TDrawingEngine(std::shared_ptr<TCanvas> canvas, TWorkerPool* pool)
    : canvas_(std::move(canvas)), pool_(pool ? pool : &TWorkerPool::Shared()),
      internals_(std::make_unique<TDrawingEngineInternals>()) {}

TDrawingEngine::~TDrawingEngine() {
    QuietSnapshots();
}

TDrawingDocument TDrawingEngine::DocumentHeader() const {
    TDrawingDocument header;
    header.Width = canvas_->Width();
    header.Height = canvas_->Height();
    header.CentreX = centreX_;
    header.CentreY = centreY_;
    header.Settings = settings_;
    header.Fan = fan_;
    return header;
}

TDrawingSnapshot TDrawingEngine::Snapshot() const {
    TDrawingDocument header = DocumentHeader();
    std::vector<TDrawingSnapshot::TStrokeView> views;
    const std::size_t finished = strokes_.size() - (drawing_ && !strokes_.empty() ? 1 : 0);
    views.reserve(finished);
    for (std::size_t i = 0; i < finished; ++i) {
        const TSegments& stroke = strokes_[i];
        TDrawingSnapshot::TStrokeView& view = views.emplace_back();
        view.Color = stroke.Color;
        view.PenWidth = stroke.PenWidth;
        view.Symmetry = stroke.Symmetry;
        view.Chunks.reserve(stroke.Points.ChunkCount());
        for (std::size_t c = 0; c < stroke.Points.ChunkCount(); ++c)
            view.Chunks.push_back(stroke.Points.Chunk(c));
    }
    // Fills are few and small: copied now.
    header.Fills = fills_;
    return TDrawingSnapshot(std::move(header), std::move(views), internals_->SnapshotGuard);
}

bool TDrawingEngine::SnapshotOut() const {
    if (internals_->SnapshotGuard.use_count() > 1) return true;
    // The reader copies under this lock and lets it go before the guard: taking it orders its
    // last reads before whatever changes the strokes next.
    { const std::lock_guard wait(internals_->SnapshotGuard->Reading); }
    return false;
}

void TDrawingEngine::QuietSnapshots() {
    if (SnapshotOut()) {
        internals_->SnapshotGuard->Cancelled = true;
        // A reader in the middle of a chunk finishes it and stops.
        { const std::lock_guard wait(internals_->SnapshotGuard->Reading); }
        internals_->SnapshotGuard = std::make_shared<TDrawingSnapshot::TGuard>();
    }
    if (internals_->History.FreeDiscarded() >= kWorthReturning) ReturnFreedMemory();
}

void TDrawingEngine::FreeDiscarded() {
    if (!SnapshotOut() && internals_->History.FreeDiscarded() >= kWorthReturning)
        ReturnFreedMemory();
}

std::size_t TDrawingEngine::ClearedInStore() const {
    return internals_->History.StoredAsideCount();
}

bool TDrawingEngine::CanUndo() const {
    return !strokes_.empty() || (settings_.Keep.AsDrawn && !fills_.empty()) ||
           internals_->History.CanUndoClear();
}

bool TDrawingEngine::CanRedo() const {
    return internals_->History.CanRedo();
}

void TDrawingEngine::SetStrokeStore(std::shared_ptr<TStrokeStore> store) {
    // The strokes of a Clear were on show: a snapshot may be reading them.
    internals_->History.SetStore(std::move(store), [this] { QuietSnapshots(); });
}

std::size_t TDrawingEngine::StoredBytes() const {
    std::size_t bytes = strokes_.capacity() * sizeof(TSegments);
    for (const TSegments& stroke : strokes_)
        bytes += stroke.Points.AllocatedBytes();
    bytes += fills_.capacity() * sizeof(TFillRecord);
    return bytes + internals_->History.StoredBytes();
}

QPoint TDrawingEngine::PatternAnchor() const {
    return PatternAnchorOf(Context());
}

TSegmentContext TDrawingEngine::Context() const {
    return {Centre(),
            settings_.Rotation,
            fan_,
            settings_.Kaleidoscope.Active,
            settings_.Pattern,
            QSize(canvas_->Width(), canvas_->Height())};
}

TSegmentContext TDrawingEngine::StrokeContext(const TSegments& stroke) const {
    if (!settings_.Keep.AsDrawn) return Context();
    const TSymmetry& own = stroke.Symmetry;
    return {Centre(),         own.Rotation, own.Fan,
            own.Kaleidoscope, own.Pattern,  QSize(canvas_->Width(), canvas_->Height())};
}

const TFastGeometry& TDrawingEngine::Geometry() const {
    return GeometryFor(Context());
}

const TFastGeometry& TDrawingEngine::GeometryFor(const TSegmentContext& context) const {
    if (!geometry_ || geometry_->Context() != context)
        geometry_ = std::make_unique<TFastGeometry>(context);
    return *geometry_;
}

// ---- layout ----

void TDrawingEngine::CaptureLayoutRatios(const QRect& designCanvas, QSize designWindow) {
    leftRatio_ = double(LongDouble(designCanvas.x()) / designWindow.width());
    topRatio_ = double(LongDouble(designCanvas.y()) / designWindow.height());
    widthRatio_ = double(LongDouble(designCanvas.width()) / designWindow.width());
    heightRatio_ = double(LongDouble(designCanvas.height()) / designWindow.height());
}

QRect TDrawingEngine::CanvasPlace(QSize outer) const {
    const auto scaled = [](int size, double ratio) {
        return RoundToCoord(LongDouble(size) * ratio);
    };
    return QRect(scaled(outer.width(), leftRatio_), scaled(outer.height(), topRatio_),
                 std::max(scaled(outer.width(), widthRatio_), 1),
                 std::max(scaled(outer.height(), heightRatio_), 1));
}

// ---- pointer input ----

void TDrawingEngine::InitStrokes() {
    QuietSnapshots();
    strokes_.clear();
    strokes_.shrink_to_fit();
    fills_.clear();
    internals_->History.Forget();
    internals_->RedrawRoom = std::make_unique<TBandedRedraw::TRoom>();
    // What a drawing held sits in the allocator's heaps, among other memory.
    ReturnFreedMemory();
}

void TDrawingEngine::BeginStroke(int x, int y) {
    drawing_ = false;
    ++revision_;
    internals_->History.StrokeBegun();
    FreeDiscarded();
    try {
        TSegments& stroke = strokes_.emplace_back();
        stroke.Color = settings_.Pen.Color;
        stroke.PenWidth = settings_.Pen.Width;
        stroke.Symmetry = {settings_.Rotation, fan_, settings_.Kaleidoscope.Active,
                           settings_.Pattern};
        stroke.Points.push_back({double(x) - centreX_, double(y) - centreY_});
    } catch (const std::bad_alloc&) {
        // No stroke without its first point; the drag draws nothing.
        if (!strokes_.empty() && strokes_.back().Points.empty()) strokes_.pop_back();
        throw ENotEnoughMemory(
            QT_TRANSLATE_NOOP("skrivel::Errors", "Not enough memory for a new stroke"));
    }
    drawing_ = true;
}

void TDrawingEngine::AddPoint(int x, int y) {
    // No stroke to extend: a drag ended by Undo or Clear, or a release nobody pressed for.
    if (!drawing_ || strokes_.empty()) return;
    TSegments& stroke = strokes_.back();
    try {
        stroke.Points.push_back({double(x) - centreX_, double(y) - centreY_});
        DrawSegment(StrokeCount() - 1, stroke.LastIndex());
    } catch (const std::bad_alloc&) {
        // The stroke ends where memory ran out; the drawing so far stays, and later moves of
        // this drag add nothing.
        drawing_ = false;
        throw ENotEnoughMemory(
            QT_TRANSLATE_NOOP("skrivel::Errors", "Not enough memory to go on with this stroke"));
    }
}

void TDrawingEngine::EndStroke() {
    // The stroke's points count from here as a whole.
    if (drawing_) ++revision_;
    // A short stroke keeps only what it holds.
    if (drawing_ && !strokes_.empty()) strokes_.back().Points.Trim();
    drawing_ = false;
}

void TDrawingEngine::FillAt(int x, int y) {
    ++revision_;
    TFillRecord fill;
    fill.Click = {double(x) - centreX_, double(y) - centreY_};
    fill.Color = settings_.Pen.FillColor;
    // A fill during a drag comes before the stroke being drawn, which ends after it.
    fill.StrokesBefore =
        std::uint32_t(strokes_.size() - (drawing_ && !strokes_.empty() ? std::size_t(1) : 0));
    fill.Symmetry = {settings_.Rotation, fan_, settings_.Kaleidoscope.Active, settings_.Pattern};
    fill.Mirrored = settings_.Keep.MirrorFills;
    // Kept as drawn, a fill is an action of its own: Redo no longer follows on.
    if (settings_.Keep.AsDrawn) internals_->History.StrokeBegun();
    fills_.push_back(fill);
    if (fill.Mirrored) {
        ReplayFill(fill);
        return;
    }
    canvas_->SetBrushColor(fill.Color);
    canvas_->FloodFill(x, y, canvas_->Pixel(x, y));
}

void TDrawingEngine::ReplayFill(const TFillRecord& fill) {
    const TSymmetry& own = fill.Symmetry;
    const bool images = fill.Mirrored && (own.Rotation.Active || own.Kaleidoscope);
    TRotationSettings rotation = own.Rotation;
    if (!images) rotation.Active = false;
    // The seeds are where a segment of no length at the click would draw: the click and, when
    // mirrored, each of its copies and mirror images.
    std::vector<TLine> seeds;
    TPatternSettings pattern = own.Pattern;
    pattern.Active = pattern.Active && fill.Mirrored;
    TFastGeometry({Centre(), rotation, own.Fan, images && own.Kaleidoscope, pattern,
                   QSize(canvas_->Width(), canvas_->Height())})
        .AppendSegmentLines(fill.Click, fill.Click, seeds);
    canvas_->SetBrushColor(fill.Color);
    // One after another, each skipping a seed that is already of the fill colour: the union of
    // the regions each seed has on the picture before the fill, as an earlier seed only turns
    // its own region to the fill colour.
    for (const TLine& seed : seeds) {
        const int x = seed.From.x(), y = seed.From.y();
        if (x < 0 || y < 0 || x >= canvas_->Width() || y >= canvas_->Height()) continue;
        const TColor here = canvas_->Pixel(x, y);
        if (here == fill.Color) continue;
        canvas_->FloodFill(x, y, here);
    }
}

// ---- segments ----

void TDrawingEngine::DrawSegment(std::int32_t strokeIndex, std::int32_t k) {
    if (strokeIndex < 0 || strokeIndex >= StrokeCount()) return;
    const TSegments& stroke = strokes_[std::size_t(strokeIndex)];
    if (k < 1 || k > stroke.LastIndex()) return;
    segmentLines_.clear();
    GeometryFor(StrokeContext(stroke))
        .AppendSegmentLines(stroke.Points[std::size_t(k - 1)], stroke.Points[std::size_t(k)],
                            segmentLines_);
    // On the calling thread: even the heaviest segment draws in well under a frame, and waking
    // other threads for it costs more than it saves.
    canvas_->DrawLines(segmentLines_, {stroke.PenWidth, stroke.Color});
}

// ---- kaleidoscope ----

void TDrawingEngine::DeriveMirrorFan() {
    fan_ = MirrorFanOf(settings_.Kaleidoscope);
}

// ---- redraw, undo, clear, guides ----

void TDrawingEngine::ClearImage() {
    // What the canvas shows no longer holds them.
    fills_.clear();
    canvas_->SetBrushColor(clWhite);
    canvas_->FillRect(0, 0, canvas_->Width(), canvas_->Height());
}

void TDrawingEngine::RedrawAll() {
    Rebuild(settings_.Keep.AsDrawn);
}

void TDrawingEngine::Rebuild(bool replayFills) {
    if (!replayFills) fills_.clear();
    const int threads =
        redrawThreads_ > 0 ? std::min(redrawThreads_, pool_->Concurrency()) : pool_->Concurrency();
    const TPixelRows rows = canvas_->PixelRows();
    if (settings_.Keep.AsDrawn || !fills_.empty()) {
        // Cleared once; then runs of strokes drawn alike, each fill in its place between them.
        canvas_->SetBrushColor(clWhite);
        canvas_->FillRect(0, 0, canvas_->Width(), canvas_->Height());
        DrawMirrors();
        const std::span<const TSegments> strokes(strokes_);
        std::size_t s = 0, f = 0;
        TRedrawProgress* const progress = internals_->Progress;
        for (;;) {
            for (; f < fills_.size() && (fills_[f].StrokesBefore <= s || s >= strokes.size());
                 ++f) {
                // A fill may flood the whole canvas: a cancelled rebuild stops before the next.
                if (progress && progress->Cancel.load(std::memory_order_acquire))
                    throw ERedrawCancelled();
                ReplayFill(fills_[f]);
            }
            if (s >= strokes.size()) break;
            const std::size_t limit =
                f < fills_.size() ? std::min<std::size_t>(fills_[f].StrokesBefore, strokes.size())
                                  : strokes.size();
            const TSegmentContext context = StrokeContext(strokes[s]);
            std::size_t end = s + 1;
            while (end < limit && StrokeContext(strokes[end]) == context)
                ++end;
            // Each run reports its own share and stops between its batches when asked.
            TBandedRedraw redraw(GeometryFor(context), strokes.subspan(s, end - s), *pool_, threads,
                                 internals_->RedrawRoom.get());
            redraw.Follow(progress);
            redraw.Draw(rows, {}, *canvas_, false);
            s = end;
        }
    } else if (strokes_.empty() || rows.Height < 2) {
        // One band: nothing to share out, so the clearing and the guides come first.
        ClearImage();
        DrawMirrors();
        TBandedRedraw redraw(Geometry(), strokes_, *pool_, 1);
        redraw.Follow(internals_->Progress);
        redraw.Draw(rows, {}, *canvas_);
    } else {
        // Clearing and the guides go into the bands too, before the first batch's strokes.
        TBandedRedraw redraw(Geometry(), strokes_, *pool_, threads, internals_->RedrawRoom.get());
        redraw.Follow(internals_->Progress);
        redraw.Draw(rows, Guides(), *canvas_);
    }
    canvas_->MarkChanged(QRect(0, 0, rows.Width, rows.Height));
}

bool TDrawingEngine::Undo() {
    drawing_ = false;
    // Not kept as drawn, the redraw drops the fills: Undo takes back the stroke before them.
    if (!settings_.Keep.AsDrawn) fills_.clear();
    const bool changed = internals_->History.Undo(strokes_, fills_);
    if (changed) ++revision_;
    RedrawAll();
    return changed;
}

bool TDrawingEngine::Redo() {
    const TDrawingHistory::TStep step = internals_->History.Redo(strokes_, fills_);
    if (step == TDrawingHistory::TStep::None) return false;
    drawing_ = false;
    ++revision_;
    if (step == TDrawingHistory::TStep::Fill) {
        // Over the canvas as it is: nothing came after it.
        ReplayFill(fills_.back());
    } else if (step == TDrawingHistory::TStep::Clear) {
        ClearImage();
        DrawMirrors();
    } else {
        RedrawAll();
    }
    return true;
}

bool TDrawingEngine::Clear() {
    drawing_ = false;
    // First, so that the memory the history gives back holds the redraw's buffers too.
    internals_->RedrawRoom = std::make_unique<TBandedRedraw::TRoom>();
    if (!settings_.Keep.AsDrawn) fills_.clear();
    const bool changed = internals_->History.Clear(strokes_, fills_);
    if (changed) ++revision_;
    FreeDiscarded();
    ClearImage();
    DrawMirrors();
    return changed;
}

TGuides TDrawingEngine::Guides() const {
    if (!settings_.Guides.ShowMirrors) return {};
    const QSize size(canvas_->Width(), canvas_->Height());
    TGuides guides = MirrorGuides(fan_, Centre(), size);
    if (settings_.Pattern.Active) {
        // The pattern's cells, mirrors and dashed glides, in the guides' own pen.
        const TPatternGuideLines pattern =
            PatternGuides(PatternGroupOf(settings_.Pattern), PatternAnchor(), size);
        for (const auto* part : {&pattern.Cells, &pattern.Mirrors, &pattern.Glides})
            guides.Lines.insert(guides.Lines.end(), part->begin(), part->end());
    }
    return guides;
}

void TDrawingEngine::DrawMirrors() {
    const TGuides guides = Guides();
    if (guides.Lines.empty()) return;
    canvas_->DrawLines(guides.Lines, guides.Pen);
}

// ---- resizing ----

void TDrawingEngine::CanvasResized(int w, int h) {
    const int w0 = canvas_->Width(), h0 = canvas_->Height();
    w = std::max(w, 1);
    h = std::max(h, 1);
    // First, so that a canvas that cannot be had leaves everything as it was. The redraw below
    // paints every pixel.
    canvas_->SetSizeToRepaint(w, h);
    centreX_ = w / 2;
    centreY_ = h / 2;
    // From a zero-size canvas there is no scale to apply; the offsets stay.
    if (w0 > 0 && h0 > 0 && (w != w0 || h != h0))
        ScaleStrokes(double(LongDouble(w) / w0), double(LongDouble(h) / h0));
    RedrawAll();
}

void TDrawingEngine::ScaleStrokes(double sx, double sy) {
    QuietSnapshots();
    std::vector<std::span<TOffset>> chunks;
    const auto add = [&chunks](TSegments& stroke) {
        for (std::size_t c = 0; c < stroke.Points.ChunkCount(); ++c)
            chunks.push_back(stroke.Points.Chunk(c));
    };
    for (TSegments& stroke : strokes_)
        add(stroke);
    // What Undo and Redo bring back belongs to this canvas too.
    internals_->History.ForEachStroke(add);
    internals_->History.ScaleStored(sx, sy);
    // A fill's click scales as a stroke's point does.
    const auto scaleFill = [sx, sy](TFillRecord& fill) {
        ScaleOffsets(std::span<TOffset>(&fill.Click, 1), sx, sy);
    };
    for (TFillRecord& fill : fills_)
        scaleFill(fill);
    internals_->History.ForEachFill(scaleFill);
    pool_->Run(
        chunks.size(), [&](std::size_t i) { ScaleOffsets(chunks[i], sx, sy); }, redrawThreads_);
}

} // namespace skrivel
