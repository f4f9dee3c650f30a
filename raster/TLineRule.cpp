// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster/TLineRule.h"

#include <algorithm>
#include <utility>

namespace skrivel {

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

i128 Abs(i128 v) {
    return v < 0 ? -v : v;
}

int Sign(i128 v) {
    return (v > 0) - (v < 0);
}

// floor(n / d) and ceil(n / d) for d > 0.
i128 FloorDiv(i128 n, i128 d) {
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}
i128 CeilDiv(i128 n, i128 d) {
    return -FloorDiv(-n, d);
}

// The 256-bit product of two 128-bit values, as (high, low).
std::pair<u128, u128> Multiply(u128 a, u128 b) {
    const u128 mask = ~std::uint64_t(0);
    const u128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    const u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const u128 middle = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    const u128 low = (middle << 64) | (p00 & mask);
    const u128 high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
    return {high, low};
}

// The sign of a * b - c * d.
int CompareProducts(u128 a, u128 b, u128 c, u128 d) {
    const auto left = Multiply(a, b), right = Multiply(c, d);
    if (left.first != right.first) return left.first < right.first ? -1 : 1;
    if (left.second != right.second) return left.second < right.second ? -1 : 1;
    return 0;
}

} // namespace

bool PixelInLine(std::int64_t px, std::int64_t py, QPoint a, QPoint b, int width) {
    if (width <= 1) {
        const TPixelRun run = ThinLineRun(py, a, b);
        return run.First <= px && px <= run.Last;
    }
    // Doubled coordinates make the pixel centres and the end points whole.
    const i128 Px = 2 * i128(px) + 1, Py = 2 * i128(py) + 1;
    const i128 Ax = 2 * i128(a.x()), Ay = 2 * i128(a.y());
    const i128 Bx = 2 * i128(b.x()), By = 2 * i128(b.y());
    const i128 R = width;
    const i128 Dx = Bx - Ax, Dy = By - Ay;
    const i128 L2 = Dx * Dx + Dy * Dy;
    const i128 Ex = Px - Ax, Ey = Py - Ay;
    const i128 t = Ex * Dx + Ey * Dy;

    int cmp;        // the sign of distance squared minus radius squared
    int offX, offY; // the direction from the nearest point of the segment to the centre
    if (L2 == 0 || t <= 0) {
        cmp = Sign(Ex * Ex + Ey * Ey - R * R);
        offX = Sign(Ex);
        offY = Sign(Ey);
    } else if (t >= L2) {
        const i128 Fx = Px - Bx, Fy = Py - By;
        cmp = Sign(Fx * Fx + Fy * Fy - R * R);
        offX = Sign(Fx);
        offY = Sign(Fy);
    } else {
        // Distance squared is cross^2 / L2.
        const i128 cross = Ex * Dy - Ey * Dx;
        const u128 c = u128(Abs(cross));
        cmp = CompareProducts(c, c, u128(R * R), u128(L2));
        offX = Sign(Dy) * Sign(cross);
        offY = -Sign(Dx) * Sign(cross);
    }
    if (cmp != 0) return cmp < 0;
    return offY > 0 || (offY == 0 && offX > 0);
}

TPixelRun ThinLineRun(std::int64_t py, QPoint a, QPoint b) {
    i128 ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    const i128 y = py;
    if (Abs(bx - ax) >= Abs(by - ay)) {
        // Along x: every column from one end to the other has one pixel.
        if (bx < ax) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const i128 dx = bx - ax, dy = by - ay, m = y - ay;
        i128 first, last; // of k, for the column ax + k
        if (dy == 0) {
            if (m != 0) return {};
            first = 0;
            last = dx;
        } else if (dy > 0) {
            // Row y holds column ax + k when y < ay + (k + 1/2) dy / dx <= y + 1.
            first = FloorDiv(2 * m * dx - dy, 2 * dy) + 1;
            last = FloorDiv(2 * (m + 1) * dx - dy, 2 * dy);
        } else {
            // Row y holds column ax + k when y <= ay + k dy / dx < y + 1.
            const i128 q = -dy;
            first = FloorDiv(-(m + 1) * dx, q) + 1;
            last = FloorDiv(-m * dx, q);
        }
        first = std::max<i128>(first, 0);
        last = std::min<i128>(last, dx);
        if (first > last) return {};
        return {std::int64_t(ax + first), std::int64_t(ax + last)};
    }
    // Along y: every row from one end to the other has one pixel.
    if (by < ay) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    if (y < ay || y > by) return {};
    const i128 dx = bx - ax, dy = by - ay, k = y - ay;
    i128 x = ax;
    if (dx > 0)
        x = CeilDiv(2 * ax * dy + (2 * k + 1) * dx, 2 * dy) - 1;
    else if (dx < 0)
        x = FloorDiv(ax * dy + k * dx, dy);
    return {std::int64_t(x), std::int64_t(x)};
}

} // namespace skrivel
