// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster/TCanvas.h"
#include "raster/TLineRasteriser.h"
#include "raster/TLineRule.h"
#include "testkit/core/Pixels.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace skrivel {
namespace {

constexpr QRgb kInk = 0xFF000000u;

TPixelRows Rows(QImage& image) {
    return {reinterpret_cast<QRgb*>(image.bits()), image.bytesPerLine() / 4, image.width(),
            image.height()};
}

// The rule applied pixel by pixel: slow, and the definition.
QImage Reference(int w, int h, QPoint a, QPoint b, int width) {
    QImage image = Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (PixelInLine(x, y, a, b, width)) image.setPixel(x, y, kInk);
    return image;
}

QImage Rasterised(int w, int h, QPoint a, QPoint b, int width, int bands = 1) {
    QImage image = Blank(w, h);
    const TPixelRows rows = Rows(image);
    const TLinePen pen(width, kInk);
    for (int i = 0; i < bands; ++i)
        pen.Draw(rows, h * i / bands, h * (i + 1) / bands, {a, b});
    return image;
}

std::string Describe(QPoint a, QPoint b, int width) {
    // Appended piece by piece: "literal" + a temporary string draws a false -Wrestrict warning
    // from GCC 12 once inlined.
    std::string text = "(";
    text.append(std::to_string(a.x())).append(",").append(std::to_string(a.y())).append(")-(");
    text.append(std::to_string(b.x())).append(",").append(std::to_string(b.y())).append(")");
    return text.append(" width ").append(std::to_string(width));
}

// End points mostly around a 61 x 47 canvas, some far outside, some anywhere in the int range.
QPoint RandomEnd(std::mt19937& gen) {
    const auto pick = [&gen](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(gen);
    };
    switch (pick(0, 9)) {
    case 0:
        return {pick(INT_MIN, INT_MAX), pick(INT_MIN, INT_MAX)};
    case 1:
        return {pick(-100'000, 100'000), pick(-30, 80)};
    default:
        return {pick(-15, 75), pick(-15, 60)};
    }
}

TEST(LineRasteriser, DrawsExactlyThePixelsOfTheRule) {
    std::mt19937 gen(20261222);
    // The last two: either side of the widest pen whose slab is stepped in whole numbers.
    const int widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 33, 65536, 65537};
    for (int i = 0; i < 3000; ++i) {
        const QPoint a = RandomEnd(gen);
        // Some zero-length lines, some short ones as mouse moves make.
        QPoint b = RandomEnd(gen);
        if (i % 10 == 0) b = a;
        if (i % 10 == 1) b = a + QPoint(int(gen() % 9) - 4, int(gen() % 9) - 4);
        const int width = widths[i % std::size(widths)];
        SCOPED_TRACE(Describe(a, b, width));
        const QImage expected = Reference(61, 47, a, b, width);
        ASSERT_EQ(DifferingPixels(Rasterised(61, 47, a, b, width), expected), 0);
        ASSERT_EQ(DifferingPixels(Rasterised(61, 47, b, a, width), expected), 0) << "reversed";
        ASSERT_EQ(DifferingPixels(Rasterised(61, 47, a, b, width, 5), expected), 0) << "in bands";
    }
}

TEST(LineRasteriser, SettlesOutlineTiesByTheRule) {
    // Diagonal and level lines whose outline passes exactly through pixel centres.
    const struct {
        QPoint a, b;
        int width;
    } table[] = {{{5, 5}, {25, 25}, 3},  {{5, 25}, {25, 5}, 5}, {{3, 10}, {40, 10}, 3},
                 {{10, 3}, {10, 40}, 5}, {{4, 4}, {36, 12}, 7}, {{0, 0}, {30, 40}, 10},
                 {{2, 30}, {42, 0}, 10}, {{7, 7}, {7, 7}, 9}};
    for (const auto& t : table) {
        SCOPED_TRACE(Describe(t.a, t.b, t.width));
        EXPECT_EQ(DifferingPixels(Rasterised(48, 48, t.a, t.b, t.width),
                                  Reference(48, 48, t.a, t.b, t.width)),
                  0);
    }
}

// Rows (or columns) of a level (or upright) line, and how many pixels each holds.
TEST(LineRule, LevelAndUprightLinesAreExactlyTheirWidthThick) {
    for (int width = 1; width <= 10; ++width) {
        SCOPED_TRACE(width);
        const QImage level = Rasterised(60, 40, {10, 20}, {50, 20}, width);
        const QRect box = BoundsOf(level, clBlack);
        EXPECT_EQ(box.height(), width);
        // Away from the caps every column is width pixels.
        for (int x = 20; x <= 40; ++x) {
            int n = 0;
            for (int y = 0; y < 40; ++y)
                n += level.pixel(x, y) == kInk;
            EXPECT_EQ(n, width) << "column " << x;
        }
        const QImage upright = Rasterised(40, 60, {20, 10}, {20, 50}, width);
        EXPECT_EQ(BoundsOf(upright, clBlack).width(), width);
    }
}

