// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace skrivel {

// When each piece of a drawing was made, for a replay of its making. A drawing that keeps no
// times (an older file) answers as if every point had been drawn at an even pace, one point a
// tick, strokes and fills one after another.

// Whether the drawing keeps real times; false means the answers below are the even pace.
// Every document the program makes keeps times for all its strokes or for none; the answers
// below look at their own stroke or fill only, so that each takes no longer than a look-up.
bool HasDrawingTimes(const TDrawingDocument& doc);

// Milliseconds from the start of the drawing to the left press of stroke `stroke`.
std::uint64_t StrokeStartMs(const TDrawingDocument& doc, std::int32_t stroke);

// Milliseconds from that press to the moment point `point` of the stroke was drawn; 0 for the
// first point, never decreasing along the stroke.
std::uint32_t PointMs(const TDrawingDocument& doc, std::int32_t stroke, std::int32_t point);

// PointMs for a walk along a drawing's strokes, which reads each point's time on from the
// point asked before rather than from the stroke's nearest mark.
class TPointMsWalk {
public:
    std::uint32_t At(const TDrawingDocument& doc, std::int32_t stroke, std::int32_t point) {
        if (stroke != stroke_) Begin(doc, stroke);
        return reader_ ? reader_->At(std::size_t(point)) : std::uint32_t(point);
    }

private:
    void Begin(const TDrawingDocument& doc, std::int32_t stroke);
    std::int32_t stroke_ = -1;
    // None on the even pace.
    std::optional<TPointTimes::TReader> reader_;
};

// Milliseconds from the start of the drawing to fill `fill`.
std::uint64_t FillMs(const TDrawingDocument& doc, std::int32_t fill);

// Every stroke's and fill's moment, worked out once: on the even pace a moment is the count of
// the points before it, which StrokeStartMs and FillMs count again at each call, so a caller
// asking for every piece (the replay) takes them from here.
class TDrawingMoments {
public:
    explicit TDrawingMoments(const TDrawingDocument& doc);
    std::uint64_t StrokeStart(std::int32_t stroke) const { return starts_[std::size_t(stroke)]; }
    std::uint64_t Fill(std::int32_t fill) const { return fills_[std::size_t(fill)]; }

private:
    std::vector<std::uint64_t> starts_, fills_;
};

// Drops every time unless every stroke keeps its times: a drawing of an older file drawn on
// further replays at the even pace as a whole.
void KeepTimesWhole(TDrawingDocument& doc);

// The latest moment the drawing holds: its last point or fill. A drawing drawn on further
// continues from here.
std::uint64_t LastMomentMs(const TDrawingDocument& doc);

// The times a stroke keeps as it is drawn, as a plain value for its `points` points, from point
// `from` on for `take` of them (the press then moved to point `from`'s moment). Entries missing
// for points at the end repeat the last; entries beyond the points are left out. Empty when
// `steps` is.
TPointTimes TimesOf(const TTimeSteps& steps, std::size_t points, std::size_t from = 0,
                    std::size_t take = std::numeric_limits<std::size_t>::max());
// The same from the chunks of a TTimeSteps.
TPointTimes TimesOfChunks(std::span<const std::span<const std::uint8_t>> chunks, std::size_t points,
                          std::size_t from = 0,
                          std::size_t take = std::numeric_limits<std::size_t>::max());
// The plain value back in the form a stroke keeps (empty times give empty steps).
TTimeSteps StepsOf(const TPointTimes& times);

} // namespace skrivel
