// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Numerics.h"

#include <cstdint>

namespace skrivel {

// The mirror fan derived from the kaleidoscope settings at a left press. Mirror j is the line
// through the centre at angle j * MirrorStep + FirstMirrorAngle; no mirrors when MirrorCount is 0.
struct TMirrorFan {
    double FirstMirrorAngle = 0.0;
    double MirrorStep = 0.0;
    std::int32_t MirrorCount = 0;

    // Angle of mirror j, unreduced.
    long double MirrorAngle(std::int32_t j) const {
        return j * LongDouble(MirrorStep) + FirstMirrorAngle;
    }
    bool operator==(const TMirrorFan&) const = default;
};

} // namespace skrivel