TEST(LineRule, WidthOneIsAConnectedLineOnePixelAcross) {
    std::mt19937 gen(7);
    for (int i = 0; i < 400; ++i) {
        const QPoint a(int(gen() % 50), int(gen() % 50)), b(int(gen() % 50), int(gen() % 50));
        SCOPED_TRACE(Describe(a, b, 1));
        const QImage image = Rasterised(50, 50, a, b, 1);
        const bool alongX = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
        // One pixel in every column (or row) between the ends, and none elsewhere.
        for (int k = 0; k < 50; ++k) {
            int n = 0;
            for (int j = 0; j < 50; ++j)
                n += (alongX ? image.pixel(k, j) : image.pixel(j, k)) == kInk;
            const int lo = alongX ? std::min(a.x(), b.x()) : std::min(a.y(), b.y());
            const int hi = alongX ? std::max(a.x(), b.x()) : std::max(a.y(), b.y());
            EXPECT_EQ(n, lo <= k && k <= hi ? 1 : 0) << k;
        }
        EXPECT_EQ(image.pixel(a), kInk);
        EXPECT_EQ(image.pixel(b), kInk);
        // Connected: each pixel of the line but the ends has two neighbours on it.
        int ends = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) {
                if (image.pixel(x, y) != kInk) continue;
                int neighbours = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && image.valid(x + dx, y + dy))
                            neighbours += image.pixel(x + dx, y + dy) == kInk;
                EXPECT_GE(neighbours, a == b ? 0 : 1);
                ends += neighbours == 1;
            }
        if (a != b) {
            EXPECT_LE(ends, 2);
        }
    }
}

// QPainter's aliased pen with round caps draws the same lines up to the outline.
TEST(LineRule, AgreesWithAnAliasedRoundCapPenUpToTheOutline) {
    std::mt19937 gen(11);
    for (int i = 0; i < 600; ++i) {
        const int width = 1 + i % 10;
        const QPoint a(int(gen() % 60), int(gen() % 60));
        QPoint b(int(gen() % 60), int(gen() % 60));
        if (a == b) b += QPoint(3, 1);
        SCOPED_TRACE(Describe(a, b, width));
        QImage painted = Blank(64, 64);
        {
            QPainter painter(&painted);
            painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(a, b);
        }
        const QImage ours = Rasterised(64, 64, a, b, width);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                if ((ours.pixel(x, y) == kInk) == (painted.pixel(x, y) == kInk)) continue;
                bool besideShared = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (ours.valid(x + dx, y + dy) && ours.pixel(x + dx, y + dy) == kInk &&
                            painted.pixel(x + dx, y + dy) == kInk)
                            besideShared = true;
                EXPECT_TRUE(besideShared) << "pixel " << x << "," << y << " differs away from "
                                          << "the outline";
            }
    }
    // Level and upright lines are as thick as the pen's.
    for (int width = 1; width <= 10; ++width) {
        QImage painted = Blank(64, 64);
        {
            QPainter painter(&painted);
            painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(QPoint(10, 30), QPoint(50, 30));
            painter.drawLine(QPoint(30, 10), QPoint(30, 50));
        }
        const QImage ours = Rasterised(64, 64, {10, 30}, {50, 30}, width);
        int paintedColumn = 0, ourColumn = 0;
        for (int y = 0; y < 64; ++y) {
            paintedColumn += painted.pixel(20, y) == kInk;
            ourColumn += ours.pixel(20, y) == kInk;
        }
        EXPECT_EQ(ourColumn, paintedColumn) << width;
    }
}

TEST(Canvas, EveryIntPenWidthAndEndPointIsSafe) {
    const int ends[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, 20, INT_MAX - 1, INT_MAX};
    const int widths[] = {INT_MIN, -1, 0, 1, 2, 3, 1000, INT_MAX / 2, INT_MAX};
    for (const int width : widths)
        for (const int x0 : ends)
            for (const int y1 : ends) {
                const QPoint a(x0, 17), b(29, y1);
                SCOPED_TRACE(Describe(a, b, width));
                TCanvas canvas(31, 23);
                canvas.SetPenColor(clBlack);
                canvas.SetPenWidth(width);
                canvas.MoveTo(a.x(), a.y());
                canvas.LineTo(b.x(), b.y());
                const QRect dirty = canvas.TakeDirty();
                EXPECT_TRUE(QRect(0, 0, 31, 23).contains(dirty) || dirty.isEmpty());
                // The rasterised pixels are the rule's, and the changed area holds them all.
                QImage expected = Reference(31, 23, a, b, width);
                EXPECT_EQ(DifferingPixels(canvas.Image(), expected), 0);
                EXPECT_TRUE(dirty.contains(BoundsOf(canvas.Image(), clBlack)) ||
                            CountColor(canvas.Image(), clBlack) == 0);
            }
}

} // namespace
} // namespace skrivel
