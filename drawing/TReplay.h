// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TStrokeTimes.h"
#include "raster/TCanvas.h"

#include <QImage>
#include <QSize>

#include <cstdint>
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
    void SetThreads(int threads) { engine_.SetRedrawThreads(threads); }
    // Makes the next frame; false once every frame has been made.
    bool NextFrame();
    // The frame last made, Format_RGB32.
    const QImage& Image() const { return canvas_->Image(); }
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
    TDrawingEngine engine_;
    // The engine's index of each of the document's strokes (it drops those without points).
    std::vector<std::int32_t> engineStroke_;
    QImage held_;
    int frameCount_ = 0;
    int drawingFrames_ = 0;
    int framesDone_ = 0;
    int longestPause_ = 0;
    // Where a walk over the pieces stands: the next fill, the stroke, the next segment of it,
    // and when the piece before was made.
    struct TCursor {
        std::size_t Fill = 0;
        std::size_t Stroke = 0;
        std::int32_t Segment = 1;
        std::uint64_t LastMs = 0;
        bool Started = false;
    };
    // Moves to the next piece to draw; false when none is left.
    bool Settle(TCursor& at) const;
    // When the piece at the cursor was made, never before the one before it.
    std::uint64_t TimeAt(const TCursor& at) const;
    // The replay's milliseconds from the piece before to the one at the cursor, pauses cut.
    double StepTo(TCursor& at) const;
    void Advance(TCursor& at) const;
    bool AtFill(const TCursor& at) const;
    // Frames are planned ahead, many at once, their segments' lines worked out together across
    // the pool; each frame then draws its runs and fills in order.
    void Plan();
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
    // Runs before this one belong to a frame or fill before: never merged into.
    std::size_t mergeFrom_ = 0;
    std::int64_t plannedPieces_ = 0;
    TCursor cursor_;
    // Milliseconds of the replay so far (pauses cut) and of the whole.
    double replayMs_ = 0;
    double totalMs_ = 0;
    std::int64_t piecesDrawn_ = 0;
    std::int64_t pieceCount_ = 0;
};

} // namespace skrivel
