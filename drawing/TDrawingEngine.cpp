// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TDrawingEngine.h"

#include "base/Exceptions.h"
#include "base/Memory.h"
#include "base/Numerics.h"
#include "base/TBandCrew.h"
#include "base/TWorkerPool.h"
#include "drawing/TBandedRedraw.h"
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngineInternals.h"
#include "drawing/TDrawingSnapshot.h"
#include "drawing/TGeometry.h"
#include "drawing/TRescale.h"
#include "raster/TLineRasteriser.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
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
    header.SymmetryCentre = symmetryCentre_;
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
        stroke.Times.ForEachChunk(
            [&view](std::span<const std::uint8_t> chunk) { view.TimeChunks.push_back(chunk); });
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

std::size_t TDrawingEngine::CheckpointCount() const {
    return internals_->Checkpoints.Count();
}

std::size_t TDrawingEngine::CheckpointBytes() const {
    return internals_->Checkpoints.Bytes();
}

TRebuildKey TDrawingEngine::RebuildKey() const {
    TRebuildKey key;
    key.Width = canvas_->Width();
    key.Height = canvas_->Height();
    key.CentreX = centreX_;
    key.CentreY = centreY_;
    const QPoint shift = CentreShift(symmetryCentre_);
    key.SymmetryX = shift.x();
    key.SymmetryY = shift.y();
    key.ShowMirrors = settings_.Guides.ShowMirrors;
    key.AsDrawn = settings_.Keep.AsDrawn;
    if (!key.AsDrawn) {
        // Turned off, the rotation's angle and count draw nothing.
        if (settings_.Rotation.Active) key.Rotation = settings_.Rotation;
        key.Kaleidoscope = settings_.Kaleidoscope.Active;
    }
    // The fan of the last press draws the guides and, not kept as drawn, the mirror images.
    if (key.ShowMirrors || key.Kaleidoscope) key.Fan = fan_;
    if (settings_.Pattern.Active && (!key.AsDrawn || key.ShowMirrors))
        key.Pattern = settings_.Pattern;
    key.Epoch = internals_->Epoch;
    return key;
}

bool TDrawingEngine::ShowsRebuild() const {
    return internals_->Shows && *internals_->Shows == RebuildKey();
}

void TDrawingEngine::MarkShowsRebuild(bool shows) {
    if (shows)
        internals_->Shows = RebuildKey();
    else
        internals_->Shows.reset();
}

void TDrawingEngine::TakeCheckpoint() {
    if (!ShowsRebuild()) return;
    // Not kept as drawn, a rebuild drops the fills, and the canvas then shows none.
    internals_->Checkpoints.Take(RebuildKey(), strokes_, settings_.Keep.AsDrawn ? fills_.size() : 0,
                                 *canvas_);
}

void TDrawingEngine::KeepClearedPicture() {
    std::optional<TRebuildKey> key;
    if (ShowsRebuild()) key = RebuildKey();
    internals_->Checkpoints.Cleared(internals_->History.ClearedCount() + 1, key, strokes_,
                                    settings_.Keep.AsDrawn ? fills_.size() : 0, *canvas_);
}

void TDrawingEngine::PointsMoved() {
    ++internals_->Epoch;
    internals_->Checkpoints.Forget();
    MarkShowsRebuild(false);
}

void TDrawingEngine::SetStrokeStore(std::shared_ptr<TStrokeStore> store) {
    // The strokes of a Clear were on show: a snapshot may be reading them.
    internals_->History.SetStore(std::move(store), [this] { QuietSnapshots(); });
}

std::size_t TDrawingEngine::StoredBytes() const {
    std::size_t bytes = strokes_.capacity() * sizeof(TSegments);
    for (const TSegments& stroke : strokes_)
        bytes += stroke.Points.AllocatedBytes() + stroke.Times.AllocatedBytes();
    bytes += fills_.capacity() * sizeof(TFillRecord);
    return bytes + internals_->History.StoredBytes();
}

QPoint TDrawingEngine::SymmetryCentre() const {
    return Centre() + CentreShift(symmetryCentre_);
}

void TDrawingEngine::SetSymmetryCentre(QPoint pixel) {
    const int x = std::clamp(pixel.x(), 0, std::max(canvas_->Width() - 1, 0));
    const int y = std::clamp(pixel.y(), 0, std::max(canvas_->Height() - 1, 0));
    symmetryCentre_ = {double(x) - centreX_, double(y) - centreY_};
}

QPoint TDrawingEngine::PatternAnchor() const {
    return PatternAnchorOf(Context());
}

TSymmetry TDrawingEngine::SymmetryNow() const {
    return {settings_.Rotation, fan_, settings_.Kaleidoscope.Active, symmetryCentre_,
            settings_.Pattern};
}

