// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawSettings.h"
#include "drawing/TMirrorFan.h"
#include "drawing/TSegments.h"
#include "raster/TCanvas.h"
#include "raster/TLine.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace skrivel {

class TBandCrew;
class TDrawingSnapshot;
class TFastGeometry;
class TStrokeStore;
class TWorkerPool;
struct TDrawingDocument;
struct TDrawingEngineInternals;
struct TGuides;
struct TRebuildKey;
struct TRedrawProgress;
struct TSegmentContext;

// The drawing: the strokes, the canvas centre and mirror fan, and the routines that build the
// picture on the canvas from them. The window feeds it pointer input, commands and settings.
//
// Settings are pushed with SetSettings whenever a control changes. The engine takes each part
// at one moment only:
// - pen colour and width: at the left press that begins a stroke (BeginStroke), for the whole
//   stroke and every later redraw of it;
// - fill colour: at the fill (FillAt);
// - rotation (degrees, times, active) and whether the kaleidoscope is active: at every segment
//   drawn, live or by a redraw, so a change during a drag applies from the next segment;
// - first mirror angle and angle between mirrors: only when DeriveMirrorFan runs, which the
//   window calls at each left press; redraws use the fan of the last press;
// - show mirrors: whenever the guides are drawn (every redraw, and Clear);
// - keep as drawn: at every rebuild (redraw, Undo, Redo, resize); mirror fills: at the fill.
// Each stroke also records the rotation, mirror fan and kaleidoscope switch of its left press,
// and each fill the same of its moment: kept as drawn, a rebuild replays each with its own, and
// a stroke being drawn keeps its own to the end.
class TDrawingEngine {
public:
    // Full redraws share their work out over the pool's threads (the shared pool by default).
    explicit TDrawingEngine(std::shared_ptr<TCanvas> canvas, TWorkerPool* pool = nullptr);
    ~TDrawingEngine();

    TCanvas& Canvas() { return *canvas_; }
    const TCanvas& Canvas() const { return *canvas_; }

    void SetSettings(const TDrawSettings& settings) { settings_ = settings; }
    const TDrawSettings& Settings() const { return settings_; }
    // Threads a full redraw may use, the calling one included; 0 for all the pool has.
    void SetRedrawThreads(int threads) { redrawThreads_ = threads; }
    // Where the moments of presses, points and fills come from: milliseconds on a clock that
    // never goes back (the steady clock when none is given). The drawing's own time runs from
    // its first action on, and a drawing opened goes on from its last kept moment.
    using TClock = std::function<std::uint64_t()>;
    void SetClock(TClock clock) { clock_ = std::move(clock); }

    // ---- the drawing, read-only ----
    std::int32_t StrokeCount() const { return std::int32_t(strokes_.size()); }
    const TSegments& Stroke(std::int32_t i) const { return strokes_[std::size_t(i)]; }
    // True from a left press on the canvas to its release.
    bool Drawing() const { return drawing_; }
    QPoint Centre() const { return {centreX_, centreY_}; }
    // The symmetry centre, which rotated copies turn about and mirrors pass through: the canvas
    // centre until moved. Kept as an offset from the canvas centre, so a resize scales it as it
    // scales the strokes. Taken at the left press for the stroke and at a fill, and at every
    // rebuild and guide drawing; moving it redraws nothing.
    QPoint SymmetryCentre() const;
    const TOffset& SymmetryOffset() const { return symmetryCentre_; }
    bool CentreMoved() const { return !(symmetryCentre_ == TOffset{}); }
    // Moves it to the canvas pixel, kept on the canvas.
    void SetSymmetryCentre(QPoint pixel);
    // Back to the canvas centre.
    void ResetSymmetryCentre() { symmetryCentre_ = {}; }
    const TMirrorFan& MirrorFan() const { return fan_; }
    // The finished strokes and the settings now, for another thread to read (TDrawingSnapshot):
    // cheap, nothing copied. A stroke being drawn is left out until it is finished.
    TDrawingSnapshot Snapshot() const;
    // Memory held by the strokes, those Undo and Redo can bring back included.
    std::size_t StoredBytes() const;
    // Where a large cleared drawing is kept until Undo, giving its memory back; without one
    // (or when the store cannot take it) it stays in memory.
    void SetStrokeStore(std::shared_ptr<TStrokeStore> store);
    // Cleared drawings kept in the store rather than in memory.
    std::size_t ClearedInStore() const;

