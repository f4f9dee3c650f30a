// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/CanvasRows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace skrivel {

namespace {

// Covers of bands [j, i) as one rectangle, their bounding box, for each j up to longest bands
// back from i: each that costs less than best[i] so far becomes best[i], and chosen(j) is told.
template <typename Band, typename Chosen>
void TryRunsEndingAt(const std::vector<Band>& bands, std::size_t i, std::size_t longest,
                     qint64 rectangleCost, std::vector<qint64>& best, Chosen chosen) {
    const Band& last = bands[i - 1];
    int left = last.left, right = last.right;
    for (std::size_t j = i; j-- > 0 && i - j <= longest;) {
        left = std::min(left, bands[j].left);
        right = std::max(right, bands[j].right);
        const qint64 merged =
            best[j] + rectangleCost + qint64(right - left + 1) * (last.bottom - bands[j].top + 1);
        if (merged < best[i]) {
            best[i] = merged;
            chosen(j);
        }
    }
}

} // namespace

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
        TryRunsEndingAt(bands, i, kLongestRun, rectangleCost, best,
                        [&](std::size_t j) { runStart[i] = j; });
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

namespace {

// A row's marks, a bit a column: its runs, marked columns and first and last marked column.
struct TRowMarks {
    qint64 runs = 0, marked = 0;
    int first = -1, last = -1;
};

// The bits set, inline: the baseline instruction set has no bit count, and the library's
// call costs more than this.
int SetBits(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return int((x * 0x0101010101010101u) >> 56);
}

TRowMarks MarksOf(const std::uint64_t* row, std::ptrdiff_t words) {
    TRowMarks m;
    std::uint64_t carry = 0;
    for (std::ptrdiff_t w = 0; w < words; ++w) {
        const std::uint64_t bits = row[w];
        if (bits) {
            if (m.first < 0) m.first = int(w) * 64 + std::countr_zero(bits);
            m.last = int(w) * 64 + 63 - std::countl_zero(bits);
            m.marked += SetBits(bits);
            // A run starts where a marked column follows an unmarked one.
            m.runs += SetBits(bits & ~((bits << 1) | carry));
        }
        carry = bits >> 63;
    }
    return m;
}

} // namespace

