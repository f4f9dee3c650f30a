// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/core/Paths.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace skrivel {

std::vector<QPoint> WanderingPath(std::size_t count, const QRect& area, std::uint32_t seed,
                                  int margin) {
    // mt19937 is specified bit for bit, and the conversion to [0, 1) is ours, so the path is the
    // same with every standard library.
    std::mt19937 gen(seed);
    const auto uniform = [&gen] { return gen() / 4294967296.0; };
    const QRect inner = area.adjusted(margin, margin, -margin, -margin);
    double x = inner.left() + uniform() * inner.width();
    double y = inner.top() + uniform() * inner.height();
    double heading = uniform() * 2 * std::numbers::pi;
    std::vector<QPoint> path;
    path.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        path.emplace_back(int(std::lround(x)), int(std::lround(y)));
        // A mouse sampled at a steady hand: 2 to 8 pixels a move, turning gently.
        heading += (uniform() - 0.5) * 0.6;
        const double step = 2.0 + 6.0 * uniform();
        x += std::cos(heading) * step;
        y += std::sin(heading) * step;
        if (x < inner.left() || x > inner.right()) {
            heading = std::numbers::pi - heading;
            x = std::clamp<double>(x, inner.left(), inner.right());
        }
        if (y < inner.top() || y > inner.bottom()) {
            heading = -heading;
            y = std::clamp<double>(y, inner.top(), inner.bottom());
        }
    }
    return path;
}

} // namespace skrivel
