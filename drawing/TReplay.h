// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/TBandCrew.h"
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TStrokeTimes.h"
#include "raster/TCanvas.h"

#include <QImage>
#include <QSize>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace skrivel {

// How long a replay runs and how it is paced.
struct TReplayTiming {
    // Seconds of the whole, the held end included.
    int LengthSeconds = 30;
    int FramesPerSecond = 30;
    // The finished drawing is held this long at the end.
    int HoldSeconds = 2;
    // A pause longer than this between two pieces is cut to it, in milliseconds of the drawing.
    int LongestPauseMs = 250;
};

// The drawing rebuilt frame by frame in the order it was made, opened at the size as an export
// of that size opens it (pens and pattern cells scaled with the picture) and drawn piece by
// piece through the same routines as a rebuild. Each frame draws only what was
// made since the one before; the drawing's own pace (or an even one, point by point, when it
// keeps no times) with long pauses cut short is spread over the frames before the hold, and the
// held frames show exactly what an export at that size shows.
class TReplay {
public:
    TReplay(const TDrawingDocument& doc, QSize size, const TReplayTiming& timing);
    ~TReplay();
    TReplay(const TReplay&) = delete;
    TReplay& operator=(const TReplay&) = delete;

    int FrameCount() const { return frameCount_; }
    // Frames that draw; the rest hold the finished drawing.
    int DrawingFrames() const { return drawingFrames_; }
    // Frames made so far.
    int FramesDone() const { return framesDone_; }
    // Threads a frame's pieces may be drawn on, the calling one included; 0 for all the pool
    // has. The frames are the same whatever the number.
    void SetThreads(int threads);
    // A frame looked at draws its lines by bands over threads the replay keeps, from this many
    // lines on (fewer for the tests); fewer are drawn on the calling thread. The frames are the
    // same whatever the number.
    void SetCrewLines(std::int64_t lines);
    // Lines worked out ahead at most, a frame of more worked out and drawn in parts; fewer
    // for the tests. Set before the first frame, it plans that frame's batch again. The frames
    // are the same whatever the number.
    void SetBatchLines(std::int64_t lines);
    // Makes the next frame; false once every frame has been made. A frame's lines are drawn
    // when its picture is asked for, or when later frames need the canvas (a fill reads it):
    // frames no one looks at are drawn together, across the pool by bands of rows.
    bool NextFrame();
    // The frame last made, Format_RGB32, drawn in full first.
    const QImage& Image();
    // The pieces (segments and fills) a frame draws, for the tests: how many the frame made so
    // far has drawn in all.
    std::int64_t PiecesDrawn() const { return piecesDrawn_; }
    std::int64_t PieceCount() const { return pieceCount_; }

private:
    // The document as the engine took it, for the pieces' times and places.
    TDrawingDocument doc_;
    // When each stroke and fill began, counted once for every piece asked about.
    TDrawingMoments moments_;
    std::shared_ptr<TCanvas> canvas_;
    // The threads a looked-at frame's bands are drawn on, kept for the replay's life; made before
    // the engine that draws on them and let go after it.
    std::unique_ptr<TBandCrew> crew_;
    std::int64_t crewLines_ = 128;
    void MakeCrew();
    TDrawingEngine engine_;
    // The engine's index of each of the document's strokes (it drops those without points).
    std::vector<std::int32_t> engineStroke_;
    QImage held_;
    int frameCount_ = 0;
    int drawingFrames_ = 0;
    int framesDone_ = 0;
    int longestPause_ = 0;
    // Threads the pool may use for the replay, 0 for all.
    int threads_ = 0;
    // band(top, bottom) for bands of the canvas's rows, across the pool, and meanwhile `first`
    // and `second` (if any) each on a thread of its own, `first` begun before `second`.
    void ForRowBands(const std::function<void(int top, int bottom)>& band,
                     const std::function<void()>& first = {},
                     const std::function<void()>& second = {}) const;
    // Where a walk over the pieces stands: the next fill, the stroke, the next segment of it,
    // and when the piece before was made.
    struct TCursor {
        std::size_t Fill = 0;
        std::size_t Stroke = 0;
        std::int32_t Segment = 1;
        std::uint64_t LastMs = 0;
        bool Started = false;
        TPointMsWalk Times;
    };
    // Moves to the next piece to draw; false when none is left.
    bool Settle(TCursor& at) const;
    // When the piece at the cursor was made, never before the one before it.
    std::uint64_t TimeAt(TCursor& at) const;
    // The replay's milliseconds from the piece before to the one at the cursor, pauses cut.
    double StepTo(TCursor& at) const;
    void Advance(TCursor& at) const;
    // From the cursor on a segment, the stroke's segments one by one while take(step) takes
    // them, each step as StepTo gives it; false when one was not taken (the cursor then on it).
    template <typename Take> bool WalkSegments(TCursor& at, Take&& take) const;
    bool AtFill(const TCursor& at) const;
    // Frames are planned ahead, many at once; their segments' lines are then worked out
    // together across the pool, while the runs the plan before still owes are drawn, and each
    // frame draws its runs and fills in order.
    void PlanFrames();
    bool workedOut_ = false;
    void Queue(const TCursor& at);
    struct TPlannedFill {
        std::size_t RunsBefore = 0;
        std::int32_t Fill = 0;
    };
    struct TPlannedFrame {
        std::size_t RunsEnd = 0;
        std::size_t FillsEnd = 0;
        std::int64_t Pieces = 0;
        // False for a part of a frame, the rest of which comes next.
        bool Whole = true;
    };
    std::vector<TDrawingEngine::TSegmentRun> runs_;
    std::vector<TPlannedFill> fills_;
    std::vector<TPlannedFrame> planned_;
    std::size_t nextPlanned_ = 0;
    std::size_t runsDrawn_ = 0;
    std::size_t fillsDrawn_ = 0;
    // What the frames made so far have drawn, once all is drawn that they owe.
    std::size_t runsOwed_ = 0;
    std::size_t fillsOwed_ = 0;
    // Draws what the frames made so far still owe the canvas: the fills alone, with the runs
    // before each, or everything.
    void DrawOwedFills();
    void DrawOwed();
    // Runs before this one belong to a frame or fill before: never merged into.
    std::size_t mergeFrom_ = 0;
    std::int64_t plannedPieces_ = 0;
    std::int64_t batchLines_ = std::int64_t(1) << 20;
    // The lines a segment of the engine's stroke linesOf_ draws.
    std::int32_t linesOf_ = -1;
    std::int64_t segmentLines_ = 1;
    TCursor cursor_;
    // Milliseconds of the replay so far (pauses cut) and of the whole.
    double replayMs_ = 0;
    double totalMs_ = 0;
    std::int64_t piecesDrawn_ = 0;
    std::int64_t pieceCount_ = 0;
};

} // namespace skrivel
