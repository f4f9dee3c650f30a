// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The surface fill on a 3840 x 2160 canvas against the general-purpose fill of a computer
// vision library, on the same pixels in the same run: a blank canvas, drawings, noise, a maze
// and a spiral. Both must colour the same pixels before anything is timed.

#include "bench/BenchMain.h"
#include "bench/BenchSupport.h"
#include "bench/NaiveQueueFill.h"
#include "bench/PairedTiming.h"
#include "bench/Summary.h"
#include "raster/TCanvas.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Pixels.h"

#include <QGuiApplication>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <random>

namespace skrivel {
namespace {

constexpr int kWidth = 3840, kHeight = 2160;
constexpr int kPairs = 31;
constexpr QRgb kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

struct TScene {
    QImage image;
    QPoint seed;
};

// The seed inside the largest white area, as a user filling the background would.
QPoint LargestWhiteArea(const QImage& image) {
    QImage scratch = image.copy();
    QPoint best;
    std::int64_t bestSize = -1;
    for (int y = 0; y < scratch.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x) {
            if (row[x] != kWhite) continue;
            const std::int64_t size = NaiveQueueFill(scratch, x, y, kBlack);
            if (size > bestSize) {
                bestSize = size;
                best = QPoint(x, y);
            }
        }
    }
    return best;
}

TScene Blank() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kWhite);
    return {image, QPoint(kWidth / 2, kHeight / 2)};
}

// Wandering strokes, each with its ten-fold rosette about the centre, drawn by the canvas as
// the program draws them.
TScene Drawing(int strokes, std::size_t points, int penWidth) {
    TCanvas canvas(kWidth, kHeight);
    canvas.SetPenWidth(penWidth);
    const TColor colors[] = {clBlack, clBlue, clRed, clGreen};
    const QPointF centre(kWidth / 2.0, kHeight / 2.0);
    for (int s = 0; s < strokes; ++s) {
        canvas.SetPenColor(colors[s % 4]);
        const auto path =
            WanderingPath(points, QRect(0, 0, kWidth, kHeight), 20240601 + std::uint32_t(s));
        for (int copy = 0; copy < 10; ++copy) {
            const double a = copy * std::numbers::pi / 5;
            const auto at = [&](QPoint p) {
                const QPointF d = QPointF(p) - centre;
                return QPoint(
                    int(std::lround(centre.x() + d.x() * std::cos(a) - d.y() * std::sin(a))),
                    int(std::lround(centre.y() + d.x() * std::sin(a) + d.y() * std::cos(a))));
            };
            const QPoint first = at(path[0]);
            canvas.MoveTo(first.x(), first.y());
            for (std::size_t i = 1; i < path.size(); ++i) {
                const QPoint p = at(path[i]);
                canvas.LineTo(p.x(), p.y());
            }
        }
    }
    QImage image = canvas.Image().copy();
    return {image, LargestWhiteArea(image)};
}

// 25 % black pixels: very short runs, the hard case for a span fill.
TScene Noise() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::mt19937 gen(20240601);
    for (int y = 0; y < kHeight; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = gen() % 4 == 0 ? kBlack : kWhite;
    }
    image.setPixel(kWidth / 2, kHeight / 2, kWhite);
    return {image, QPoint(kWidth / 2, kHeight / 2)};
}

// A perfect maze of one-pixel corridors and walls: every corridor row is a run of one pixel
// between turns.
TScene Maze() {
    const int cellsX = (kWidth - 1) / 2, cellsY = (kHeight - 1) / 2;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kBlack);
    std::mt19937 gen(20240601);
    std::vector<bool> seen(std::size_t(cellsX) * std::size_t(cellsY));
    std::vector<QPoint> path{QPoint(0, 0)};
    seen[0] = true;
    image.setPixel(1, 1, kWhite);
    while (!path.empty()) {
        const QPoint c = path.back();
        QPoint next[4];
        int count = 0;
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint n = c + d;
            if (n.x() >= 0 && n.y() >= 0 && n.x() < cellsX && n.y() < cellsY &&
                !seen[std::size_t(n.y()) * std::size_t(cellsX) + std::size_t(n.x())])
                next[count++] = n;
        }
        if (count == 0) {
            path.pop_back();
            continue;
        }
        const QPoint n = next[gen() % unsigned(count)];
        seen[std::size_t(n.y()) * std::size_t(cellsX) + std::size_t(n.x())] = true;
        image.setPixel(c.x() + n.x() + 1, c.y() + n.y() + 1, kWhite);
        image.setPixel(2 * n.x() + 1, 2 * n.y() + 1, kWhite);
        path.push_back(n);
    }
    return {image, QPoint(1, 1)};
}

// One corridor a pixel wide winding from the edge to the centre between one-pixel walls.
TScene Spiral() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kWhite);
    int left = 0, top = 0, right = kWidth - 1, bottom = kHeight - 1;
    while (left <= right && top <= bottom) {
        for (int x = left; x <= right; ++x) {
            image.setPixel(x, top, kBlack);
            image.setPixel(x, bottom, kBlack);
        }
        for (int y = top; y <= bottom; ++y)
            image.setPixel(right, y, kBlack);
        for (int y = top + 2; y <= bottom; ++y)
            image.setPixel(left, y, kBlack);
        left += 2;
        top += 2;
        right -= 2;
        bottom -= 2;
        if (left <= right && top <= bottom) image.setPixel(left - 1, top, kBlack);
    }
    return {image, QPoint(1, 1)};
}