QRegion MergedBands(const TCanvas::TDirtyRows& rows, qint64 rectangleCost) {
    constexpr int kColumn = TCanvas::kDirtyTile;
    // Rows are taken together in blocks of this many, as tiles of the columns' width.
    constexpr int kBlock = 8;
    const std::ptrdiff_t words = rows.WordsPerRow;
    const int columns = (rows.Width + kColumn - 1) / kColumn;
    const auto pixelsOf = [&](const TRowMarks& m) {
        const qint64 cut = m.last == columns - 1 ? qint64(columns) * kColumn - rows.Width : 0;
        return m.marked * kColumn - cut;
    };
    const auto rightOf = [&](int column) {
        return std::min((column + 1) * kColumn, rows.Width) - 1;
    };
    // Bands of rows with the same marks, never across a block's edge; and for each block the
    // union of its rows' marks.
    struct TBand {
        int top, bottom, left, right; // bottom and right inclusive
        qint64 rectangles, rowPixels;
        const std::uint64_t* row;
    };
    struct TBlock {
        std::size_t firstBand, endBand;
        int left, right;
    };
    std::vector<TBand> bands;
    std::vector<TBlock> blocks;
    std::vector<std::uint64_t> unions; // words a block, block after block
    for (int y = rows.Top; y <= rows.Bottom; ++y) {
        const std::uint64_t* row = rows.Bits + std::ptrdiff_t(y) * words;
        const bool sameBlock = !bands.empty() && bands.back().top / kBlock == y / kBlock;
        if (sameBlock && bands.back().bottom + 1 == y &&
            std::equal(row, row + words, bands.back().row)) {
            ++bands.back().bottom;
            continue;
        }
        const TRowMarks m = MarksOf(row, words);
        if (m.first < 0) continue;
        if (!sameBlock) {
            blocks.push_back({bands.size(), bands.size(), m.first * kColumn, 0});
            unions.resize(unions.size() + std::size_t(words), 0);
        }
        std::uint64_t* blockUnion = unions.data() + (blocks.size() - 1) * std::size_t(words);
        for (std::ptrdiff_t w = 0; w < words; ++w)
            blockUnion[w] |= row[w];
        blocks.back().endBand = bands.size() + 1;
        blocks.back().left = std::min(blocks.back().left, m.first * kColumn);
        blocks.back().right = std::max(blocks.back().right, rightOf(m.last));
        bands.push_back({y, y, m.first * kColumn, rightOf(m.last), m.runs, pixelsOf(m), row});
    }
    const std::size_t n = bands.size();
    if (n == 0) return {};
    // The cheapest cover of the first i bands: the last band as it is, a run of bands or of
    // whole blocks ending there as one rectangle, or the union of a run of blocks' marks,
    // whichever is cheapest. Runs of bands reach a few blocks, runs of blocks far enough for
    // any canvas; a union of more blocks than a few seldom pays for working it out.
    enum TWay : std::uint8_t { kAsItIs, kRun, kBlockUnion };
    constexpr std::size_t kLongestRun = 8, kLongestBlockRun = 64, kLongestUnion = 4;
    std::vector<qint64> best(n + 1, 0);
    std::vector<std::size_t> from(n + 1, 0);
    std::vector<TWay> way(n + 1, kAsItIs);
    std::vector<std::size_t> blockOf(n + 1, 0); // the block whose last band is band i - 1
    std::vector<bool> endsBlock(n + 1, false);
    std::vector<std::size_t> unionFrom(n + 1, 0); // the first block of a union chosen
    std::vector<std::uint64_t> joined(static_cast<std::size_t>(words));
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        endsBlock[blocks[k].endBand] = true;
        blockOf[blocks[k].endBand] = k;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        const TBand& last = bands[i - 1];
        best[i] = best[i - 1] + last.rectangles * rectangleCost +
                  last.rowPixels * (last.bottom - last.top + 1);
        from[i] = i - 1;
        way[i] = kAsItIs;
        if (endsBlock[i]) {
            // Runs of whole blocks ending with this one: their bounding box, or the union of
            // their marks as one rectangle a run of columns over all their rows.
            const std::size_t end = blockOf[i];
            const TBlock& b = blocks[end];
            int left = b.left, right = b.right;
            std::fill(joined.begin(), joined.end(), 0);
            for (std::size_t k = end + 1; k-- > 0 && end - k < kLongestBlockRun;) {
                const bool unite = end - k < kLongestUnion;
                left = std::min(left, blocks[k].left);
                right = std::max(right, blocks[k].right);

                const std::size_t j = blocks[k].firstBand;
                const qint64 height = last.bottom - bands[j].top + 1;
                const qint64 box = best[j] + rectangleCost + qint64(right - left + 1) * height;
                if (box < best[i]) {
                    best[i] = box;
                    from[i] = j;
                    way[i] = kRun;
                }
                if (!unite) continue;
                const std::uint64_t* u = unions.data() + k * std::size_t(words);
                for (std::ptrdiff_t w = 0; w < words; ++w)
                    joined[std::size_t(w)] |= u[w];
                const TRowMarks m = MarksOf(joined.data(), words);
                const qint64 columnsCost = best[j] + m.runs * rectangleCost + pixelsOf(m) * height;
                if (columnsCost < best[i]) {
                    best[i] = columnsCost;
                    from[i] = j;
                    way[i] = kBlockUnion;
                    unionFrom[i] = k;
                }
            }
        }
        TryRunsEndingAt(bands, i, kLongestRun, rectangleCost, best, [&](std::size_t j) {
            from[i] = j;
            way[i] = kRun;
        });
    }
    std::vector<QRect> rects;
    // The runs of a row's marks over the rows [top, bottom], right to left, as the rectangles
    // are put in reverse below.
    std::vector<QRect> runs;
    const auto addRuns = [&](const std::uint64_t* row, int top, int bottom) {
        runs.clear();
        int column = 0;
        while (column < columns) {
            // The next marked column, then the next unmarked one after it.
            std::ptrdiff_t word = column / 64;
            std::uint64_t bits = row[word] & (~std::uint64_t(0) << (column % 64));
            while (!bits && ++word < words)
                bits = row[word];
            if (!bits) break;
            const int first = int(word) * 64 + std::countr_zero(bits);
            bits = ~row[word] & (~std::uint64_t(0) << (first % 64));
            while (!bits && ++word < words)
                bits = ~row[word];
            const int end =
                bits ? std::min(int(word) * 64 + std::countr_zero(bits), columns) : columns;
            runs.emplace_back(QPoint(first * kColumn, top), QPoint(rightOf(end - 1), bottom));
            column = end;
        }
        rects.insert(rects.end(), runs.rbegin(), runs.rend());
    };
    for (std::size_t i = n; i > 0; i = from[i]) {
        const std::size_t first = from[i];
        if (way[i] == kRun) {
            int left = bands[first].left, right = bands[first].right;
            for (std::size_t k = first; k < i; ++k) {
                left = std::min(left, bands[k].left);
                right = std::max(right, bands[k].right);
            }
            rects.emplace_back(QPoint(left, bands[first].top), QPoint(right, bands[i - 1].bottom));
        } else if (way[i] == kBlockUnion) {
            std::fill(joined.begin(), joined.end(), 0);
            for (std::size_t k = unionFrom[i]; k <= blockOf[i]; ++k)
                for (std::ptrdiff_t w = 0; w < words; ++w)
                    joined[std::size_t(w)] |= unions[k * std::size_t(words) + std::size_t(w)];
            addRuns(joined.data(), bands[first].top, bands[i - 1].bottom);
        } else {
            addRuns(bands[first].row, bands[first].top, bands[first].bottom);
        }
    }
    // Top to bottom, left to right, no two overlapping: the banded order a region keeps.
    std::reverse(rects.begin(), rects.end());
    QRegion result;
    result.setRects(rects.data(), int(rects.size()));
    return result;
}

} // namespace skrivel