    // ---- layout: the canvas keeps the fixed layout's fractions of the window's outer size ----
    void CaptureLayoutRatios(const QRect& designCanvas, QSize designWindow);
    // Where the canvas goes in a window of this outer size; never below 1 x 1.
    [[nodiscard]] QRect CanvasPlace(QSize outer) const;

    // ---- pointer input, in canvas pixels ----
    // No strokes.
    void InitStrokes();
    // When memory runs out, the stroke ends where it did and ENotEnoughMemory is thrown; what
    // was drawn stays and the rest of the drag adds nothing.
    void BeginStroke(int x, int y);
    void AddPoint(int x, int y);
    void EndStroke();
    // Fills the area of the pixel's colour around (x, y) with the fill colour, and records it
    // among the strokes. Not kept as drawn, the next rebuild drops the fill and its record.
    void FillAt(int x, int y);
    // The recorded fills: those the canvas shows.
    std::int32_t FillsShown() const { return std::int32_t(fills_.size()); }
    const std::vector<TFillRecord>& Fills() const { return fills_; }

    // ---- drawing ----
    // Segment k (point k-1 to point k) of a stroke, with its rotated copies and mirror images.
    void DrawSegment(std::int32_t strokeIndex, std::int32_t k);
    void ClearImage();
    // Segments First..Last of a stroke.
    struct TSegmentRun {
        std::int32_t Stroke = 0;
        std::int32_t First = 1;
        std::int32_t Last = 1;
    };
    // The lines a segment of the stroke draws, its copies and images included.
    std::int64_t SegmentLines(std::int32_t strokeIndex) const;
    // Works out the lines of the runs' segments, each in its stroke's context as a rebuild picks
    // it, on the pool's threads, for DrawWorkedOut: a replay's frames worked out many at once.
    // Runs [drawFrom, drawTo) of those worked out before are drawn meanwhile, as DrawWorkedOut
    // would draw them first.
    void WorkOutRuns(std::span<const TSegmentRun> runs, std::size_t drawFrom = 0,
                     std::size_t drawTo = 0);
    // Draws runs [from, to) of those worked out last over the canvas as it is, in order: the
    // same pixels as DrawSegment on each of their segments in turn.
    void DrawWorkedOut(std::size_t from, std::size_t to);
    // Runs drawn by DrawWorkedOut of `lines` lines or more go by bands over `crew`, which the
    // caller keeps while it is set; fewer are drawn on the calling thread. nullptr: the pool's
    // way, which shares out only many thousands.
    void DrawWorkedOutOn(TBandCrew* crew, std::size_t lines);
    // Fill f of Fills() made again over the canvas as it is, as a rebuild replays it.
    void ReplayFillAt(std::int32_t f);
    // Clears, draws the guides, then every segment of every stroke: the same pixels as drawing
    // them one by one in order, on as many threads as the pool has. Kept as drawn, each stroke
    // with its own symmetry and each fill replayed in its place; else the fills are dropped.
    void RedrawAll();
    void DrawMirrors();
    // Undo takes back the newest stroke (kept as drawn, the newest stroke or fill) or, with none
    // since the last Clear, that Clear,
    // bringing its strokes back; it redraws also when there was nothing to take back. Redo makes
    // again what Undo took back, in order; a new stroke or a Clear empties what Redo can bring
    // back. Each returns whether the strokes changed.
    bool Undo();
    bool Redo();
    // Empties the drawing; Undo brings it back. Undo throws Exception, changing nothing, when
    // a cleared drawing cannot be read back from the store.
    bool Clear();
    bool CanUndo() const;
    bool CanRedo() const;
    // Pictures of the canvas kept along the history so that Undo and Redo draw only what
    // changed: how many, and the memory they hold (a few canvases at most).
    std::size_t CheckpointCount() const;
    std::size_t CheckpointBytes() const;
    // Counts the changes to the drawing a file would hold: strokes, fills, Undo, Redo, Clear.
    std::uint64_t Revision() const { return revision_; }