bool SameBits(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), std::size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

// The canvas, as the program has it, set to the scene's pixels.
void Load(TCanvas& canvas, const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] != kWhite) SetPixelAt(canvas, x, y, RgbToColor(row[x]));
    }
    canvas.TakeDirty();
}

// Pixels each case fills, and the cases whose fills did not agree.
std::map<std::string, std::int64_t> filledPixels;
std::map<std::string, std::string> failures;

void Fail(benchmark::State& state, const std::string& name, const std::string& why) {
    failures[name] = why;
    state.SkipWithError(why.c_str());
}

// Alternately white to red and red to white, so every pair does the same work on both sides
// without resetting the images. The canvas fills through TCanvas::FloodFill as the program
// does; the library fills the same pixels as 32-bit integers, 4-connected, exact colour.
void FillCase(benchmark::State& state, const std::string& name, TScene (*make)()) {
    const TScene scene = make();
    const QPoint seed = scene.seed;
    TCanvas canvas(kWidth, kHeight);
    Load(canvas, scene.image);
    QImage theirs = scene.image.copy();
    cv::Mat mat(kHeight, kWidth, CV_32SC1, theirs.bits(), std::size_t(theirs.bytesPerLine()));
    const auto theirFill = [&](TColor color) {
        cv::Rect box;
        cv::floodFill(mat, cv::Point(seed.x(), seed.y()),
                      cv::Scalar(double(std::int32_t(ColorToRgb(color)))), &box, cv::Scalar(0),
                      cv::Scalar(0), 4 | cv::FLOODFILL_FIXED_RANGE);
        return QRect(box.x, box.y, box.width, box.height);
    };

    if (!SameBits(canvas.Image(), theirs))
        return Fail(state, name, "the canvas did not take the scene");
    canvas.SetBrushColor(clRed);
    canvas.FloodFill(seed.x(), seed.y(), clWhite);
    const QRect ourBox = canvas.TakeDirty();
    const QRect theirBox = theirFill(clRed);
    QImage reference = scene.image.copy();
    const std::int64_t filled = NaiveQueueFill(reference, seed.x(), seed.y(), ColorToRgb(clRed));
    if (!SameBits(canvas.Image(), theirs) || !SameBits(theirs, reference))
        return Fail(state, name, "the fills differ");
    if (ourBox != theirBox) return Fail(state, name, "the changed boxes differ");
    reference = QImage();
    filledPixels[name] = filled;

    TColor current = clRed, next = clWhite;
    RunPairs(
        state, name,
        [&] {
            canvas.SetBrushColor(next);
            canvas.FloodFill(seed.x(), seed.y(), current);
            canvas.TakeDirty();
        },
        [&] { theirFill(next); }, [&] { std::swap(current, next); });
    state.counters["pixels"] = double(filled);
    state.counters["Gpx/s"] = double(filled) / PairedResults()[name].MedianOurs() / 1e9;
    state.SetLabel("same pixels as the library");
}

struct TCase {
    const char* name;
    const char* what;
    TScene (*make)();
};

const TCase kCases[] = {
    {"fill_blank", "blank canvas", Blank},
    {"fill_sparse", "sparse drawing (8 x 200 points x 10)", [] { return Drawing(8, 200, 3); }},
    {"fill_dense", "dense drawing (300 x 30 points x 10)", [] { return Drawing(300, 30, 2); }},
    {"fill_noise", "25% black noise", Noise},
    {"fill_maze", "1-pixel maze", Maze},
    {"fill_spiral", "1-pixel spiral", Spiral},
};

void RegisterCases(int argc, char** argv) {
    (void)argc;
    (void)argv;
    for (const TCase& c : kCases) {
        const std::string name = c.name;
        RegisterPaired("Fill/" + name.substr(5), kPairs,
                       [name, make = c.make](benchmark::State& st) { FillCase(st, name, make); });
    }
}

void Summarise() {
    std::printf("\nSummary: %dx%d, medians of paired runs, ours / library's floodFill\n", kWidth,
                kHeight);
    for (const TCase& c : kCases) {
        if (failures.count(c.name)) {
            std::printf("  %-34s %s\n", c.what, failures[c.name].c_str());
            AddSummaryRow({c.name, 0, 0, 0, "ms", failures[c.name], false});
            continue;
        }
        PrintPairedLine(c.name, c.what);
        const auto it = PairedResults().find(c.name);
        if (it == PairedResults().end()) continue;
        const TPairedTimes& t = it->second;
        AddRatioRow(c.name, t.MedianOurs() * 1e3, t.MedianBaseline() * 1e3, "ms", 0.8);
        if (std::string(c.name) == "fill_blank") {
            const double pixels = double(filledPixels[c.name]);
            const double ours = pixels / t.MedianOurs() / 1e9;
            const double theirs = pixels / t.MedianBaseline() / 1e9;
            std::printf("  %-34s ours %.3f Gpx/s, library %.3f Gpx/s\n", "blank canvas speed", ours,
                        theirs);
            AddFloorRow("fill_blank_gpxs", ours, theirs, "Gpx/s", 1.5);
        }
    }
}

} // namespace
} // namespace skrivel

int main(int argc, char** argv) {
    using namespace skrivel;
    return BenchMain(argc, argv, {RegisterCases, nullptr, Summarise});
}
