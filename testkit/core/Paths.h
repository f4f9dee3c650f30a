// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skrivel {

// A hand-drawn-looking path: small steps whose heading drifts, turned back at the edges of
// `area` (shrunk by `margin`). The same seed always gives the same path.
std::vector<QPoint> WanderingPath(std::size_t count, const QRect& area, std::uint32_t seed,
                                  int margin = 20);

} // namespace skrivel
