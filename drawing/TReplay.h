// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"
#include "drawing/TGeometry.h"
#include "raster/TCanvas.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/TBandedRedraw.h"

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

// The drawing rebuilt frame by frame in the order it was made, fitted to a canvas of the size as
// an export of that size fits it (pens scaled with the picture). Each frame draws only what was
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
    // Makes the next frame; false once every frame has been made.
    bool NextFrame();
    // The frame last made, Format_RGB32.
    const QImage& Image() const { return canvas_.Image(); }
    // The pieces (segments and fills) a frame draws, for the tests: how many the frame made so
    // far has drawn in all.
    std::int64_t PiecesDrawn() const { return piecesDrawn_; }
    std::int64_t PieceCount() const { return pieceCount_; }

private:
    void ReplayFill(const TFillRecord& fill);
    const TFastGeometry& GeometryFor(const TSegmentContext& context);
    TSegmentContext ContextFor(const TStrokeRecord& stroke) const;

    TDrawingDocument doc_;
    TCanvas canvas_;
    QImage held_;
    QPoint centre_;
    TSymmetry own_;
    std::unique_ptr<TFastGeometry> geometry_;
    std::vector<TLine> lines_;
    TBandedRedraw::TRoom room_;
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
    void DrawPieceAt(const TCursor& at);
    // Segments wait in runs drawn alike and are drawn together, across the pool when there
    // are many: the same pixels as one after another.
    void Queue(const TCursor& at);
    void Flush();
    struct TRun {
        std::size_t Stroke = 0;
        std::int32_t First = 1, Last = 1;
    };
    std::vector<TRun> runs_;
    std::int64_t queued_ = 0;
    TSegmentContext runContext_;
    TCursor cursor_;
    // Milliseconds of the replay so far (pauses cut) and of the whole.
    double replayMs_ = 0;
    double totalMs_ = 0;
    std::int64_t piecesDrawn_ = 0;
    std::int64_t pieceCount_ = 0;
};

} // namespace skrivel
