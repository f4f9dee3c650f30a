// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Numerics.h"

#include <QPoint>
#include <QPointF>

namespace skrivel {

// The pixel under a mouse position, saturated to the int range.
inline QPoint MousePixel(QPointF p) {
    return {FloorToIntRange(p.x()), FloorToIntRange(p.y())};
}

} // namespace skrivel