    // ---- kaleidoscope ----
    // Derives the mirror fan from the kaleidoscope settings.
    void DeriveMirrorFan();

    // The canvas has become w x h: resize the bitmap, move the centre, scale the strokes about
    // it and redraw. Throws EOutOfMemory, changing nothing, when the bitmap cannot be had.
    void CanvasResized(int w, int h);
    // Scales every point of every stroke about the centre, sx across and sy down.
    void ScaleStrokes(double sx, double sy);

    // ---- the drawing as a plain value (drawing/TDrawingEngineDocument.cpp) ----
    // The canvas size, centre, settings, fan, strokes and a copy of the canvas picture.
    TDrawingDocument Document() const;
    // Takes the document's strokes, settings and fan, fitted to the current canvas as a resize
    // from the document's size would fit them, and redraws; when the sizes match and the
    // document has a picture, the canvas shows that picture (fills included) instead. Ends a
    // drag. The settings it takes are Settings() afterwards, for the window to show.
    void OpenDocument(const TDrawingDocument& doc);
    // Takes the document as OpenDocument does, fitted alike, but draws nothing: for a caller
    // that builds the picture piece by piece (DrawSegmentRuns, ReplayFillAt, DrawMirrors).
    void TakeDocument(const TDrawingDocument& doc);
    // The same, but the strokes are made of the document's points where they lie when a file
    // reader put them in an arena (then the engine keeps that arena), so that opening holds the
    // points once; `doc` is left with its other contents and without points.
    void OpenDocument(TDrawingDocument&& doc);
    // Full redraws report to `progress` and stop when it asks, throwing ERedrawCancelled;
    // nullptr for none. For an engine that builds a drawing aside on another thread.
    void FollowRedraws(TRedrawProgress* progress);
    // Rebuilds tell `watch` before (done false) and after (done true) replaying fill number
    // `fill` of Fills(), for a writer that wants each fill's region; empty for none.
    void WatchFillReplays(std::function<void(std::size_t fill, bool done)> watch);
    // Takes over what `built` opened with OpenDocument, its strokes, settings, fan and centre,
    // as OpenDocument would have, and shows its canvas's picture without drawing again; at
    // another canvas size the strokes are fitted as a resize would fit them, and redrawn.
    // `built` is left without strokes.
    void AdoptDrawing(TDrawingEngine& built);
    // Puts the strokes and fills on show in the stroke store and gives the strokes' memory back,
    // for opening another drawing without holding two; the canvas still shows them, Undo and
    // Redo stay. False, changing nothing, when the store is missing, does not take them, or they
    // are too few to be worth it. Until OpenDocument or AdoptDrawing (which let them go) or
    // BringBackParked, the drawing is not to be changed otherwise.
    bool ParkDrawing();
    // Brings the parked drawing back as it was, redrawn when the canvas changed size meanwhile;
    // throws, keeping it parked, when the store cannot give it back.
    void BringBackParked();

