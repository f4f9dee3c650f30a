// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/NaiveQueueFill.h"

#include <QPoint>

#include <queue>

namespace skrivel {

// Recolours the 4-connected area that shares the start pixel's colour, breadth first, and counts
// the pixels changed. Neighbours still holding that colour are painted, counted and queued until
// the queue is empty. Pixels are accessed as QRgb, so the image must have 32 bits per pixel.
std::int64_t NaiveQueueFill(QImage& image, int x, int y, QRgb fill) {
    if (!image.valid(x, y)) return 0;
    const int w = image.width(), h = image.height();
    QRgb* bits = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    const auto at = [&](int px, int py) -> QRgb& { return bits[py * stride + px]; };
    const QRgb target = at(x, y);
    // With equal colours a painted pixel would still match the target and be queued again without
    // end.
    if (target == fill) return 0;
    // Coloured when queued, so no pixel enters the queue twice.
    std::queue<QPoint> queue;
    at(x, y) = fill;
    queue.emplace(x, y);
    std::int64_t filled = 1;
    while (!queue.empty()) {
        const QPoint p = queue.front();
        queue.pop();
        const QPoint next[4] = {
            {p.x() - 1, p.y()}, {p.x() + 1, p.y()}, {p.x(), p.y() - 1}, {p.x(), p.y() + 1}};
        for (const QPoint& n : next) {
            // The bounds come first, since at() does not check them.
            if (n.x() < 0 || n.y() < 0 || n.x() >= w || n.y() >= h) continue;
            QRgb& pixel = at(n.x(), n.y());
            if (pixel != target) continue;
            pixel = fill;
            queue.push(n);
            ++filled;
        }
    }
    return filled;
}

} // namespace skrivel
