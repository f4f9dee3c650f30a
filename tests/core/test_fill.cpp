// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster/TCanvas.h"
#include "raster/TFloodFill.h"
#include "testkit/core/Pixels.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace skrivel {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;

// The textbook fill, one pixel at a time through a queue; returns the box of the pixels it
// changed.
QRect ReferenceFill(QImage& image, int x, int y, QRgb target, QRgb fill) {
    if (!image.valid(x, y) || target == fill || image.pixel(x, y) != target) return QRect();
    QRect box;
    std::deque<QPoint> queue{QPoint(x, y)};
    image.setPixel(x, y, fill);
    while (!queue.empty()) {
        const QPoint p = queue.front();
        queue.pop_front();
        box |= QRect(p, QSize(1, 1));
        for (const QPoint n :
             {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
            if (!image.valid(n) || image.pixel(n) != target) continue;
            image.setPixel(n, fill);
            queue.push_back(n);
        }
    }
    return box;
}

// Pixels of `ink` sown over white with the given density.
QImage Noise(int w, int h, double density, QRgb ink, std::uint32_t seed) {
    QImage image = Blank(w, h);
    std::mt19937 gen(seed);
    std::bernoulli_distribution dot(density);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (dot(gen)) image.setPixel(x, y, ink);
    return image;
}

// A perfect maze of one-pixel corridors between one-pixel black walls.
QImage Maze(int cellsX, int cellsY, std::uint32_t seed) {
    QImage image = Blank(2 * cellsX + 1, 2 * cellsY + 1, kBlack);
    std::mt19937 gen(seed);
    std::vector<bool> seen(std::size_t(cellsX * cellsY));
    std::vector<QPoint> path{QPoint(0, 0)};
    seen[0] = true;
    image.setPixel(1, 1, kWhite);
    while (!path.empty()) {
        const QPoint c = path.back();
        std::vector<QPoint> next;
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint n = c + d;
            if (n.x() >= 0 && n.y() >= 0 && n.x() < cellsX && n.y() < cellsY &&
                !seen[std::size_t(n.y() * cellsX + n.x())])
                next.push_back(n);
        }
        if (next.empty()) {
            path.pop_back();
            continue;
        }
        const QPoint n = next[gen() % next.size()];
        seen[std::size_t(n.y() * cellsX + n.x())] = true;
        image.setPixel(c.x() + n.x() + 1, c.y() + n.y() + 1, kWhite);
        image.setPixel(2 * n.x() + 1, 2 * n.y() + 1, kWhite);
        path.push_back(n);
    }
    return image;
}

// A square spiral wall of one pixel with a one-pixel corridor winding to the centre.
QImage Spiral(int size) {
    QImage image = Blank(size, size);
    int left = 0, top = 0, right = size - 1, bottom = size - 1;
    int x = 0, y = 0;
    // Walls at every other ring, each ring left open where the next one starts.
    while (left <= right && top <= bottom) {
        for (x = left; x <= right; ++x)
            image.setPixel(x, top, kBlack);
        for (y = top; y <= bottom; ++y)
            image.setPixel(right, y, kBlack);
        for (x = right; x >= left; --x)
            image.setPixel(x, bottom, kBlack);
        for (y = bottom; y >= top + 2; --y)
            image.setPixel(left, y, kBlack);
        left += 2;
        top += 2;
        right -= 2;
        bottom -= 2;
        if (left <= right) image.setPixel(left - 1, top, kBlack);
    }
    return image;
}

// Strokes of several colours and widths, as the program draws them.
QImage Drawing(int w, int h, std::uint32_t seed) {
    TCanvas canvas(w, h);
    std::mt19937 gen(seed);
    const TColor colors[] = {clBlack, clRed, clBlue, clLime};
    for (int stroke = 0; stroke < 12; ++stroke) {
        canvas.SetPenColor(colors[gen() % 4]);
        canvas.SetPenWidth(int(1 + gen() % 6));
        canvas.MoveTo(int(gen() % w), int(gen() % h));
        for (int i = 0; i < 8; ++i)
            canvas.LineTo(int(gen() % (w + 40)) - 20, int(gen() % (h + 40)) - 20);
    }
    return canvas.Image().copy();
}

