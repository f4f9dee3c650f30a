// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/CanvasRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace skrivel {

bool TakesRowsAsTheyAre(const QImage& target, const QImage& canvas) {
    if (!target.isDetached() || target.devicePixelRatio() != 1.0 ||
        canvas.devicePixelRatio() != 1.0)
        return false;
    if (target.format() == canvas.format()) return true;
    return canvas.format() == QImage::Format_RGB32 &&
           (target.format() == QImage::Format_ARGB32 ||
            target.format() == QImage::Format_ARGB32_Premultiplied);
}

void CopyRowsInto(QImage& target, QPoint offset, const QImage& image, const QRegion& area) {
    const int bytes = image.depth() / 8;
    const qsizetype from = image.bytesPerLine(), to = target.bytesPerLine();
    uchar* bits = target.bits();
    for (const QRect& r : area) {
        const uchar* src = image.constScanLine(r.top()) + qsizetype(r.left()) * bytes;
        uchar* dst =
            bits + qsizetype(r.top() + offset.y()) * to + qsizetype(r.left() + offset.x()) * bytes;
        const std::size_t width = std::size_t(r.width()) * std::size_t(bytes);
        for (int y = 0; y < r.height(); ++y, src += from, dst += to)
            std::memcpy(dst, src, width);
    }
}

QRegion MergedBands(const QRegion& area, qint64 rectangleCost) {
    // A region's rectangles come in bands: rows of the same top and height, left to right.
    struct TBand {
        int top, bottom, left, right; // bottom and right inclusive
        qint64 rectangles, pixels;
    };
    std::vector<TBand> bands;
    for (const QRect& r : area) {
        if (bands.empty() || bands.back().top != r.top()) {
            bands.push_back({r.top(), r.bottom(), r.left(), r.right(), 0, 0});
        }
        TBand& b = bands.back();
        b.left = std::min(b.left, r.left());
        b.right = std::max(b.right, r.right());
        ++b.rectangles;
        b.pixels += qint64(r.width()) * r.height();
    }
    const std::size_t n = bands.size();
    if (n == 0) return area;
    // The cheapest cover of the first i bands: each band as it is, or a run of bands ending at
    // band i - 1 as one rectangle. Runs longer than this gain nothing on a canvas's bands.
    constexpr std::size_t kLongestRun = 64;
    std::vector<qint64> best(n + 1, 0);
    std::vector<std::size_t> runStart(n + 1, 0); // the run ending there, or i itself: as it is
    for (std::size_t i = 1; i <= n; ++i) {
        const TBand& last = bands[i - 1];
        best[i] = best[i - 1] + last.rectangles * rectangleCost + last.pixels;
        runStart[i] = i;
        int left = last.left, right = last.right;
        for (std::size_t j = i; j-- > 0 && i - j <= kLongestRun;) {
            left = std::min(left, bands[j].left);
            right = std::max(right, bands[j].right);
            const qint64 merged = best[j] + rectangleCost +
                                  qint64(right - left + 1) * (last.bottom - bands[j].top + 1);
            if (merged < best[i]) {
                best[i] = merged;
                runStart[i] = j;
            }
        }
    }
    // The runs chosen, back from the end: [first, end) of bands, merged or as they are.
    struct TRun {
        std::size_t first, end;
        bool merged;
    };
    std::vector<TRun> runs;
    for (std::size_t i = n; i > 0;) {
        const bool merged = runStart[i] != i;
        const std::size_t first = merged ? runStart[i] : i - 1;
        runs.push_back({first, i, merged});
        i = first;
    }
    std::reverse(runs.begin(), runs.end());
    std::vector<QRect> rects;
    auto next = area.begin();
    for (const TRun& run : runs) {
        int left = bands[run.first].left, right = bands[run.first].right;
        for (std::size_t k = run.first; k < run.end; ++k) {
            left = std::min(left, bands[k].left);
            right = std::max(right, bands[k].right);
            for (; next != area.end() && next->top() == bands[k].top; ++next)
                if (!run.merged) rects.push_back(*next);
        }
        if (run.merged)
            rects.emplace_back(QPoint(left, bands[run.first].top),
                               QPoint(right, bands[run.end - 1].bottom));
    }
    // Top to bottom, no two overlapping: the banded order a region keeps.
    QRegion result;
    result.setRects(rects.data(), int(rects.size()));
    return result;
}

} // namespace skrivel
