// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PixelOutline.h"

#include <charconv>

namespace skrivel {

namespace {

// Directions along the pixel edges, each the next one clockwise on the screen (y down).
enum : std::uint8_t { kRight = 0, kDown = 1, kLeft = 2, kUp = 3 };
constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};

void Append(std::string& out, char command, std::int64_t v) {
    char digits[24];
    digits[0] = command;
    const auto end = std::to_chars(digits + 1, digits + sizeof digits, v).ptr;
    out.append(digits, std::size_t(end - digits));
}

} // namespace

std::string PixelOutline(const TPixelMask& mask) {
    const int w = mask.Box.width(), h = mask.Box.height();
    if (w <= 0 || h <= 0) return {};
    const int x0 = mask.Box.left(), y0 = mask.Box.top();
    // The edges leaving each pixel corner, a bit per direction, with the inside on the right.
    const std::size_t stride = std::size_t(w) + 1;
    std::vector<std::uint8_t> out(stride * (std::size_t(h) + 1), 0);
    const auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h &&
               mask.In[std::size_t(y) * std::size_t(w) + std::size_t(x)] != 0;
    };
    const auto corner = [&](int x, int y) -> std::uint8_t& {
        return out[std::size_t(y) * stride + std::size_t(x)];
    };
    std::size_t edges = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!in(x, y)) continue;
            if (!in(x, y - 1)) corner(x, y) |= 1 << kRight, ++edges;
            if (!in(x + 1, y)) corner(x + 1, y) |= 1 << kDown, ++edges;
            if (!in(x, y + 1)) corner(x + 1, y + 1) |= 1 << kLeft, ++edges;
            if (!in(x - 1, y)) corner(x, y + 1) |= 1 << kUp, ++edges;
        }

    std::string path;
    path.reserve(edges);
    for (int sy = 0; sy <= h && edges > 0; ++sy)
        for (int sx = 0; sx <= w && edges > 0; ++sx) {
            while (corner(sx, sy) != 0) {
                int x = sx, y = sy;
                int d = 0;
                while (!(corner(x, y) & (1 << d)))
                    ++d;
                if (!path.empty()) path.push_back(' ');
                Append(path, 'M', x0 + x);
                Append(path, ' ', y0 + y);
                int legFrom = d % 2 == 0 ? x : y;
                for (;;) {
                    corner(x, y) &= std::uint8_t(~(1 << d));
                    --edges;
                    x += kDx[d];
                    y += kDy[d];
                    if (x == sx && y == sy) break;
                    // Where two boundaries touch at a corner, turning right first keeps each
                    // piece of the region apart from the other.
                    const std::uint8_t here = corner(x, y);
                    int next = -1;
                    for (int turn : {1, 0, 3})
                        if (here & (1 << ((d + turn) % 4))) {
                            next = (d + turn) % 4;
                            break;
                        }
                    if (next < 0) break; // cannot happen: every corner is entered as often as left
                    if (next != d) {
                        if (d % 2 == 0)
                            Append(path, 'h', x - legFrom);
                        else
                            Append(path, 'v', y - legFrom);
                        legFrom = next % 2 == 0 ? x : y;
                        d = next;
                    }
                }
                path.push_back('z');
            }
        }
    return path;
}

} // namespace skrivel