std::string PathName(TFillPath path) {
    switch (path) {
    case TFillPath::Portable:
        return "Portable";
    case TFillPath::Sse2:
        return "Sse2";
    case TFillPath::Avx2:
        return "Avx2";
    }
    return "Unknown";
}

class FloodFill : public testing::TestWithParam<TFillPath> {
protected:
    void SetUp() override {
        if (!FillPathAvailable(GetParam())) GTEST_SKIP() << "not on this processor";
    }

    // Fills a copy with the path under test and another with the reference; both must change
    // the same pixels and report the same box.
    void ExpectLikeReference(const QImage& image, QPoint seed, QRgb fill) {
        const QRgb target = image.valid(seed) ? image.pixel(seed) : kWhite;
        QImage ours = image.copy(), reference = image.copy();
        const QRect box = FloodFillSurface(GetParam(), ours, seed.x(), seed.y(), target, fill);
        const QRect expected = ReferenceFill(reference, seed.x(), seed.y(), target, fill);
        EXPECT_EQ(FirstDifference(ours, reference), "")
            << image.width() << " x " << image.height() << " from (" << seed.x() << ", " << seed.y()
            << ")";
        EXPECT_EQ(box, expected);
    }

    // The corners, the middles of the edges and a few random points.
    void ExpectLikeReferenceFromManySeeds(const QImage& image, QRgb fill, std::uint32_t seed) {
        const int w = image.width(), h = image.height();
        std::vector<QPoint> seeds{{0, 0},     {w - 1, 0},     {0, h - 1}, {w - 1, h - 1},
                                  {w / 2, 0}, {w / 2, h - 1}, {0, h / 2}, {w - 1, h / 2}};
        std::mt19937 gen(seed);
        for (int i = 0; i < 4; ++i)
            seeds.emplace_back(int(gen() % w), int(gen() % h));
        for (const QPoint s : seeds)
            ExpectLikeReference(image, s, fill);
    }
};

TEST_P(FloodFill, MatchesTheReferenceOnNoise) {
    // Narrow images and every width around the vector sizes, each at several densities.
    const QSize sizes[] = {{1, 1},   {1, 70},  {70, 1},  {2, 33},  {3, 17},   {5, 9},   {7, 31},
                           {9, 40},  {15, 15}, {16, 16}, {17, 23}, {31, 12},  {33, 33}, {40, 25},
                           {64, 48}, {97, 61}, {200, 3}, {3, 200}, {250, 180}};
    std::uint32_t seed = 1;
    for (const QSize size : sizes)
        for (const double density : {0.0, 0.05, 0.25, 0.4, 0.6, 0.9}) {
            SCOPED_TRACE(testing::Message() << "density " << density);
            const QImage image = Noise(size.width(), size.height(), density, kBlack, ++seed);
            ExpectLikeReferenceFromManySeeds(image, kRed, seed);
        }
}

TEST_P(FloodFill, ComparesTheWholePixel) {
    // Walls that differ from the target only in the alpha byte or the lowest bit are walls; a
    // fill colour already on the image does not stop the fill.
    for (const QRgb wall : {kWhite ^ 0xFF000000u, kWhite ^ 1u, kRed}) {
        SCOPED_TRACE(wall);
        const QImage image = Noise(45, 38, 0.3, wall, wall);
        ExpectLikeReferenceFromManySeeds(image, kRed, 7);
    }
}

TEST_P(FloodFill, MatchesTheReferenceOnMazesSpiralsAndDrawings) {
    const QImage images[] = {Maze(1, 40, 3),    Maze(40, 1, 4),      Maze(30, 20, 5),
                             Maze(400, 300, 6), Spiral(9),           Spiral(64),
                             Spiral(301),       Drawing(120, 90, 8), Drawing(333, 250, 9),
                             Blank(1, 5000),    Blank(5000, 1),      Blank(517, 389)};
    std::uint32_t seed = 100;
    for (const QImage& image : images) {
        ExpectLikeReferenceFromManySeeds(image, kRed, ++seed);
        ExpectLikeReferenceFromManySeeds(image, kWhite, ++seed);
    }
}

