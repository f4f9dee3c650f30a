// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"

#include <cstdint>

namespace skrivel {

// When each piece of a drawing was made, for a replay of its making. A drawing that keeps no
// times (an older file) answers as if every point had been drawn at an even pace, one point a
// tick, strokes and fills one after another.

// Whether the drawing keeps real times; false means the answers below are the even pace.
bool HasDrawingTimes(const TDrawingDocument& doc);

// Milliseconds from the start of the drawing to the left press of stroke `stroke`.
std::uint64_t StrokeStartMs(const TDrawingDocument& doc, std::int32_t stroke);

// Milliseconds from that press to the moment point `point` of the stroke was drawn; 0 for the
// first point, never decreasing along the stroke.
std::uint32_t PointMs(const TDrawingDocument& doc, std::int32_t stroke, std::int32_t point);

// Milliseconds from the start of the drawing to fill `fill`.
std::uint64_t FillMs(const TDrawingDocument& doc, std::int32_t fill);

} // namespace skrivel