TSegmentContext TDrawingEngine::Context() const {
    const QPoint shift = CentreShift(symmetryCentre_);
    return {Centre() + shift,
            settings_.Rotation,
            fan_,
            settings_.Kaleidoscope.Active,
            shift,
            settings_.Pattern,
            QSize(canvas_->Width(), canvas_->Height())};
}

TSegmentContext TDrawingEngine::StrokeContext(const TSegments& stroke) const {
    if (!settings_.Keep.AsDrawn) return Context();
    const TSymmetry& own = stroke.Symmetry.Get();
    const QPoint shift = CentreShift(own.Centre);
    return {Centre() + shift,
            own.Rotation,
            own.Fan,
            own.Kaleidoscope,
            shift,
            own.Pattern,
            QSize(canvas_->Width(), canvas_->Height())};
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
    PointsMoved();
    internals_->RedrawRoom = std::make_unique<TBandedRedraw::TRoom>();
    ResumeTimeAt(0);
    // What a drawing held sits in the allocator's heaps, among other memory.
    ReturnFreedMemory();
}

void TDrawingEngine::BeginStroke(int x, int y) {
    drawing_ = false;
    // The picture before this stroke: the next Undo starts from it.
    TakeCheckpoint();
    ++revision_;
    internals_->History.StrokeBegun();
    FreeDiscarded();
    try {
        TSegments& stroke = strokes_.emplace_back();
        stroke.Color = settings_.Pen.Color;
        stroke.PenWidth = settings_.Pen.Width;
        SetNewestSymmetry(strokes_, SymmetryNow());
        strokeStart_ = Moment();
        pointMs_ = 0;
        // The press, then the first point's step from it.
        stroke.Times.Add(strokeStart_);
        stroke.Times.Add(0);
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
    // Drawn live under the settings a rebuild would use, the segment is what a rebuild draws.
    std::optional<TRebuildKey> shows;
    if (internals_->Shows && *internals_->Shows == RebuildKey()) shows = internals_->Shows;
    try {
        const std::uint64_t since = Moment() - strokeStart_;
        const std::uint32_t ms = since > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(since);
        // The time first: should the point not fit, a time left over is dropped when read.
        stroke.Times.Add(ms - pointMs_);
        pointMs_ = ms;
        stroke.Points.push_back({double(x) - centreX_, double(y) - centreY_});
        DrawSegment(StrokeCount() - 1, stroke.LastIndex());
        internals_->Shows = shows;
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
    if (drawing_ && !strokes_.empty()) {
        strokes_.back().Points.Trim();
        strokes_.back().Times.Trim();
    }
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
    fill.Symmetry = SymmetryNow();
    fill.Mirrored = settings_.Keep.MirrorFills;
    fill.Ms = Moment();
    // Kept as drawn, a fill is an action of its own: Redo no longer follows on.
    if (settings_.Keep.AsDrawn) internals_->History.StrokeBegun();
    // A rebuild drops a fill not kept, and replays one made during a drag before that stroke.
    const bool shows = ShowsRebuild() && settings_.Keep.AsDrawn && !drawing_;
    MarkShowsRebuild(false);
    fills_.push_back(fill);
    if (shows) {
        ReplayFill(fill);
        MarkShowsRebuild(true);
        return;
    }
    if (fill.Mirrored) {
        ReplayFill(fill);
        return;
    }
    canvas_->SetBrushColor(fill.Color);
    canvas_->FloodFill(x, y, canvas_->Pixel(x, y));
}

std::uint64_t TDrawingEngine::Moment() {
    const std::uint64_t now =
        clock_ ? clock_()
               : std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
    if (!sessionBegun_) {
        sessionBegun_ = true;
        sessionFrom_ = now;
    }
    // Never back, whatever the clock does.
    lastMoment_ = std::max(lastMoment_, resumeAt_ + (now > sessionFrom_ ? now - sessionFrom_ : 0));
    return lastMoment_;
}

void TDrawingEngine::ResumeTimeAt(std::uint64_t at) {
    resumeAt_ = at;
    lastMoment_ = at;
    sessionBegun_ = false;
}

void TDrawingEngine::ReplayFill(const TFillRecord& fill) {
    const TSymmetry& own = fill.Symmetry;
    const bool images = fill.Mirrored && (own.Rotation.Active || own.Kaleidoscope);
    TRotationSettings rotation = own.Rotation;
    if (!images) rotation.Active = false;
    // The seeds are where a segment of no length at the click would draw: the click and, when
    // mirrored, each of its copies and mirror images.
    std::vector<TLine> seeds;
    const QPoint shift = CentreShift(own.Centre);
    TPatternSettings pattern = own.Pattern;
    pattern.Active = pattern.Active && fill.Mirrored;
    TFastGeometry({Centre() + shift, rotation, own.Fan, images && own.Kaleidoscope, shift, pattern,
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
    MarkShowsRebuild(false);
    segmentLines_.clear();
    GeometryFor(StrokeContext(stroke))
        .AppendSegmentLines(stroke.Points[std::size_t(k - 1)], stroke.Points[std::size_t(k)],
                            segmentLines_);
    // A segment of thousands of images (a pattern) may be drawn in bands of rows across the
    // pool, where that has lately been faster (TCanvas times both ways); a few hundred lines stay
    // on the calling thread, where waking the others would cost more than it saves.
    canvas_->DrawLines(segmentLines_, {stroke.PenWidth, stroke.Color}, pool_, redrawThreads_);
}

std::int64_t TDrawingEngine::SegmentLines(std::int32_t strokeIndex) const {
    if (strokeIndex < 0 || strokeIndex >= StrokeCount()) return 0;
    return LinesPerSegment(StrokeContext(strokes_[std::size_t(strokeIndex)]));
}

namespace {

using TWorkedOut = TDrawingEngineInternals::TWorkedOut;

// The lines of a piece of runs, sorted into the bands their pens reach, band after band and in
// each band run after run, in their order; lines wholly off the canvas are left out. Without
// bands, as they are.
void WorkOutPiece(TWorkedOut& out, const std::span<const TSegments> strokes, int height,
                  std::size_t piece) {
    const std::size_t first = out.PieceStart[piece], end = out.PieceStart[piece + 1];
    const std::size_t runs = end - first, count = out.BandCount, all = out.Runs.size();
    // Filled away from the lists, whose neighbours other threads fill: growing one in place
    // would write their cache line at every line.
    std::vector<TLine> lines, sorted;
    std::vector<std::uint32_t> runEnd;
    runEnd.reserve(runs);
    for (std::size_t r = first; r < end; ++r) {
        const TDrawingEngine::TSegmentRun& run = out.Runs[r];
        const TSegments& stroke = strokes[std::size_t(run.Stroke)];
        const TFastGeometry& geometry = *out.Geometries[out.GeometryOf[r]];
        for (std::int32_t k = run.First; k <= run.Last; ++k)
            geometry.AppendSegmentLines(stroke.Points[std::size_t(k - 1)],
                                        stroke.Points[std::size_t(k)], lines);
        out.RunLines[r] = std::uint32_t(lines.size() - (runEnd.empty() ? 0 : runEnd.back()));
        runEnd.push_back(std::uint32_t(lines.size()));
    }
    if (!out.Bands) {
        for (std::size_t i = 0; i < runs; ++i) {
            out.Begin[first + i] = i == 0 ? 0 : runEnd[i - 1];
            out.End[first + i] = runEnd[i];
        }
        sorted.swap(lines);
        out.PieceLines[piece].swap(sorted);
        return;
    }
    const TBandLayout& bands = *out.Bands;
    // A counting sort on band, then run: counted, then each run's lines in each band placed.
    std::vector<std::uint32_t> at(count * runs + 1, 0);
    const auto each = [&](auto&& take) {
        std::size_t line = 0;
        for (std::size_t i = 0; i < runs; ++i) {
            const std::int64_t reach =
                PenReach(strokes[std::size_t(out.Runs[first + i].Stroke)].PenWidth);
            for (; line < runEnd[i]; ++line) {
                const TLine& l = lines[line];
                const std::int64_t top = std::int64_t(std::min(l.From.y(), l.To.y())) - reach;
                const std::int64_t bottom = std::int64_t(std::max(l.From.y(), l.To.y())) + reach;
                if (bottom < 0 || top >= height) continue;
                const int e = bands.BandOf(bottom);
                for (int n = bands.BandOf(top); n <= e; ++n)
                    take(at.data() + std::size_t(n) * runs + i, l);
            }
        }
    };
    each([](std::uint32_t* key, const TLine&) { ++key[1]; });
    for (std::size_t k = 1; k < at.size(); ++k)
        at[k] += at[k - 1];
    for (std::size_t n = 0; n < count; ++n)
        for (std::size_t i = 0; i < runs; ++i) {
            out.Begin[n * all + first + i] = at[n * runs + i];
            out.End[n * all + first + i] = at[n * runs + i + 1];
        }
    sorted.resize(at.back());
    each([&](std::uint32_t* key, const TLine& l) { sorted[(*key)++] = l; });
    out.PieceLines[piece].swap(sorted);
}

// Below this many lines, waking the pool costs more than it saves.
constexpr std::size_t kPoolBandLines = 1 << 14;

void ReadyPens(TDrawingEngineInternals& in, const TWorkedOut& out,
               std::span<const TSegments> strokes, std::size_t from, std::size_t to);

// Whether runs [from, to) are many lines, sorted into the canvas's bands, to draw by bands on
// more than one thread; if so `order` is the bands, the busiest first, and the pens are ready.
bool BandsDrawAcross(TDrawingEngineInternals& in, const TWorkedOut& out,
                     std::span<const TSegments> strokes, const TPixelRows& rows, std::size_t from,
                     std::size_t to, int threads, std::vector<std::uint32_t>& order) {
    order.clear();
    if (!out.Bands || out.BandsHeight != rows.Height || threads <= 1) return false;
    const std::size_t count = out.BandCount, all = out.Runs.size();
    std::vector<std::size_t>& load = in.BandLoad;
    load.assign(count, 0);
    std::size_t lines = 0;
    for (std::size_t b = 0; b < count; ++b) {
        for (std::size_t r = from; r < to; ++r)
            load[b] += out.End[b * all + r] - out.Begin[b * all + r];
        lines += load[b];
    }
    if (lines < kPoolBandLines) return false;
    ReadyPens(in, out, strokes, from, to);
    // Busiest first, so that no thread is left with a long band at the end; bands with no
    // lines are left out.
    for (std::size_t b = 0; b < count; ++b)
        if (load[b] > 0) order.push_back(std::uint32_t(b));
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        return load[x] != load[y] ? load[x] > load[y] : x < y;
    });
    return true;
}

// The pens of runs [from, to) for DrawBand.
void ReadyPens(TDrawingEngineInternals& in, const TWorkedOut& out,
               std::span<const TSegments> strokes, std::size_t from, std::size_t to) {
    std::vector<TLinePen>& pens = in.Pens;
    std::vector<std::size_t>& penOf = in.PenOf;
    // A replay's pens are few; one of many colours starts the list again now and then.
    if (pens.size() > 64) pens.clear();
    penOf.clear();
    for (std::size_t r = from; r < to; ++r) {
        const TSegments& stroke = strokes[std::size_t(out.Runs[r].Stroke)];
        const QRgb color = ColorToRgb(stroke.Color);
        std::size_t pen = 0;
        while (pen < pens.size() &&
               (pens[pen].Width() != stroke.PenWidth || pens[pen].Color() != color))
            ++pen;
        if (pen == pens.size()) pens.emplace_back(stroke.PenWidth, color);
        penOf.push_back(pen);
    }
}

// Band b of runs [from, to), as BandsDrawAcross or ReadyPens made them ready; with `marks`,
// the box of the band's rows its lines reach is marked there (cheaper than each span drawn).
void DrawBand(const TDrawingEngineInternals& in, const TWorkedOut& out, const TPixelRows& rows,
              std::size_t b, std::size_t from, std::size_t to, TSpanMarks* marks = nullptr) {
    const std::vector<TLinePen>& pens = in.Pens;
    const std::vector<std::size_t>& penOf = in.PenOf;
    const int top = out.Bands->Top(int(b)), bottom = out.Bands->Top(int(b) + 1);
    const std::uint32_t* const begin = out.Begin.data() + b * out.Runs.size();
    const std::uint32_t* const end = out.End.data() + b * out.Runs.size();
    std::int64_t left = rows.Width, right = -1, high = bottom, low = top - 1;
    for (std::size_t r = from; r < to; ++r) {
        const TLinePen& pen = pens[penOf[r - from]];
        const TLine* const lines = out.PieceLines[out.PieceOf[r]].data();
        const std::int64_t reach = pen.Bottom(TLine{}) + 1;
        for (std::uint32_t l = begin[r]; l < end[r]; ++l) {
            const TLine& line = lines[l];
            pen.Draw(rows, top, bottom, line);
            if (!marks) continue;
            left = std::min<std::int64_t>(left, std::min(line.From.x(), line.To.x()) - reach);
            right = std::max<std::int64_t>(right, std::max(line.From.x(), line.To.x()) + reach);
            high = std::min(high, pen.Top(line));
            low = std::max(low, pen.Bottom(line));
        }
    }
    if (!marks) return;
    left = std::max<std::int64_t>(left, 0);
    right = std::min<std::int64_t>(right, rows.Width - 1);
    const int first = int(std::max<std::int64_t>(high, top));
    const int last = int(std::min<std::int64_t>(low, bottom - 1));
    if (left > right) return;
    for (int y = first; y <= last; ++y)
        marks->Mark(y, left, right);
}

} // namespace

void TDrawingEngine::WorkOutRuns(std::span<const TSegmentRun> runs, std::size_t drawFrom,
                                 std::size_t drawTo) {
    TDrawingEngineInternals& in = *internals_;
    TWorkedOut& out = in.WorkedOut[1 - in.WorkedOutNow];
    const int threads =
        redrawThreads_ > 0 ? std::min(redrawThreads_, pool_->Concurrency()) : pool_->Concurrency();
    // Each context's geometry made once, here: the pieces below only read them. Runs in a row
    // go out to the threads together, a few thousand lines at a time, as a redraw's pieces do.
    out.Geometries.clear();
    out.GeometryOf.resize(runs.size());
    out.PieceOf.resize(runs.size());
    out.PieceStart.clear();
    std::int64_t linesPerSegment = 1, pieceLines = 0;
    constexpr std::int64_t kPieceLines = 4096;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // A stroke's context asked once for its runs in a row.
        if (r == 0 || runs[r].Stroke != runs[r - 1].Stroke) {
            const TSegmentContext context = StrokeContext(strokes_[std::size_t(runs[r].Stroke)]);
            if (out.Geometries.empty() || out.Geometries.back()->Context() != context) {
                out.Geometries.push_back(std::make_unique<TFastGeometry>(context));
                linesPerSegment = std::max<std::int64_t>(LinesPerSegment(context), 1);
            }
        }
        out.GeometryOf[r] = out.Geometries.size() - 1;
        if (r == 0 || pieceLines >= kPieceLines) {
            out.PieceStart.push_back(r);
            pieceLines = 0;
        }
        out.PieceOf[r] = std::uint32_t(out.PieceStart.size() - 1);
        pieceLines += (std::int64_t(runs[r].Last) - runs[r].First + 1) * linesPerSegment;
    }
    const std::size_t pieces = out.PieceStart.size();
    out.PieceStart.push_back(runs.size());
    out.Runs.assign(runs.begin(), runs.end());
    if (out.PieceLines.size() < pieces) out.PieceLines.resize(pieces);
    // Sorted into bands of rows as they are worked out, so that runs drawn together share the
    // rows out over the pool with each band reading its own lines only. A line observer sees
    // them as they are, in order.
    const int height = canvas_->Height();
    out.Bands.reset();
    out.BandCount = 1;
    if (threads > 1 && height > 1 && !canvas_->HasLineObserver()) {
        out.Bands.emplace(height, threads);
        out.BandsHeight = height;
        out.BandCount = std::size_t(out.Bands->Count());
    }
    out.RunLines.resize(runs.size());
    out.Begin.resize(runs.size() * out.BandCount);
    out.End.resize(runs.size() * out.BandCount);
    const std::span<const TSegments> strokes(strokes_);
    // The runs of the set before drawn by bands in the same go, the busiest first: no piece
    // waits for another.
    std::vector<std::uint32_t> order;
    TWorkedOut& before = in.WorkedOut[in.WorkedOutNow];
    drawTo = std::min(drawTo, before.Runs.size());
    const TPixelRows rows = canvas_->PixelRows();
    if (drawFrom < drawTo &&
        !BandsDrawAcross(in, before, strokes, rows, drawFrom, drawTo, threads, order))
        DrawWorkedOut(drawFrom, drawTo);
    const std::size_t drawing = order.size();
    if (drawing > 0) MarkShowsRebuild(false);
    pool_->Run(
        drawing + pieces,
        [&](std::size_t i) {
            if (i < drawing)
                DrawBand(in, before, rows, order[i], drawFrom, drawTo);
            else
                WorkOutPiece(out, strokes, height, i - drawing);
        },
        threads);
    if (drawing > 0) canvas_->MarkChanged(QRect(0, 0, rows.Width, rows.Height));
    in.WorkedOutNow = 1 - in.WorkedOutNow;
}

void TDrawingEngine::DrawWorkedOutOn(TBandCrew* crew, std::size_t lines) {
    internals_->Crew = crew;
    internals_->CrewLines = std::max<std::size_t>(lines, 1);
}

void TDrawingEngine::DrawWorkedOut(std::size_t from, std::size_t to) {
    TDrawingEngineInternals& in = *internals_;
    const TWorkedOut& out = in.WorkedOut[in.WorkedOutNow];
    to = std::min(to, out.Runs.size());
    if (from >= to) return;
    MarkShowsRebuild(false);
    const TPixelRows rows = canvas_->PixelRows();
    if (rows.Height <= 0 || rows.Width <= 0) return;
    const std::size_t count = out.BandCount, all = out.Runs.size();
    const auto runLines = [&](std::size_t r, std::size_t b) {
        const TLine* const lines = out.PieceLines[out.PieceOf[r]].data();
        return std::span<const TLine>(lines + out.Begin[b * all + r], lines + out.End[b * all + r]);
    };
    if (!out.Bands && canvas_->HasLineObserver()) {
        for (std::size_t r = from; r < to; ++r) {
            const TSegments& stroke = strokes_[std::size_t(out.Runs[r].Stroke)];
            canvas_->DrawLines(runLines(r, 0), {stroke.PenWidth, stroke.Color});
        }
        return;
    }
    // A crew kept for it wakes in a microsecond: a frame of a few hundred lines is worth sharing.
    // Each of its threads draws the same bands at every frame, so that their rows stay in its
    // cache, and marks the part of its bands it drew: marking the whole canvas would cost about
    // as much as the lines. Many thousands go to the pool, whose sleeping threads are always
    // woken.
    if (TBandCrew* const crew = in.Crew;
        crew && crew->Threads() > 1 && out.Bands && out.BandsHeight == rows.Height) {
        std::size_t lines = 0;
        for (std::size_t r = from; r < to; ++r)
            lines += out.RunLines[r];
        if (lines >= in.CrewLines && lines < kPoolBandLines) {
            ReadyPens(in, out, strokes_, from, to);
            std::vector<TSpanMarks>& marks = in.BandMarks;
            marks.assign(count, canvas_->RowMarks());
            crew->Run(count,
                      [&](std::size_t b) { DrawBand(in, out, rows, b, from, to, &marks[b]); });
            canvas_->MarkDrawn(marks);
            return;
        }
    }
    const int threads =
        redrawThreads_ > 0 ? std::min(redrawThreads_, pool_->Concurrency()) : pool_->Concurrency();
    std::vector<std::uint32_t>& order = in.Order;
    if (BandsDrawAcross(in, out, strokes_, rows, from, to, threads, order)) {
        pool_->Run(
            order.size(), [&](std::size_t i) { DrawBand(in, out, rows, order[i], from, to); },
            threads);
        canvas_->MarkChanged(QRect(0, 0, rows.Width, rows.Height));
        return;
    }
    // Sorted into bands for a canvas of another height, the lines are drawn within the rows
    // both have.
    const auto bandRows = [&](std::size_t b) {
        if (!out.Bands) return std::pair{0, rows.Height};
        return std::pair{std::min(out.Bands->Top(int(b)), rows.Height),
                         std::min(out.Bands->Top(int(b) + 1), rows.Height)};
    };
    // Straight onto the rows, band after band, each with its lines in order (the same pixels as
    // DrawLines), the part changed marked once.
    std::int64_t left = rows.Width, top = rows.Height, right = -1, bottom = -1;
    for (std::size_t r = from; r < to; ++r) {
        const TSegments& stroke = strokes_[std::size_t(out.Runs[r].Stroke)];
        const QRgb color = ColorToRgb(stroke.Color);
        if (!in.Pen || in.Pen->Width() != stroke.PenWidth || in.Pen->Color() != color)
            in.Pen = std::make_unique<TLinePen>(stroke.PenWidth, color);
        const TLinePen& pen = *in.Pen;
        // How far the pen reaches beyond a line's end points.
        const std::int64_t reach = pen.Bottom(TLine{}) + 1;
        for (std::size_t b = 0; b < count; ++b) {
            const auto [bandTop, bandBottom] = bandRows(b);
            for (const TLine& line : runLines(r, b)) {
                const std::int64_t lineTop = pen.Top(line), lineBottom = pen.Bottom(line);
                if (lineBottom < bandTop || lineTop >= bandBottom) continue;
                pen.Draw(rows, bandTop, bandBottom, line);
                left = std::min<std::int64_t>(left, std::min(line.From.x(), line.To.x()) - reach);
                right = std::max<std::int64_t>(right, std::max(line.From.x(), line.To.x()) + reach);
                top = std::min(top, lineTop);
                bottom = std::max(bottom, lineBottom);
            }
        }
    }
    if (right < 0 || left >= rows.Width) return;
    const auto clampX = [&](std::int64_t x) {
        return int(std::clamp<std::int64_t>(x, 0, rows.Width - 1));
    };
    const auto clampY = [&](std::int64_t y) {
        return int(std::clamp<std::int64_t>(y, 0, rows.Height - 1));
    };
    canvas_->MarkChanged(
        QRect(QPoint(clampX(left), clampY(top)), QPoint(clampX(right), clampY(bottom))));
}

void TDrawingEngine::ReplayFillAt(std::int32_t f) {
    if (f < 0 || std::size_t(f) >= fills_.size()) return;
    MarkShowsRebuild(false);
    ReplayFill(fills_[std::size_t(f)]);
}

// ---- kaleidoscope ----

void TDrawingEngine::DeriveMirrorFan() {
    fan_ = MirrorFanOf(settings_.Kaleidoscope);
}

// ---- redraw, undo, clear, guides ----

void TDrawingEngine::ClearImage() {
    // What the canvas shows no longer holds them.
    fills_.clear();
    MarkShowsRebuild(false);
    canvas_->SetBrushColor(clWhite);
    canvas_->FillRect(0, 0, canvas_->Width(), canvas_->Height());
}

void TDrawingEngine::RedrawAll() {
    Rebuild(settings_.Keep.AsDrawn);
}

void TDrawingEngine::DrawFrom(std::size_t s, std::size_t f) {
    const int threads =
        redrawThreads_ > 0 ? std::min(redrawThreads_, pool_->Concurrency()) : pool_->Concurrency();
    const TPixelRows rows = canvas_->PixelRows();
    const std::span<const TSegments> strokes(strokes_);
    TRedrawProgress* const progress = internals_->Progress;
    for (;;) {
        for (; f < fills_.size() && (fills_[f].StrokesBefore <= s || s >= strokes.size()); ++f) {
            // A fill may flood the whole canvas: a cancelled rebuild stops before the next.
            if (progress && progress->Cancel.load(std::memory_order_acquire))
                throw ERedrawCancelled();
            const auto& watch = internals_->FillWatch;
            if (watch) watch(f, false);
            ReplayFill(fills_[f]);
            if (watch) watch(f, true);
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
    canvas_->MarkChanged(QRect(0, 0, rows.Width, rows.Height));
}

void TDrawingEngine::ClearInBands(const TPixelRows& rows) {
    // A large canvas is cleared faster by the pool than by one thread; an observed canvas is
    // cleared as one rectangle, as its observer expects.
    constexpr int kRows = 64;
    if (rows.Height <= kRows || canvas_->HasLineObserver()) {
        canvas_->FillRect(0, 0, canvas_->Width(), canvas_->Height());
        return;
    }
    const int threads =
        redrawThreads_ > 0 ? std::min(redrawThreads_, pool_->Concurrency()) : pool_->Concurrency();
    const QRgb white = ColorToRgb(clWhite);
    const std::size_t bands = std::size_t((rows.Height + kRows - 1) / kRows);
    pool_->Run(
        bands,
        [&](std::size_t b) {
            const int top = int(b) * kRows;
            FillRows(rows, top, std::min(top + kRows, rows.Height), white);
        },
        threads);
    canvas_->MarkChanged(QRect(0, 0, rows.Width, rows.Height));
}

void TDrawingEngine::Rebuild(bool replayFills) {
    if (!replayFills) fills_.clear();
    // Partly drawn until it is done (a rebuild may be cancelled).
    MarkShowsRebuild(false);
    const TPixelRows rows = canvas_->PixelRows();
    if (settings_.Keep.AsDrawn || !fills_.empty()) {
        // Cleared once; then runs of strokes drawn alike, each fill in its place between them.
        canvas_->SetBrushColor(clWhite);
        ClearInBands(rows);
        DrawMirrors();
        DrawFrom(0, 0);
    } else if (strokes_.empty() || rows.Height < 2) {
        // One band: nothing to share out, so the clearing and the guides come first.
        ClearImage();
        DrawMirrors();
        TBandedRedraw redraw(Geometry(), strokes_, *pool_, 1);
        redraw.Follow(internals_->Progress);
        redraw.Draw(rows, {}, *canvas_);
    } else {
        // Clearing and the guides go into the bands too, before the first batch's strokes.
        // The pool's threads are asked for only here: an empty drawing never starts them.
        const int threads = redrawThreads_ > 0 ? std::min(redrawThreads_, pool_->Concurrency())
                                               : pool_->Concurrency();
        TBandedRedraw redraw(Geometry(), strokes_, *pool_, threads, internals_->RedrawRoom.get());
        redraw.Follow(internals_->Progress);
        redraw.Draw(rows, Guides(), *canvas_);
    }
    canvas_->MarkChanged(QRect(0, 0, rows.Width, rows.Height));
    // Fills replayed that the next rebuild would drop are not what a rebuild shows.
    MarkShowsRebuild(replayFills == settings_.Keep.AsDrawn || fills_.empty());
}

void TDrawingEngine::RebuildFromCheckpoint() {
    // A line observer sees every line a rebuild draws.
    if (canvas_->HasLineObserver()) {
        RedrawAll();
        return;
    }
    const bool asDrawn = settings_.Keep.AsDrawn;
    if (!asDrawn) fills_.clear();
    const TCanvasCheckpoints::TCheckpoint* checkpoint =
        internals_->Checkpoints.Nearest(RebuildKey(), strokes_.size(), fills_);
    if (!checkpoint) {
        Rebuild(asDrawn);
        return;
    }
    MarkShowsRebuild(false);
    TCanvasCheckpoints::Show(checkpoint->Picture, *canvas_);
    DrawFrom(checkpoint->Strokes, checkpoint->Fills);
    MarkShowsRebuild(true);
}

bool TDrawingEngine::Undo() {
    drawing_ = false;
    // Not kept as drawn, the redraw drops the fills: Undo takes back the stroke before them.
    if (!settings_.Keep.AsDrawn) fills_.clear();
    const std::size_t depth = internals_->History.ClearedCount();
    const bool clearUndone = strokes_.empty() && fills_.empty() && depth > 0;
    const bool changed = internals_->History.Undo(strokes_, fills_);
    if (changed) ++revision_;
    if (changed && clearUndone) internals_->Checkpoints.ClearUndone(depth);
    internals_->Checkpoints.Trim(strokes_.size(), fills_.size());
    RebuildFromCheckpoint();
    return changed;
}

bool TDrawingEngine::Redo() {
    const TDrawingHistory::TStep next = internals_->History.NextRedo();
    if (next == TDrawingHistory::TStep::Stroke) TakeCheckpoint();
    if (next == TDrawingHistory::TStep::Clear) KeepClearedPicture();
    const TDrawingHistory::TStep step = internals_->History.Redo(strokes_, fills_);
    if (step == TDrawingHistory::TStep::None) return false;
    drawing_ = false;
    ++revision_;
    if (step == TDrawingHistory::TStep::Fill) {
        if (settings_.Keep.AsDrawn && !ShowsRebuild()) {
            // The canvas is not the picture the fill was made on: a rebuild places it.
            RebuildFromCheckpoint();
            return true;
        }
        // Over the canvas as it is: nothing came after it.
        // Not kept as drawn, the next rebuild drops it.
        const bool shows = ShowsRebuild() && settings_.Keep.AsDrawn;
        MarkShowsRebuild(false);
        ReplayFill(fills_.back());
        MarkShowsRebuild(shows);
    } else if (step == TDrawingHistory::TStep::Clear) {
        ClearImage();
        DrawMirrors();
        MarkShowsRebuild(true);
    } else if (ShowsRebuild() && !canvas_->HasLineObserver()) {
        // The stroke brought back over the picture of those before it, as it was drawn.
        MarkShowsRebuild(false);
        DrawFrom(strokes_.size() - 1, fills_.size());
        MarkShowsRebuild(true);
    } else {
        RebuildFromCheckpoint();
    }
    return true;
}

bool TDrawingEngine::Clear() {
    drawing_ = false;
    // First, so that the memory the history gives back holds the redraw's buffers too.
    internals_->RedrawRoom = std::make_unique<TBandedRedraw::TRoom>();
    if (!settings_.Keep.AsDrawn) fills_.clear();
    if (!strokes_.empty() || !fills_.empty()) KeepClearedPicture();
    const bool changed = internals_->History.Clear(strokes_, fills_);
    if (changed) ++revision_;
    FreeDiscarded();
    ClearImage();
    DrawMirrors();
    MarkShowsRebuild(true);
    return changed;
}

TGuides TDrawingEngine::Guides() const {
    if (!settings_.Guides.ShowMirrors) return {};
    const QSize size(canvas_->Width(), canvas_->Height());
    TGuides guides = MirrorGuides(fan_, SymmetryCentre(), size, CentreMoved());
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
    MarkShowsRebuild(false);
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
    PointsMoved();
    std::vector<std::span<TOffset>> chunks;
    // The symmetry centres move with the points they turn.
    const auto scaleCentre = [sx, sy](TOffset& centre) {
        ScaleOffsets(std::span<TOffset>(&centre, 1), sx, sy);
    };
    scaleCentre(symmetryCentre_);
    const auto add = [&chunks, sx, sy](TSegments& stroke) {
        ScaleSymmetryCentre(stroke.Symmetry, sx, sy);
        for (std::size_t c = 0; c < stroke.Points.ChunkCount(); ++c)
            chunks.push_back(stroke.Points.Chunk(c));
    };
    for (TSegments& stroke : strokes_)
        add(stroke);
    // What Undo and Redo bring back belongs to this canvas too.
    internals_->History.ForEachStroke(add);
    internals_->History.ScaleStored(sx, sy);
    // A fill's click scales as a stroke's point does.
    const auto scaleFill = [sx, sy, &scaleCentre](TFillRecord& fill) {
        ScaleOffsets(std::span<TOffset>(&fill.Click, 1), sx, sy);
        scaleCentre(fill.Symmetry.Centre);
    };
    for (TFillRecord& fill : fills_)
        scaleFill(fill);
    internals_->History.ForEachFill(scaleFill);
    pool_->Run(
        chunks.size(), [&](std::size_t i) { ScaleOffsets(chunks[i], sx, sy); }, redrawThreads_);
}

} // namespace skrivel
