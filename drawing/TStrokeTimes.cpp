// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TStrokeTimes.h"

#include <algorithm>
#include <vector>

namespace skrivel {

namespace {

bool Timed(const TStrokeRecord& s) {
    return !s.Times.empty() && s.Times.size() == s.Points.size();
}

} // namespace

bool HasDrawingTimes(const TDrawingDocument& doc) {
    if (doc.Strokes.empty() && doc.Fills.empty()) return false;
    return std::all_of(doc.Strokes.begin(), doc.Strokes.end(), Timed);
}

void KeepTimesWhole(TDrawingDocument& doc) {
    if (HasDrawingTimes(doc)) return;
    for (TStrokeRecord& stroke : doc.Strokes)
        stroke.Times.clear();
    for (TFillRecord& fill : doc.Fills)
        fill.Ms = 0;
}

TDrawingMoments::TDrawingMoments(const TDrawingDocument& doc) {
    // The even pace: one tick a point, each stroke begun the tick after the last one ended, each
    // fill at the tick of the stroke after it.
    std::vector<std::uint64_t> even;
    even.reserve(doc.Strokes.size() + 1);
    std::uint64_t ticks = 0;
    for (const TStrokeRecord& stroke : doc.Strokes) {
        even.push_back(ticks);
        ticks += stroke.Points.size();
    }
    even.push_back(ticks);
    starts_.reserve(doc.Strokes.size());
    for (std::size_t i = 0; i < doc.Strokes.size(); ++i) {
        const TStrokeRecord& record = doc.Strokes[i];
        starts_.push_back(Timed(record) ? record.Times.StartMs() : even[i]);
    }
    // A fill is timed when the drawing is: its strokes tell (the first one, as any would).
    const bool timedFills = doc.Strokes.empty() || Timed(doc.Strokes.front());
    fills_.reserve(doc.Fills.size());
    for (const TFillRecord& fill : doc.Fills)
        fills_.push_back(timedFills
                             ? fill.Ms
                             : even[std::min<std::size_t>(fill.StrokesBefore, doc.Strokes.size())]);
}

std::uint64_t StrokeStartMs(const TDrawingDocument& doc, std::int32_t stroke) {
    const TStrokeRecord& record = doc.Strokes[std::size_t(stroke)];
    if (Timed(record)) return record.Times.StartMs();
    return TDrawingMoments(doc).StrokeStart(stroke);
}

std::uint32_t PointMs(const TDrawingDocument& doc, std::int32_t stroke, std::int32_t point) {
    const TStrokeRecord& record = doc.Strokes[std::size_t(stroke)];
    if (!Timed(record)) return std::uint32_t(point);
    return record.Times.At(std::size_t(point));
}

void TPointMsWalk::Begin(const TDrawingDocument& doc, std::int32_t stroke) {
    const TStrokeRecord& record = doc.Strokes[std::size_t(stroke)];
    stroke_ = stroke;
    reader_.reset();
    if (Timed(record)) reader_.emplace(record.Times);
}

std::uint64_t FillMs(const TDrawingDocument& doc, std::int32_t fill) {
    return TDrawingMoments(doc).Fill(fill);
}

std::uint64_t LastMomentMs(const TDrawingDocument& doc) {
    if (!HasDrawingTimes(doc)) {
        std::uint64_t ticks = 0;
        for (const TStrokeRecord& s : doc.Strokes)
            ticks += s.Points.size();
        return ticks;
    }
    std::uint64_t last = 0;
    for (const TStrokeRecord& s : doc.Strokes)
        last = std::max(last, s.Times.StartMs() + s.Times.LastMs());
    for (const TFillRecord& f : doc.Fills)
        last = std::max(last, f.Ms);
    return last;
}

TPointTimes TimesOfChunks(std::span<const std::span<const std::uint8_t>> chunks, std::size_t points,
                          std::size_t from, std::size_t take) {
    TPointTimes times;
    if (chunks.empty() || points == 0 || from >= points) return times;
    const std::size_t end = from + std::min(take, points - from);
    std::uint64_t start = 0, ms = 0;
    std::uint64_t fromMs = 0;
    // Entry 0 is the press; entry k after it point k - 1's step from the point before.
    std::size_t entry = 0;
    const auto point = [&](std::size_t p) {
        // Point p's time is known: ms.
        if (p < from || p >= end) return;
        const std::uint64_t since = std::min<std::uint64_t>(ms, 0xFFFFFFFFu);
        if (p == from) {
            fromMs = since;
            times.Start(start + since);
        } else {
            times.Add(std::uint32_t(since - fromMs));
        }
    };
    for (const std::span<const std::uint8_t> chunk : chunks) {
        for (std::size_t at = 0; at < chunk.size() && entry <= end;) {
            std::uint64_t value = 0;
            if (!DecodeTimeEntry(chunk, at, value)) break;
            if (entry == 0) {
                start = value;
            } else {
                // Point 0 is the press itself.
                ms = entry == 1 ? 0 : ms + value;
                point(entry - 1);
            }
            ++entry;
        }
    }
    if (entry == 0) return times;
    // A stroke whose last entries are missing (memory ran out between a point and its time):
    // those points take the last time known.
    if (entry == 1) {
        ms = 0;
        point(0);
        entry = 2;
    }
    for (std::size_t p = entry - 1; p < end; ++p)
        point(p);
    return times;
}

TPointTimes TimesOf(const TTimeSteps& steps, std::size_t points, std::size_t from,
                    std::size_t take) {
    std::vector<std::span<const std::uint8_t>> chunks;
    steps.ForEachChunk([&](std::span<const std::uint8_t> c) { chunks.push_back(c); });
    return TimesOfChunks(chunks, points, from, take);
}

TTimeSteps StepsOf(const TPointTimes& times) {
    TTimeSteps steps;
    if (times.empty()) return steps;
    steps.Add(times.StartMs());
    // The first point's step from the press is always 0.
    steps.Add(0);
    const std::vector<std::uint8_t>& bytes = times.Steps();
    for (std::size_t at = 0; at < bytes.size();) {
        std::uint64_t step = 0;
        if (!DecodeTimeEntry(bytes, at, step)) break;
        steps.Add(step);
    }
    steps.Trim();
    return steps;
}

} // namespace skrivel
