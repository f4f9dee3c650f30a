// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TSegments.h"

#include <memory>
#include <vector>

namespace skrivel {

// Strokes put aside outside memory; they go when this does.
class TStoredStrokes {
public:
    virtual ~TStoredStrokes() = default;
    // The strokes as they were put, point for point. Throws Exception, saying why in words, when
    // they cannot be had back.
    virtual std::vector<TSegments> Read() const = 0;
};

// Where the history keeps a cleared drawing that would otherwise hold its memory until an Undo
// that may never come. The window side provides it (a file); the drawing works without one.
class TStrokeStore {
public:
    virtual ~TStrokeStore() = default;
    // A copy of the strokes put aside, or null when that cannot be done for any reason; never
    // throws, as the caller then keeps the strokes in memory. The strokes are only read.
    virtual std::unique_ptr<TStoredStrokes> Put(const std::vector<TSegments>& strokes) noexcept = 0;
};

} // namespace skrivel
