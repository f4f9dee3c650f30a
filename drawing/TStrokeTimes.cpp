// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TStrokeTimes.h"

namespace skrivel {

namespace {

// The even pace: one tick a point, each stroke begun the tick after the last one ended, each
// fill a tick after the strokes before it.
std::uint64_t EvenStart(const TDrawingDocument& doc, std::int32_t stroke) {
    std::uint64_t ticks = 0;
    for (std::int32_t i = 0; i < stroke; ++i)
        ticks += doc.Strokes[std::size_t(i)].Points.size();
    return ticks;
}

} // namespace

bool HasDrawingTimes(const TDrawingDocument&) {
    return false;
}

std::uint64_t StrokeStartMs(const TDrawingDocument& doc, std::int32_t stroke) {
    return EvenStart(doc, stroke);
}

std::uint32_t PointMs(const TDrawingDocument&, std::int32_t, std::int32_t point) {
    return std::uint32_t(point);
}

std::uint64_t FillMs(const TDrawingDocument& doc, std::int32_t fill) {
    const TFillRecord& record = doc.Fills[std::size_t(fill)];
    return EvenStart(doc, std::int32_t(record.StrokesBefore));
}

} // namespace skrivel