    // Lines with the pen that draws them.
    struct TLineGroup {
        int Width = 1;
        TColor Color = clBlack;
        std::vector<TLine> Lines;
    };
    // The guide lines a redraw draws now, with their pen; no lines when they are not shown.
    TLineGroup GuideLines() const;
    // Hands `sink` each stroke in order with every line a redraw draws for it, its rotated
    // copies and mirror images included, in drawing order: the same geometry as RedrawAll.
    void ForEachStrokeLines(
        const std::function<void(std::int32_t stroke, const TLineGroup& lines)>& sink) const;

private:
    // Where the pattern's lattice is anchored: the symmetry centre.
    QPoint PatternAnchor() const;
    TSegmentContext Context() const;
    // The symmetry a stroke begun or a fill made now records.
    TSymmetry SymmetryNow() const;
    // The context a stroke is drawn in: its own when kept as drawn, else that of now.
    TSegmentContext StrokeContext(const TSegments& stroke) const;
    const TFastGeometry& GeometryFor(const TSegmentContext& context) const;
    // The whole canvas made white, its rows shared out over the pool.
    void ClearInBands(const TPixelRows& rows);
    // Clears and draws the guides, the strokes and, with replayFills, the fills in order.
    void Rebuild(bool replayFills);
    // From stroke s and fill f on: what a rebuild draws after them, over the canvas as it is.
    void DrawFrom(std::size_t s, std::size_t f);
    // What the canvas would show after a rebuild now, but for the strokes and fills.
    TRebuildKey RebuildKey() const;
    bool ShowsRebuild() const;
    // The canvas shows what a rebuild gives, or (false) no longer does.
    void MarkShowsRebuild(bool shows);
    // Keeps a picture of the canvas, when it shows what a rebuild gives.
    void TakeCheckpoint();
    // The rebuild, from the nearest picture kept when there is one.
    void RebuildFromCheckpoint();
    // Before a Clear: its Undo shows the picture of the drawing again.
    void KeepClearedPicture();
    // The strokes' points moved: no picture kept before shows them.
    void PointsMoved();
    // The fill made again on the canvas as it is.
    void ReplayFill(const TFillRecord& fill);
    // The document's canvas, centre, settings and fan, without strokes or picture.
    TDrawingDocument DocumentHeader() const;
    // The guide lines DrawMirrors draws, with their pen; none when they are not shown.
    TGuides Guides() const;
    const TFastGeometry& Geometry() const;

    std::shared_ptr<TCanvas> canvas_;
    TWorkerPool* pool_;
    int redrawThreads_ = 0;
    TDrawSettings settings_;
    std::vector<TSegments> strokes_;
    // The history, the redraw's buffers and the snapshots' guard, which no move touches: their
    // headers stay out of this one.
    const std::unique_ptr<TDrawingEngineInternals> internals_;
    bool SnapshotOut() const;
    // Before finished strokes change or go: calls the snapshots out off and waits for them.
    void QuietSnapshots();
    // TakeDocument's part after the strokes and fills are made.
    void TakeBuilt(const TDrawingDocument& doc, std::vector<TSegments> strokes,
                   std::vector<TFillRecord> fills);
    // OpenDocument's part after the document is taken: its picture, or a rebuild.
    void ShowOpened(const TDrawingDocument& doc);
    // Frees what Redo can no longer bring back, unless a snapshot may be reading it.
    void FreeDiscarded();
    std::uint64_t revision_ = 0;
    // The canvas size when the drawing was parked.
    int parkedWidth_ = 0, parkedHeight_ = 0;
    // The drawing's time now, in milliseconds since it began: resumeAt_ plus the clock's run
    // since the first action of this session.
    std::uint64_t Moment();
    // The drawing's time starts again at `at` with the next action.
    void ResumeTimeAt(std::uint64_t at);
    TClock clock_;
    std::uint64_t resumeAt_ = 0;
    std::uint64_t sessionFrom_ = 0;
    bool sessionBegun_ = false;
    std::uint64_t lastMoment_ = 0;
    // The press and last point of the stroke being drawn, for the next point's step.
    std::uint64_t strokeStart_ = 0;
    std::uint32_t pointMs_ = 0;
    std::vector<TFillRecord> fills_;
    bool drawing_ = false;
    std::int32_t centreX_ = 0;
    std::int32_t centreY_ = 0;
    TMirrorFan fan_;
    TOffset symmetryCentre_;
    double leftRatio_ = 0.0;
    double topRatio_ = 0.0;
    double widthRatio_ = 0.0;
    double heightRatio_ = 0.0;
    // The fast geometry of the current context, made again when the context changes.
    mutable std::unique_ptr<TFastGeometry> geometry_;
    std::vector<TLine> segmentLines_;
};

} // namespace skrivel