TEST_P(FloodFill, ChangesNothingWhenThereIsNothingToFill) {
    const QImage image = Noise(20, 10, 0.3, kBlack, 11);
    struct Case {
        QPoint seed;
        QRgb target, fill;
    };
    const Case cases[] = {
        {{-1, 0}, kWhite, kRed},
        {{0, -1}, kWhite, kRed},
        {{20, 0}, kWhite, kRed},
        {{0, 10}, kWhite, kRed},
        {{INT_MIN, INT_MIN}, kWhite, kRed},
        {{INT_MAX, INT_MAX}, kWhite, kRed},
        {{INT_MAX, 0}, kWhite, kRed},
        {{0, INT_MIN}, kWhite, kRed},
    };
    for (const Case& c : cases) {
        QImage copy = image.copy();
        EXPECT_TRUE(
            FloodFillSurface(GetParam(), copy, c.seed.x(), c.seed.y(), c.target, c.fill).isEmpty());
        EXPECT_EQ(FirstDifference(copy, image), "");
    }
    // The pixel at the seed is not the target; target and fill are the same.
    QImage copy = image.copy();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            EXPECT_TRUE(FloodFillSurface(GetParam(), copy, x, y, p ^ 0x10, kRed).isEmpty());
            EXPECT_TRUE(FloodFillSurface(GetParam(), copy, x, y, p, p).isEmpty());
        }
    EXPECT_EQ(FirstDifference(copy, image), "");

    QImage empty;
    EXPECT_TRUE(FloodFillSurface(GetParam(), empty, 0, 0, kWhite, kRed).isEmpty());
    QImage none(0, 0, QImage::Format_RGB32);
    EXPECT_TRUE(FloodFillSurface(GetParam(), none, 0, 0, kWhite, kRed).isEmpty());
    QImage gray(8, 8, QImage::Format_Grayscale8);
    gray.fill(0);
    EXPECT_TRUE(FloodFillSurface(GetParam(), gray, 1, 1, 0, 1).isEmpty());
}

} // namespace

// Found by the test framework next to the type.
void PrintTo(TFillPath path, std::ostream* os) {
    *os << PathName(path);
}

namespace {

INSTANTIATE_TEST_SUITE_P(Paths, FloodFill,
                         testing::Values(TFillPath::Portable, TFillPath::Sse2, TFillPath::Avx2),
                         [](const auto& info) { return PathName(info.param); });

TEST(CanvasFill, FillsWithTheBrushAndMarksExactlyTheFilledBoxDirty) {
    TCanvas canvas(60, 40);
    canvas.SetPenColor(clBlack);
    canvas.SetPenWidth(1);
    for (int x = 10; x <= 30; ++x) {
        SetPixelAt(canvas, x, 5, clBlack);
        SetPixelAt(canvas, x, 25, clBlack);
    }
    for (int y = 5; y <= 25; ++y) {
        SetPixelAt(canvas, 10, y, clBlack);
        SetPixelAt(canvas, 30, y, clBlack);
    }
    canvas.TakeDirty();
    canvas.SetBrushColor(clBlue);
    canvas.FloodFill(20, 15, clWhite);
    EXPECT_EQ(canvas.TakeDirty(), QRect(QPoint(11, 6), QPoint(29, 24)));
    EXPECT_EQ(canvas.Pixel(11, 6), clBlue);
    EXPECT_EQ(canvas.Pixel(9, 6), clWhite);

    // Nothing to fill: nothing is dirty.
    canvas.FloodFill(20, 15, clWhite);
    canvas.FloodFill(-5, 15, clWhite);
    EXPECT_TRUE(canvas.TakeDirty().isEmpty());
}

} // namespace
} // namespace skrivel
