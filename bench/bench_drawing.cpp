// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// How fast the engine draws, each case beside a baseline run in the same process, alternating,
// with medians of paired repetitions: a live move, the lines' rasterising and geometry, a full
// redraw on one and on all threads, the redraw of 10 M points against its store floor and a resize
// of it, the redraw with fills kept among its strokes, a mirrored fill, the rescale of a resize,
// the memory of a long stroke and the peak memory of opening a drawing. Beside the old rows, the
// peers at their best: each move row against table-driven double geometry stroked as one path
// through a reused Cairo context (<move>_vs_cairo), and the rescale on all threads against a
// plain double multiply on as many threads of the same pool (rescale_vs_plain_threads).
// Before timing, each case checks that both sides agree: the geometry with the long double
// formulas, the rasteriser with its per-pixel rule, the parallel redraw with a sequential one.

#include "base/Memory.h"
#include "base/TWorkerPool.h"
#include "bench/BenchMain.h"
#include "bench/BenchSupport.h"
#include "bench/PairedTiming.h"
#include "bench/Summary.h"
#include "drawing/TBandedRedraw.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TGeometry.h"
#include "drawing/TPatternGroup.h"
#include "drawing/TRescale.h"
#include "output/DrawingFile.h"
#include "output/TRecovery.h"
#include "output/TStrokeFile.h"
#include "raster/TCanvas.h"
#include "raster/TLineRasteriser.h"
#include "raster/TLineRule.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Pixels.h"
#include "testkit/core/Presets.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#ifdef SKRIVEL_HAVE_CAIRO
#include <cairo.h>
#endif

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace skrivel {
namespace {

constexpr QSize kCanvas{1920, 1080};
constexpr std::uint32_t kSeed = 20240601;

// Seconds one call of f takes.
template <typename F> double Time(F&& f) {
    return SecondsOf(std::function<void()>(std::forward<F>(f)));
}

struct TPaired {
    double ours = 0, baseline = 0, ratio = 0;
};

// Medians of both sides and of their ratios over paired repetitions.
TPaired Paired(int reps, const std::function<double()>& ours,
               const std::function<double()>& baseline) {
    const TPairedTimes t = MeasurePairs(reps, ours, baseline);
    return {t.MedianOurs(), t.MedianBaseline(), t.MedianRatio()};
}

std::string Number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

void Row(const std::string& name, double ours, double baseline, double ratio,
         const std::string& unit, const std::string& target, bool met) {
    AddSummaryRow({name, ours, baseline, ratio, unit, target, met});
    std::printf("  %-22s ours %12.4f %-6s baseline %12.4f  ratio %8.4f  target %-18s %s\n",
                name.c_str(), ours, unit.c_str(), baseline, ratio, target.c_str(),
                met ? "met" : "NOT MET");
    std::fflush(stdout);
}

// With --checks_only each case checks its results and times nothing (the thread sanitizer's
// run); a failed check makes the program fail.
bool gChecksOnly = false;
int gFailedChecks = 0;

bool Fail(const char* what) {
    std::fprintf(stderr, "CHECK FAILED: %s\n", what);
    ++gFailedChecks;
    return false;
}

// An engine over its own canvas of kCanvas, with the fan derived as at a press.
struct TBench {
    std::shared_ptr<TCanvas> canvas = std::make_shared<TCanvas>(kCanvas.width(), kCanvas.height());
    TDrawingEngine engine{canvas};

    explicit TBench(const TDrawSettings& settings) {
        engine.SetSettings(settings);
        engine.CanvasResized(kCanvas.width(), kCanvas.height());
        engine.DeriveMirrorFan();
        canvas->TakeDirty();
    }
};

// A pen and the lines drawn with it.
struct TRun {
    int width;
    TColor color;
    std::vector<TLine> lines;
};

void PaintRuns(QImage& image, const std::vector<TRun>& runs) {
    QPainter painter(&image);
    for (const TRun& run : runs) {
        painter.setPen(QPen(ColorToQColor(run.color), std::max(run.width, 1), Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        for (const TLine& l : run.lines)
            painter.drawLine(l.From, l.To);
    }
}

#ifdef SKRIVEL_HAVE_CAIRO
// Cairo as its users draw a move: one context kept over the image, the move's lines one path
// stroked once per pen.
class TCairoPeer {
public:
    explicit TCairoPeer(QImage& image)
        : surface_(cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_RGB24,
                                                       image.width(), image.height(),
                                                       int(image.bytesPerLine()))),
          cr_(cairo_create(surface_)) {
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    }
    ~TCairoPeer() {
        cairo_destroy(cr_);
        cairo_surface_flush(surface_);
        cairo_surface_destroy(surface_);
    }
    TCairoPeer(const TCairoPeer&) = delete;
    TCairoPeer& operator=(const TCairoPeer&) = delete;

    void Draw(const std::vector<TRun>& runs) {
        for (const TRun& run : runs) {
            cairo_set_line_width(cr_, std::max(run.width, 1));
            cairo_set_source_rgb(cr_, GetRValue(run.color) / 255.0, GetGValue(run.color) / 255.0,
                                 GetBValue(run.color) / 255.0);
            for (const TLine& l : run.lines) {
                cairo_move_to(cr_, l.From.x() + 0.5, l.From.y() + 0.5);
                cairo_line_to(cr_, l.To.x() + 0.5, l.To.y() + 0.5);
            }
            cairo_stroke(cr_);
        }
    }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};
#endif

// Our pixels for the runs agree with the per-pixel rule, looked at around every line.
bool RasterMatchesRule(const std::vector<TRun>& runs) {
    for (const TRun& run : runs) {
        for (const TLine& l : run.lines) {
            TCanvas canvas(kCanvas.width(), kCanvas.height());
            canvas.SetPenWidth(run.width);
            canvas.SetPenColor(clBlack);
            canvas.MoveTo(l.From.x(), l.From.y());
            canvas.LineTo(l.To.x(), l.To.y());
            const QRect box = canvas.LineBounds(l, run.width).adjusted(-2, -2, 2, 2) &
                              QRect(QPoint(0, 0), kCanvas);
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if ((canvas.Pixel(x, y) == clBlack) !=
                        PixelInLine(x, y, l.From, l.To, run.width))
                        return false;
        }
    }
    return true;
}

// ---- one move ----

// Fast flicks: 30 to 120 pixels a move in any direction, kept on the canvas.
std::vector<QPoint> FlickPath(std::size_t count) {
    std::mt19937 gen(kSeed + 7);
    const auto uniform = [&gen] { return gen() / 4294967296.0; };
    const QRect inner = QRect(QPoint(0, 0), kCanvas).adjusted(20, 20, -20, -20);
    QPoint p = inner.center();
    std::vector<QPoint> path{p};
    while (path.size() < count) {
        const double heading = uniform() * 2 * std::numbers::pi, step = 30 + 90 * uniform();
        const QPoint next(int(std::lround(p.x() + std::cos(heading) * step)),
                          int(std::lround(p.y() + std::sin(heading) * step)));
        if (!inner.contains(next)) continue;
        path.push_back(p = next);
    }
    return path;
}

// Jumps from corner to corner: every move crosses the canvas, a few pixels of jitter apart.
std::vector<QPoint> JumpPath(std::size_t count) {
    std::mt19937 gen(kSeed + 8);
    const int w = kCanvas.width() - 1, h = kCanvas.height() - 1;
    const QPoint corners[] = {{0, 0}, {w, h}, {w, 0}, {0, h}};
    std::vector<QPoint> path;
    for (std::size_t i = 0; i < count; ++i) {
        const QPoint c = corners[i % 4];
        const int dx = int(gen() % 8), dy = int(gen() % 8);
        path.emplace_back(c.x() ? c.x() - dx : dx, c.y() ? c.y() - dy : dy);
    }
    return path;
}

struct TMoveTarget {
    double maxMicroseconds = 0; // when set, a bound on ours
    double maxRatio = 0;        // otherwise a bound on ours / baseline
};

// The pixels a move inks, each once, as runs of rows: the least a move can store.
struct TSpan {
    int y, left, right;
};
std::vector<TSpan> InkSpans(const std::vector<TLine>& lines, int width) {
    TCanvas canvas(kCanvas.width(), kCanvas.height());
    canvas.SetPenWidth(width);
    canvas.SetPenColor(clBlack);
    for (const TLine& l : lines) {
        canvas.MoveTo(l.From.x(), l.From.y());
        canvas.LineTo(l.To.x(), l.To.y());
    }
    std::vector<TSpan> spans;
    const QImage& image = canvas.Image();
    const int w = image.width();
    const QRgb white = ColorToRgb(clWhite);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w;) {
            if (row[x] == white) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < w && row[x] != white)
                ++x;
            spans.push_back({y, left, x});
        }
    }
    return spans;
}

// With floorTarget, the move against the floor is a target too; with cairoTarget, the move is
// also held against Cairo drawing its lines with one context kept and one path.
void MoveCase(const std::string& name, const TDrawSettings& settings,
              const std::vector<QPoint>& path, TMoveTarget target, bool withParts, int movesPerRep,
              double floorTarget = 0, double cairoTarget = 0) {
    std::printf("\n%s: one move on %dx%d, %d lines a segment\n", name.c_str(), kCanvas.width(),
                kCanvas.height(), LinesPerSegment(settings));
    const int reps = 15;

    // The lines of every move as the engine draws them, and the same by the reference formulas.
    TBench capture(settings);
    std::vector<std::vector<TLine>> moves;
    capture.canvas->SetLineObserver(
        [&](const TLine& line, const TPen&) { moves.back().push_back(line); });
    capture.engine.BeginStroke(path[0].x(), path[0].y());
    for (std::size_t i = 1; i < path.size(); ++i) {
        moves.emplace_back();
        capture.engine.AddPoint(path[i].x(), path[i].y());
    }
    capture.canvas->SetLineObserver(nullptr);
    const TSegmentContext context{capture.engine.Centre(),
                                  settings.Rotation,
                                  capture.engine.MirrorFan(),
                                  settings.Kaleidoscope.Active,
                                  {},
                                  settings.Pattern,
                                  kCanvas};
    const TReferenceGeometry reference(context);
    const TFastGeometry fast(context);
    std::vector<TOffset> offsets;
    for (const QPoint& p : path)
        offsets.push_back({double(p.x() - context.Centre.x()), double(p.y() - context.Centre.y())});
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        std::vector<TLine> expected;
        reference.AppendSegmentLines(offsets[i - 1], offsets[i], expected);
        if (expected != moves[i - 1]) {
            Fail("the engine's lines differ from the long double formulas");
            return;
        }
    }

    // The whole move: the point added, its segment's lines worked out and drawn, the changed
    // area taken as the view takes it. Against the same by the reference formulas and a
    // painter opened for the move, as the program drew before.
    std::size_t next = 1;
    TBench ours(settings);
    QImage image(kCanvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto oursMoves = [&] {
        if (next + movesPerRep >= path.size()) next = 1;
        ours.engine.Clear();
        ours.engine.BeginStroke(path[next - 1].x(), path[next - 1].y());
        const std::size_t first = next;
        const double t = Time([&] {
            for (std::size_t i = first; i < first + movesPerRep; ++i) {
                ours.engine.AddPoint(path[i].x(), path[i].y());
                ours.canvas->TakeDirty();
            }
        });
        ours.engine.EndStroke();
        return t / movesPerRep * 1e6;
    };
    const auto oldMoves = [&] {
        const std::size_t first = next;
        next += movesPerRep;
        std::vector<TLine> lines;
        const int width = settings.Pen.Width;
        return Time([&] {
                   for (std::size_t i = first; i < first + movesPerRep; ++i) {
                       lines.clear();
                       reference.AppendSegmentLines(offsets[i - 1], offsets[i], lines);
                       QPainter painter(&image);
                       painter.setPen(QPen(ColorToQColor(settings.Pen.Color), width, Qt::SolidLine,
                                           Qt::RoundCap, Qt::RoundJoin));
                       for (const TLine& l : lines)
                           painter.drawLine(l.From, l.To);
                   }
               }) /
               movesPerRep * 1e6;
    };
    const TPaired move = Paired(reps, oursMoves, oldMoves);
    if (target.maxMicroseconds > 0)
        Row(name, move.ours, move.baseline, move.ratio, "us",
            "<= " + std::to_string(int(target.maxMicroseconds)) + " us",
            move.ours <= target.maxMicroseconds);
    else
        Row(name, move.ours, move.baseline, move.ratio, "us", "ratio <= " + Number(target.maxRatio),
            move.ratio <= target.maxRatio);

    // The floor: the ink of each move stored as spans, every pixel once, no geometry and no
    // overdraw. Paired with ours again.
    std::vector<std::vector<TSpan>> ink;
    for (std::size_t i = 0; i < std::min<std::size_t>(moves.size(), 100); ++i)
        ink.push_back(InkSpans(moves[i], settings.Pen.Width));
    std::size_t f = 0;
    const auto floorMoves = [&] {
        const QRgb colour = ColorToRgb(settings.Pen.Color);
        return Time([&] {
                   for (int i = 0; i < movesPerRep; ++i)
                       for (const TSpan& span : ink[f++ % ink.size()]) {
                           QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(span.y));
                           std::fill(row + span.left, row + span.right, colour);
                       }
               }) /
               movesPerRep * 1e6;
    };
    const TPaired floor = Paired(reps, oursMoves, floorMoves);
    if (floorTarget > 0)
        Row(name + "_floor", floor.ours, floor.baseline, floor.ratio, "us",
            "ratio <= " + Number(floorTarget), floor.ratio <= floorTarget);
    else
        Row(name + "_floor", floor.ours, floor.baseline, floor.ratio, "us", "none: the floor",
            true);
#ifdef SKRIVEL_HAVE_CAIRO
    // The peer at its best: the move's lines from table-driven double geometry (the fast
    // path's tables), stroked as one path through a Cairo context kept over the image. Its
    // pixels are Cairo's rule, not ours: a baseline of cost, not of pixels.
    {
        QImage peerImage(kCanvas, QImage::Format_RGB32);
        peerImage.fill(Qt::white);
        TCairoPeer peer(peerImage);
        std::vector<TRun> run{TRun{settings.Pen.Width, settings.Pen.Color, {}}};
        std::size_t p = 1;
        const auto peerMoves = [&] {
            if (p + movesPerRep >= offsets.size()) p = 1;
            const std::size_t first = p;
            p += movesPerRep;
            return Time([&] {
                       for (std::size_t i = first; i < first + movesPerRep; ++i) {
                           run[0].lines.clear();
                           fast.AppendSegmentLines(offsets[i - 1], offsets[i], run[0].lines);
                           peer.Draw(run);
                       }
                   }) /
                   movesPerRep * 1e6;
        };
        const TPaired versus = Paired(reps, oursMoves, peerMoves);
        if (cairoTarget > 0)
            Row(name + "_vs_cairo", versus.ours, versus.baseline, versus.ratio, "us",
                "ratio <= " + Number(cairoTarget), versus.ratio <= cairoTarget);
        else
            Row(name + "_vs_cairo", versus.ours, versus.baseline, versus.ratio, "us",
                "reported: Cairo peer", true);
    }
#endif
    if (!withParts) return;

    // Rasterising alone: the same line lists through our canvas, a painter, Cairo.
    std::vector<std::vector<TRun>> runs;
    for (const auto& lines : moves)
        runs.push_back(std::vector<TRun>{TRun{settings.Pen.Width, settings.Pen.Color, lines}});
    for (std::size_t i = 0; i < 3; ++i)
        if (!RasterMatchesRule(runs[i])) {
            Fail("the rasteriser differs from its per-pixel rule");
            return;
        }
    TCanvas canvas(kCanvas.width(), kCanvas.height());
    const TPen pen{settings.Pen.Width, settings.Pen.Color};
    std::size_t m = 0;
    const auto oursRaster = [&] {
        const std::size_t first = m;
        return Time([&] {
                   for (int i = 0; i < movesPerRep; ++i) {
                       canvas.DrawLines(moves[(first + i) % moves.size()], pen);
                       canvas.TakeDirty();
                   }
               }) /
               movesPerRep * 1e6;
    };
    const auto painterRaster = [&] {
        const std::size_t first = m;
        m += movesPerRep;
        return Time([&] {
                   for (int i = 0; i < movesPerRep; ++i)
                       PaintRuns(image, runs[(first + i) % runs.size()]);
               }) /
               movesPerRep * 1e6;
    };
    const TPaired raster = Paired(reps, oursRaster, painterRaster);
    Row(name + "_raster", raster.ours, raster.baseline, raster.ratio, "us", "ratio <= 0.2",
        raster.ratio <= 0.2);
#ifdef SKRIVEL_HAVE_CAIRO
    TCairoPeer cairoPeer(image);
    const auto cairoRaster = [&] {
        const std::size_t first = m;
        m += movesPerRep;
        return Time([&] {
                   for (int i = 0; i < movesPerRep; ++i)
                       cairoPeer.Draw(runs[(first + i) % runs.size()]);
               }) /
               movesPerRep * 1e6;
    };
    const TPaired cairo = Paired(reps, oursRaster, cairoRaster);
    Row("raster_vs_cairo", cairo.ours, cairo.baseline, cairo.ratio, "us", "ratio <= 1",
        cairo.ratio <= 1);
#endif

    // Geometry alone: the fast path against the long double formulas on the same segments.
    std::vector<TLine> sink;
    std::size_t g = 1;
    const auto geometry = [&](const auto& path) {
        return [&] {
            const std::size_t first = g;
            return Time([&] {
                       for (int i = 0; i < movesPerRep; ++i) {
                           const std::size_t k = 1 + (first + i) % (offsets.size() - 1);
                           sink.clear();
                           path.AppendSegmentLines(offsets[k - 1], offsets[k], sink);
                       }
                   }) /
                   movesPerRep * 1e6;
        };
    };
    const auto fastGeometry = geometry(fast);
    const auto referenceGeometry = geometry(reference);
    const TPaired geo = Paired(reps, fastGeometry, [&] {
        const double t = referenceGeometry();
        g += movesPerRep;
        return t;
    });
    Row(name + "_geometry", geo.ours, geo.baseline, geo.ratio, "us", "ratio <= 0.1",
        geo.ratio <= 0.1);
}

// ---- the full redraw ----

// QPainter drawing the same bands on all threads, as a peer would spread a redraw: the lines
// sorted into bands of 64 rows by the rows they can reach, each band painted by one thread
// through a painter over its own rows, its lines in their original order.
class TParallelPainter {
public:
    TParallelPainter(const std::vector<TRun>& runs, int threads) : threads_(threads) {
        for (std::size_t r = 0; r < runs.size(); ++r)
            for (const TLine& l : runs[r].lines)
                lines_.push_back({l, runs[r].width, runs[r].color});
    }

    void Redraw(QImage& image) {
        constexpr int kBand = 64;
        const int bands = (image.height() + kBand - 1) / kBand;
        bandLines_.resize(std::size_t(bands));
        for (auto& b : bandLines_)
            b.clear();
        for (std::uint32_t i = 0; i < lines_.size(); ++i) {
            const TPenLine& p = lines_[i];
            const int reach = std::max(p.width, 1) / 2 + 1;
            const int top = std::min(p.line.From.y(), p.line.To.y()) - reach;
            const int bottom = std::max(p.line.From.y(), p.line.To.y()) + reach;
            for (int b = std::max(top / kBand, 0); b <= std::min(bottom / kBand, bands - 1); ++b)
                bandLines_[std::size_t(b)].push_back(i);
        }
        std::atomic<int> next{0};
        const auto work = [&] {
            for (int b; (b = next.fetch_add(1)) < bands;) {
                const int y0 = b * kBand, h = std::min(kBand, image.height() - y0);
                QImage band(image.scanLine(y0), image.width(), h, image.bytesPerLine(),
                            QImage::Format_RGB32);
                band.fill(Qt::white);
                QPainter painter(&band);
                painter.translate(0, -y0);
                int width = -1;
                TColor color = 0;
                for (const std::uint32_t i : bandLines_[std::size_t(b)]) {
                    const TPenLine& p = lines_[i];
                    if (p.width != width || p.color != color) {
                        width = p.width;
                        color = p.color;
                        painter.setPen(QPen(ColorToQColor(color), std::max(width, 1), Qt::SolidLine,
                                            Qt::RoundCap, Qt::RoundJoin));
                    }
                    painter.drawLine(p.line.From, p.line.To);
                }
            }
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < threads_; ++t)
            pool.emplace_back(work);
        work();
        for (std::thread& t : pool)
            t.join();
    }

private:
    struct TPenLine {
        TLine line;
        int width;
        TColor color;
    };
    int threads_;
    std::vector<TPenLine> lines_;
    std::vector<std::vector<std::uint32_t>> bandLines_;
};

// Drawing under p6m with 100-pixel cells, nothing else.
TDrawSettings P6mSettings() {
    TDrawSettings s;
    s.Pattern = {true, std::uint8_t(TPatternGroupId::P6m), 60, 100, 100};
    return s;
}

// Draws every segment of every stroke one after another: the pixels a banded redraw must give.
void DrawSegmentBySegment(TBench& b) {
    b.engine.ClearImage();
    for (std::int32_t i = 0; i < b.engine.StrokeCount(); ++i)
        for (std::int32_t k = 1; k <= b.engine.Stroke(i).LastIndex(); ++k)
            b.engine.DrawSegment(i, k);
}

std::int64_t LinesOfARedraw(const TBench& b) {
    std::int64_t lines = 0;
    b.engine.ForEachStrokeLines([&](std::int32_t, const TDrawingEngine::TLineGroup& group) {
        lines += std::int64_t(group.Lines.size());
    });
    return lines;
}

// A drawing of `points` points under p6m against the banded redraw of as many plain lines as it
// draws, from as many stored points, in strokes of the same length. At 100,000 points under
// p6m's 3,400 images a segment the plain drawing would need some 5 GB of points, so the row is
// measured at 10,000 points by default (about 34 million lines, half a gigabyte of points).
void RedrawPatternCase(int points) {
    const int perStroke = 200;
    const int strokes = std::max(1, points / perStroke);
    TBench ours(P6mSettings());
    for (int s = 0; s < strokes; ++s) {
        const auto path = WanderingPath(perStroke, QRect(QPoint(0, 0), kCanvas), kSeed + 7 + s);
        ours.engine.BeginStroke(path[0].x(), path[0].y());
        for (std::size_t i = 1; i < path.size(); ++i)
            ours.engine.AddPoint(path[i].x(), path[i].y());
        ours.engine.EndStroke();
    }
    const std::int64_t lines = LinesOfARedraw(ours);
    std::printf("\nredraw_p6m: %d strokes x %d points under p6m, %lld lines, %dx%d\n", strokes,
                perStroke, static_cast<long long>(lines), kCanvas.width(), kCanvas.height());
    // The banded redraw gives the pixels of drawing segment after segment.
    ours.engine.RedrawAll();
    const QImage parallel = ours.canvas->Image().copy();
    DrawSegmentBySegment(ours);
    if (DifferingPixels(parallel, ours.canvas->Image()) != 0) {
        Fail("the redraw under a pattern differs from drawing segment after segment");
        return;
    }
    if (gChecksOnly) return;
    // As many plain lines from stored points: strokes of perStroke segments, the last one
    // shorter, so that the plain redraw draws exactly as many lines.
    TBench plain(TDrawSettings{});
    for (std::int64_t left = lines, s = 0; left > 0; left -= perStroke, ++s) {
        const auto segments = int(std::min<std::int64_t>(left, perStroke));
        const auto path =
            WanderingPath(segments + 1, QRect(QPoint(0, 0), kCanvas), kSeed + 11 + s % 997);
        plain.engine.BeginStroke(path[0].x(), path[0].y());
        for (std::size_t i = 1; i < path.size(); ++i)
            plain.engine.AddPoint(path[i].x(), path[i].y());
        plain.engine.EndStroke();
    }
    const std::int64_t plainLines = LinesOfARedraw(plain);
    if (plainLines != lines) {
        Fail("the plain drawing does not draw as many lines as the pattern's");
        return;
    }
    plain.engine.RedrawAll();
    const QImage plainParallel = plain.canvas->Image().copy();
    DrawSegmentBySegment(plain);
    if (DifferingPixels(plainParallel, plain.canvas->Image()) != 0) {
        Fail("the plain redraw differs from drawing segment after segment");
        return;
    }
    const TPaired p = Paired(
        5, [&] { return Time([&] { ours.engine.RedrawAll(); }); },
        [&] { return Time([&] { plain.engine.RedrawAll(); }); });
    // Baseline: the banded redraw of as many plain lines from as many stored points.
    Row("redraw_p6m", p.ours * 1e3, p.baseline * 1e3, p.ratio, "ms", "ratio <= 1.3",
        p.ratio <= 1.3);
}

// The points of redraw_p6m: 10,000, or SKRIVEL_BENCH_PATTERN_POINTS (100,000 wants some 6 GB).
int PatternPoints() {
    const char* v = std::getenv("SKRIVEL_BENCH_PATTERN_POINTS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 10000;
}

void RedrawCase() {
    const TDrawSettings settings = RosetteKaleidoscopeSettings();
    TBench b(settings);
    for (std::uint32_t s = 0; s < 200; ++s) {
        const auto path = WanderingPath(200, QRect(QPoint(0, 0), kCanvas), kSeed + 1 + s);
        b.engine.BeginStroke(path[0].x(), path[0].y());
        for (std::size_t i = 1; i < path.size(); ++i)
            b.engine.AddPoint(path[i].x(), path[i].y());
        b.engine.EndStroke();
    }
    // The lines a redraw draws, pen by pen, for the painter to draw the same.
    std::vector<TRun> runs;
    b.canvas->SetLineObserver([&](const TLine& line, const TPen& pen) {
        if (runs.empty() || runs.back().width != pen.Width || runs.back().color != pen.Color)
            runs.push_back({pen.Width, pen.Color, {}});
        runs.back().lines.push_back(line);
    });
    b.engine.RedrawAll();
    b.canvas->SetLineObserver(nullptr);
    std::size_t lines = 0;
    for (const TRun& r : runs)
        lines += r.lines.size();
    const int cores = TWorkerPool::Shared().Concurrency();
    std::printf("\nredraw: 200 strokes x 200 points, default fan and rosette, %zu lines, %dx%d, "
                "%d cores\n",
                lines, kCanvas.width(), kCanvas.height(), cores);

    // The parallel redraw must give the pixels of drawing segment after segment.
    b.engine.RedrawAll();
    const QImage parallel = b.canvas->Image().copy();
    b.engine.ClearImage();
    for (std::int32_t i = 0; i < b.engine.StrokeCount(); ++i)
        for (std::int32_t k = 1; k <= b.engine.Stroke(i).LastIndex(); ++k)
            b.engine.DrawSegment(i, k);
    if (DifferingPixels(parallel, b.canvas->Image()) != 0) {
        Fail("the parallel redraw differs from the sequential one");
        return;
    }
    if (gChecksOnly) return;

    QImage image(kCanvas, QImage::Format_RGB32);
    const auto painter = [&] {
        return Time([&] {
            image.fill(Qt::white);
            PaintRuns(image, runs);
        });
    };
    const auto redrawWith = [&](int threads) {
        return [&b, threads] {
            b.engine.SetRedrawThreads(threads);
            return Time([&] { b.engine.RedrawAll(); });
        };
    };
    const int reps = 5;
    const TPaired one = Paired(reps, redrawWith(1), painter);
    Row("redraw_1", one.ours * 1e3, one.baseline * 1e3, one.ratio, "ms", "ratio <= 0.1",
        one.ratio <= 0.1);
    const TPaired all = Paired(reps, redrawWith(0), painter);
    Row("redraw_all", all.ours * 1e3, all.baseline * 1e3, all.ratio, "ms", "ratio <= 0.02",
        all.ratio <= 0.02);
    // Against the same bands painted on all threads by QPainter.
    TParallelPainter parallelPainter(runs, cores);
    QImage parallelImage(kCanvas, QImage::Format_RGB32);
    parallelPainter.Redraw(parallelImage);
    image.fill(Qt::white);
    PaintRuns(image, runs);
    if (DifferingPixels(parallelImage, image) != 0) {
        Fail("the parallel painter differs from one painter");
        return;
    }
    const TPaired vsParallel = Paired(
        reps, redrawWith(0), [&] { return Time([&] { parallelPainter.Redraw(parallelImage); }); });
    Row("redraw_all_vs_parallel_qpainter", vsParallel.ours * 1e3, vsParallel.baseline * 1e3,
        vsParallel.ratio, "ms", "ratio <= 0.06", vsParallel.ratio <= 0.06);
    // Speed-up over one thread, paired again so that both run under the same conditions.
    for (const int threads : {2, 4, 8}) {
        if (threads > cores) break;
        const TPaired p = Paired(2 * reps + 1, redrawWith(1), redrawWith(threads));
        const double speedup = p.ours / p.baseline;
        char target[32];
        std::snprintf(target, sizeof target, ">= %.1f", 0.6 * threads);
        Row("redraw_speedup_" + std::to_string(threads), speedup, threads, speedup / threads, "x",
            target, speedup >= 0.6 * threads);
    }
    // All cores against one.
    {
        const TPaired p = Paired(2 * reps + 1, redrawWith(1), redrawWith(0));
        const double speedup = p.ours / p.baseline;
        const int concurrency = TWorkerPool::Shared().Concurrency();
        char target[32];
        std::snprintf(target, sizeof target, ">= %.1f", 0.4 * concurrency);
        Row("redraw_scaling", speedup, concurrency, speedup / concurrency, "x", target,
            speedup >= 0.4 * concurrency);
    }
    // After a second of idleness, when the workers sleep, against back to back.
    b.engine.SetRedrawThreads(0);
    const TPaired idle = Paired(
        5,
        [&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            return Time([&] { b.engine.RedrawAll(); });
        },
        [&] {
            b.engine.RedrawAll();
            return Time([&] { b.engine.RedrawAll(); });
        });
    Row("redraw_after_idle", idle.ours * 1e3, idle.baseline * 1e3, idle.ratio, "ms", "ratio <= 1.3",
        idle.ratio <= 1.3);
    std::printf("  (baselines: redraw_scaling the pool's threads, redraw_after_idle the same "
                "redraw right after another)\n");
}

// ---- the big redraw ----

// Plain strokes of 100,000 points, each its own wandering path over the canvas, made on a canvas
// kept small so that making them draws little.
struct TBigDrawing {
    std::shared_ptr<TCanvas> canvas = std::make_shared<TCanvas>(kCanvas.width(), kCanvas.height());
    TDrawingEngine engine{canvas};

    explicit TBigDrawing(std::uint32_t strokes) {
        engine.SetSettings(PlainSettings());
        engine.CanvasResized(kCanvas.width(), kCanvas.height());
        canvas->SetSize(16, 16);
        for (std::uint32_t s = 0; s < strokes; ++s) {
            const auto path =
                WanderingPath(100'000, QRect(QPoint(0, 0), kCanvas), kSeed + 1000 + s);
            engine.BeginStroke(path[0].x(), path[0].y());
            for (std::size_t i = 1; i < path.size(); ++i)
                engine.AddPoint(path[i].x(), path[i].y());
            engine.EndStroke();
        }
        canvas->SetSize(kCanvas.width(), kCanvas.height());
    }

    // The picture of every segment drawn one after the other on this thread.
    QImage Sequential() {
        engine.ClearImage();
        for (std::int32_t i = 0; i < engine.StrokeCount(); ++i)
            for (std::int32_t k = 1; k <= engine.Stroke(i).LastIndex(); ++k)
                engine.DrawSegment(i, k);
        return canvas->Image().copy();
    }
};

// The store floor of a redraw: every run of pixels its lines fill, listed beforehand for each
// band of the redraw's own band layout, then filled on the same threads after each band is
// cleared white, busiest band first: the same stores, with no geometry, no rasterising and no
// sorting. A run is packed into 32 bits: its row in the band, its first column and its length.
class TStoreFloor {
public:
    TStoreFloor(const std::vector<TLine>& lines, const TPen& pen, QSize size, int threads)
        : bands_(size.height(), threads), color_(ColorToRgb(pen.Color)) {
        const TLinePen linePen(pen.Width, color_);
        const TPixelRows measure{nullptr, 0, size.width(), size.height()};
        runs_.resize(std::size_t(bands_.Count()));
        for (const TLine& line : lines) {
            for (int b = bands_.BandOf(linePen.Top(line)), e = bands_.BandOf(linePen.Bottom(line));
                 b <= e; ++b) {
                const int top = bands_.Top(b);
                linePen.ForEachSpan(measure, top, bands_.Top(b + 1), line,
                                    [&](int y, int first, int last) {
                                        runs_[std::size_t(b)].push_back(Pack(y - top, first, last));
                                    });
            }
        }
        for (int b = 0; b < bands_.Count(); ++b)
            order_.push_back(b);
        std::stable_sort(order_.begin(), order_.end(), [&](int x, int y) {
            return runs_[std::size_t(x)].size() > runs_[std::size_t(y)].size();
        });
        for (const auto& band : runs_)
            count_ += band.size();
    }

    // Whether the canvas and pen fit the packing.
    static bool Fits(QSize size, int width, int threads) {
        const TBandLayout bands(size.height(), threads);
        for (int b = 0; b < bands.Count(); ++b)
            if (bands.Top(b + 1) - bands.Top(b) > 256) return false;
        return size.width() <= 4096 && width <= 1024;
    }

    std::size_t Runs() const { return count_; }

    void Fill(const TPixelRows& rows, TWorkerPool& pool, int threads) const {
        pool.Run(
            order_.size(),
            [&](std::size_t i) {
                const int b = order_[i], top = bands_.Top(b);
                FillRows(rows, top, bands_.Top(b + 1), ColorToRgb(clWhite));
                for (const std::uint32_t run : runs_[std::size_t(b)]) {
                    const int first = int((run >> 8) & 0xFFF);
                    FillSpan(rows.Row(top + int(run & 0xFF)), first, first + int(run >> 20),
                             color_);
                }
            },
            threads);
    }

private:
    static std::uint32_t Pack(int row, int first, int last) {
        return std::uint32_t(row) | std::uint32_t(first) << 8 | std::uint32_t(last - first) << 20;
    }

    TBandLayout bands_;
    QRgb color_;
    std::vector<std::vector<std::uint32_t>> runs_;
    std::vector<int> order_;
    std::size_t count_ = 0;
};

// The full redraw of 10 M points of plain strokes on all threads against its store floor, and a
// resize of the same drawing against that redraw; each checked against the sequential redraw.
void BigRedrawCase() {
    std::printf("\nredraw_10M: 100 plain strokes of 100,000 points, pen %d, %dx%d\n",
                PlainSettings().Pen.Width, kCanvas.width(), kCanvas.height());
    // The checks alone (the thread sanitizer's run) take a tenth of the drawing.
    TBigDrawing d(gChecksOnly ? 10 : 100);
    TWorkerPool& pool = TWorkerPool::Shared();
    const int threads = pool.Concurrency();
    if (!TStoreFloor::Fits(kCanvas, PlainSettings().Pen.Width, threads)) {
        Fail("the store floor cannot hold this canvas");
        return;
    }
    // The parallel redraw must give the pixels of drawing segment after segment.
    const QImage sequential = d.Sequential();
    std::vector<TLine> lines;
    TPen pen;
    d.canvas->SetLineObserver([&](const TLine& line, const TPen& p) {
        lines.push_back(line);
        pen = p;
    });
    d.engine.RedrawAll();
    d.canvas->SetLineObserver(nullptr);
    if (DifferingPixels(sequential, d.canvas->Image()) != 0) {
        Fail("the parallel redraw of 10 M points differs from the sequential one");
        return;
    }
    d.engine.RedrawAll();
    if (DifferingPixels(sequential, d.canvas->Image()) != 0) {
        Fail("the parallel redraw of 10 M points differs from the sequential one");
        return;
    }
    // So must the floor's stores.
    const TStoreFloor floor(lines, pen, kCanvas, threads);
    std::printf("  %zu lines, %zu runs of pixels, %d bands\n", lines.size(), floor.Runs(),
                TBandLayout(kCanvas.height(), threads).Count());
    lines = {};
    QImage floorImage(kCanvas, QImage::Format_RGB32);
    const TPixelRows floorRows{reinterpret_cast<QRgb*>(floorImage.bits()),
                               floorImage.bytesPerLine() / 4, floorImage.width(),
                               floorImage.height()};
    floor.Fill(floorRows, pool, threads);
    if (DifferingPixels(sequential, floorImage) != 0) {
        Fail("the store floor's pixels are not the redraw's");
        return;
    }
    if (gChecksOnly) return;
    const auto redraw = [&] { return Time([&] { d.engine.RedrawAll(); }); };
    const TPaired p =
        Paired(7, redraw, [&] { return Time([&] { floor.Fill(floorRows, pool, threads); }); });
    Row("redraw_10M", p.ours * 1e3, p.baseline * 1e3, p.ratio, "ms", "ratio <= 4", p.ratio <= 4);

    // A resize: down a step (not timed), then back to the canvas's size.
    constexpr QSize kSmaller{kCanvas.width() - 120, kCanvas.height() - 80};
    d.engine.CanvasResized(kSmaller.width(), kSmaller.height());
    d.engine.CanvasResized(kCanvas.width(), kCanvas.height());
    const QImage resized = d.canvas->Image().copy();
    if (DifferingPixels(resized, d.Sequential()) != 0) {
        Fail("the resized picture differs from the sequential redraw");
        return;
    }
    const auto resize = [&] {
        d.engine.CanvasResized(kSmaller.width(), kSmaller.height());
        return Time([&] { d.engine.CanvasResized(kCanvas.width(), kCanvas.height()); });
    };
    const TPaired r = Paired(7, resize, redraw);
    Row("resize_10M", r.ours * 1e3, r.baseline * 1e3, r.ratio, "ms", "ratio <= 1.2",
        r.ratio <= 1.2);
    std::printf("  (baselines: of redraw_10M its store floor, the runs of pixels its lines fill "
                "listed beforehand and\n  filled band by band on the same threads; of resize_10M "
                "the redraw at the final size)\n");
}

// ---- fills kept among the strokes ----

// The picture copied back into the canvas, so that each fill starts from the same picture.
void PutPicture(TCanvas& canvas, const QImage& picture) {
    const TPixelRows rows = canvas.PixelRows();
    for (int y = 0; y < rows.Height; ++y)
        std::memcpy(rows.Row(y), picture.constScanLine(y), std::size_t(rows.Width) * 4);
}

// The 875,600-line redraw with 50 fills among its strokes, kept as drawn, against the same
// redraw without fills and the 50 fills made alone on the finished picture.
void RedrawWithFillsCase() {
    TDrawSettings settings = RosetteKaleidoscopeSettings();
    settings.Keep.AsDrawn = true;
    TBench kept(settings);
    TDrawSettings plainSettings = RosetteKaleidoscopeSettings();
    TBench plain(plainSettings);
    std::vector<QPoint> clicks;
    std::mt19937 random(kSeed);
    for (std::uint32_t s = 0; s < 200; ++s) {
        const auto path = WanderingPath(200, QRect(QPoint(0, 0), kCanvas), kSeed + 1 + s);
        for (TBench* b : {&kept, &plain}) {
            b->engine.BeginStroke(path[0].x(), path[0].y());
            for (std::size_t i = 1; i < path.size(); ++i)
                b->engine.AddPoint(path[i].x(), path[i].y());
            b->engine.EndStroke();
        }
        if (s % 4 == 3) {
            const QPoint at(int(random() % std::uint32_t(kCanvas.width())),
                            int(random() % std::uint32_t(kCanvas.height())));
            clicks.push_back(at);
            settings.Pen.FillColor = TColor((0x2468ACu * (s + 1)) & 0xFFFFFF);
            kept.engine.SetSettings(settings);
            kept.engine.FillAt(at.x(), at.y());
        }
    }
    std::printf("\nredraw_with_fills: the redraw's 200 strokes with %zu fills among them\n",
                clicks.size());
    // Kept as drawn, the redraw gives the picture as it was drawn.
    const QImage drawn = kept.canvas->Image().copy();
    kept.engine.RedrawAll();
    if (DifferingPixels(drawn, kept.canvas->Image()) != 0) {
        Fail("the redraw with fills is not the picture as drawn");
        return;
    }
    if (gChecksOnly) return;
    const std::vector<TFillRecord> fills = kept.engine.Fills();
    const TPaired p = Paired(
        5, [&] { return Time([&] { kept.engine.RedrawAll(); }); },
        [&] {
            return Time([&] {
                plain.engine.RedrawAll();
                for (std::size_t i = 0; i < clicks.size(); ++i) {
                    plain.canvas->SetBrushColor(fills[i].Color);
                    plain.canvas->FloodFill(clicks[i].x(), clicks[i].y(),
                                            plain.canvas->Pixel(clicks[i].x(), clicks[i].y()));
                }
            });
        });
    Row("redraw_with_fills", p.ours * 1e3, p.baseline * 1e3, p.ratio, "ms", "ratio <= 1.3",
        p.ratio <= 1.3);
}

// A fill of a region of a 4K canvas under 12 images (a rotation of 30 degrees, 11 times)
// against the same 12 fills made one after another by the plain fill.
void MirrorFillCase() {
    constexpr QSize k4K{3840, 2160};
    TDrawSettings settings;
    settings.Rotation = {30, 11, true};
    settings.Keep.MirrorFills = true;
    auto canvas = std::make_shared<TCanvas>(k4K.width(), k4K.height());
    TDrawingEngine engine(canvas);
    engine.SetSettings(settings);
    engine.CanvasResized(k4K.width(), k4K.height());
    engine.DeriveMirrorFan();
    // A closed loop away from the centre: twelve loops, twelve regions to fill.
    const QPoint c = engine.Centre();
    std::vector<QPoint> loop;
    for (int i = 0; i <= 64; ++i) {
        const double a = 2 * std::numbers::pi * i / 64;
        loop.emplace_back(c.x() + 700 + int(std::lrint(150 * std::cos(a))),
                          c.y() + int(std::lrint(150 * std::sin(a))));
    }
    engine.BeginStroke(loop[0].x(), loop[0].y());
    for (std::size_t i = 1; i < loop.size(); ++i)
        engine.AddPoint(loop[i].x(), loop[i].y());
    engine.EndStroke();
    const QImage before = canvas->Image().copy();
    // The seeds the plain fills take: the click and its rotated copies.
    std::vector<QPoint> seeds;
    for (int t = 0; t < 12; ++t) {
        const long double a = t * 30 * std::numbers::pi_v<long double> / 180;
        seeds.emplace_back(c.x() + int(std::lrint(700 * std::cos(a))),
                           c.y() - int(std::lrint(700 * std::sin(a))));
    }
    const TColor fill = settings.Pen.FillColor;
    const auto plainFills = [&] {
        canvas->SetBrushColor(fill);
        for (const QPoint& s : seeds)
            if (canvas->Pixel(s.x(), s.y()) != fill)
                canvas->FloodFill(s.x(), s.y(), canvas->Pixel(s.x(), s.y()));
    };
    engine.FillAt(seeds[0].x(), seeds[0].y());
    const QImage mirrored = canvas->Image().copy();
    PutPicture(*canvas, before);
    plainFills();
    std::printf("\nmirror_fill: %d x %d, 12 images of a loop of radius 150\n", k4K.width(),
                k4K.height());
    if (DifferingPixels(mirrored, canvas->Image()) != 0 ||
        CountColor(mirrored, fill) < 12 * 50000) {
        Fail("the mirror fill is not the twelve plain fills");
        return;
    }
    if (gChecksOnly) return;
    const TPaired p = Paired(
        9,
        [&] {
            PutPicture(*canvas, before);
            return Time([&] { engine.FillAt(seeds[0].x(), seeds[0].y()); });
        },
        [&] {
            PutPicture(*canvas, before);
            return Time(plainFills);
        });
    Row("mirror_fill", p.ours * 1e3, p.baseline * 1e3, p.ratio, "ms", "ratio <= 1.5",
        p.ratio <= 1.5);
}

// ---- rescale ----

// A drawing of `points` points in strokes of 100,000, made without drawing much.
void FillStrokes(TDrawingEngine& engine, std::size_t points) {
    const auto path = WanderingPath(10'000, QRect(0, 0, 1900, 1000), kSeed);
    std::size_t made = 0;
    while (made < points) {
        engine.BeginStroke(path[0].x(), path[0].y());
        ++made;
        for (std::size_t i = 1; i < 100'000 && made < points; ++i, ++made)
            engine.AddPoint(path[i % path.size()].x(), path[i % path.size()].y());
        engine.EndStroke();
    }
}

// An engine holding `points` points on a canvas kept small, so that making it draws little.
struct TRescaleBench {
    std::shared_ptr<TCanvas> canvas = std::make_shared<TCanvas>(16, 16);
    TDrawingEngine engine{canvas};
    std::vector<TOffset> copy; // the same points, one array

    explicit TRescaleBench(std::size_t points) {
        engine.CanvasResized(1920, 1080);
        canvas->SetSize(16, 16);
        FillStrokes(engine, points);
        copy = StoredPoints();
    }
    std::vector<TOffset> StoredPoints() const {
        std::vector<TOffset> all;
        for (std::int32_t i = 0; i < engine.StrokeCount(); ++i)
            for (std::size_t j = 0; j < engine.Stroke(i).Points.size(); ++j)
                all.push_back(engine.Stroke(i).Points[j]);
        return all;
    }
};

// The engine's rescale must give the rule's doubles, bit for bit, on one thread and on all.
bool RescaleMatchesRule() {
    TRescaleBench b(300'000);
    for (const int threads : {1, 0}) {
        b.engine.SetRedrawThreads(threads);
        const double sx = threads ? 0.7 : 1.3, sy = threads ? 1.1 : 0.9;
        b.engine.ScaleStrokes(sx, sy);
        for (TOffset& o : b.copy)
            o = {ReferenceScale(o.X, sx), ReferenceScale(o.Y, sy)};
        const std::vector<TOffset> got = b.StoredPoints();
        if (std::memcmp(got.data(), b.copy.data(), got.size() * sizeof(TOffset)) != 0)
            return Fail("the rescale differs from the long double rule");
    }
    return true;
}

double RescaleNsPerPoint(std::size_t points, double* referenceNs) {
    TRescaleBench b(points);
    // Growing and shrinking by turns keeps the values where they are.
    bool grow = true;
    const auto ours = [&] {
        const double s = grow ? 1.25 : 0.8;
        grow = !grow;
        return Time([&] { b.engine.ScaleStrokes(s, s); }) / double(points) * 1e9;
    };
    const auto reference = [&] {
        const double s = grow ? 0.8 : 1.25;
        return Time([&] {
                   for (TOffset& o : b.copy)
                       o = {ReferenceScale(o.X, s), ReferenceScale(o.Y, s)};
               }) /
               double(points) * 1e9;
    };
    const TPaired p = Paired(points > 1'000'000 ? 7 : 31, ours, reference);
    if (referenceNs) *referenceNs = p.baseline;
    return p.ours;
}

// One thread of the exact rescale against the plainest loop there is: each double multiplied
// once, rounded once, which is not the rule but is the floor of any rescale.
void RescaleOneThread() {
    constexpr std::size_t kPoints = 2'000'000;
    TRescaleBench b(kPoints);
    b.engine.SetRedrawThreads(1);
    bool grow = true;
    const auto ours = [&] {
        const double s = grow ? 1.25 : 0.8;
        grow = !grow;
        return Time([&] { b.engine.ScaleStrokes(s, s); }) / double(kPoints) * 1e9;
    };
    const auto plain = [&] {
        const double s = grow ? 0.8 : 1.25;
        return Time([&] {
                   for (TOffset& o : b.copy) {
                       o.X *= s;
                       o.Y *= s;
                   }
                   benchmark::DoNotOptimize(b.copy.data());
               }) /
               double(kPoints) * 1e9;
    };
    const TPaired p = Paired(15, ours, plain);
    Row("rescale_1thread", p.ours, p.baseline, p.ratio, "ns/pt", "ratio <= 3", p.ratio <= 3);
}

// All threads of the exact rescale against the plain multiply spread over the same shared pool,
// in as many pieces as it has threads: the floor of any rescale on that many threads.
void RescaleAllThreads() {
    constexpr std::size_t kPoints = 10'000'000;
    TRescaleBench b(kPoints);
    b.engine.SetRedrawThreads(0);
    TWorkerPool& pool = TWorkerPool::Shared();
    const std::size_t pieces = std::size_t(pool.Concurrency());
    bool grow = true;
    const auto ours = [&] {
        const double s = grow ? 1.25 : 0.8;
        grow = !grow;
        return Time([&] { b.engine.ScaleStrokes(s, s); }) / double(kPoints) * 1e9;
    };
    const auto plain = [&] {
        const double s = grow ? 0.8 : 1.25;
        return Time([&] {
                   pool.Run(pieces, [&](std::size_t piece) {
                       const std::size_t begin = b.copy.size() * piece / pieces,
                                         end = b.copy.size() * (piece + 1) / pieces;
                       for (std::size_t i = begin; i < end; ++i) {
                           b.copy[i].X *= s;
                           b.copy[i].Y *= s;
                       }
                   });
                   benchmark::DoNotOptimize(b.copy.data());
               }) /
               double(kPoints) * 1e9;
    };
    const TPaired p = Paired(7, ours, plain);
    Row("rescale_vs_plain_threads", p.ours, p.baseline, p.ratio, "ns/pt", "reported", true);
    std::printf("  (baseline of rescale_vs_plain_threads: one plain double product per value, "
                "%zu threads of the shared pool)\n",
                pieces);
}

void RescaleCase() {
    std::printf("\nrescale: all stored points scaled on a resize\n");
    if (!RescaleMatchesRule() || gChecksOnly) return;
    double referenceBig = 0, referenceSmall = 0;
    const double big = RescaleNsPerPoint(10'000'000, &referenceBig);
    const double small = RescaleNsPerPoint(100'000, &referenceSmall);
    Row("rescale", big, referenceBig, big / referenceBig, "ns/pt", "<= 10 ns/pt", big <= 10);
    Row("rescale_100k", small, referenceSmall, small / referenceSmall, "ns/pt", "<= 10 ns/pt",
        small <= 10);
    Row("rescale_linearity", big / small, 1, big / small, "x", "10M/100k <= 1.5",
        big / small <= 1.5);
    RescaleOneThread();
    std::printf(
        "  (baseline of rescale_1thread: one plain double product per value, one thread)\n");
    RescaleAllThreads();
}

// ---- resize ----

// Growing a big canvas with a drawing on it: the new canvas, the rescale and the redraw that
// paints all of it, against that redraw alone on a canvas of the final size.
void ResizeCase() {
    constexpr int kW = 7680, kH = 4320;
    constexpr std::size_t kPoints = 1'000'000;
    std::printf("\nresize: %zu points in strokes of 100,000, no rotation or mirrors, to %dx%d\n",
                kPoints, kW, kH);
    auto canvas = std::make_shared<TCanvas>(kW, kH);
    TDrawingEngine engine(canvas);
    engine.CanvasResized(kW, kH);
    FillStrokes(engine, kPoints);
    const auto resize = [&] {
        engine.CanvasResized(kW - 640, kH - 360);
        return Time([&] { engine.CanvasResized(kW, kH); });
    };
    const auto redraw = [&] { return Time([&] { engine.RedrawAll(); }); };
    const TPaired p = Paired(7, resize, redraw);
    Row("resize_8k", p.ours * 1e3, p.baseline * 1e3, p.ratio, "ms", "ratio <= 1.4", p.ratio <= 1.4);
    std::printf("  (baseline of resize_8k: the redraw alone at the final size)\n");
}

// ---- memory ----

// Bytes the process has resident now.
double ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) : 0;
}

void MemoryCase() {
    constexpr std::size_t kPoints = 5'000'000;
    std::printf("\nmemory: one stroke of %zu points drawn move by move on %dx%d\n", kPoints,
                kCanvas.width(), kCanvas.height());
    TBench b(PlainSettings());
    const auto path = WanderingPath(100'000, QRect(QPoint(0, 0), kCanvas), kSeed);
    const double before = ResidentBytes();
    double worst = 0;
    std::size_t peakBytes = 0;
    b.engine.BeginStroke(path[0].x(), path[0].y());
    for (std::size_t i = 1; i < kPoints; ++i) {
        const QPoint& p = path[i % path.size()];
        const double t = Time([&] {
            b.engine.AddPoint(p.x(), p.y());
            b.canvas->TakeDirty();
        });
        worst = std::max(worst, t);
        if (i % 65536 == 0) peakBytes = std::max(peakBytes, b.engine.StoredBytes());
    }
    b.engine.EndStroke();
    peakBytes = std::max(peakBytes, b.engine.StoredBytes());
    const double perPoint = double(peakBytes) / kPoints;
    const double residentPerPoint = (ResidentBytes() - before) / kPoints;
    Row("memory", perPoint, residentPerPoint, perPoint / residentPerPoint, "B/pt", "<= 32 B/pt",
        perPoint <= 32);
    Row("memory_move_max", worst * 1e3, 0, 0, "ms", "<= 1 ms", worst * 1e3 <= 1);
    std::printf("  (baseline column of memory: growth of the resident set per point)\n");
}

// A million points drawn move by move in strokes of one length: what each point holds once
// strokes are short, against the 16 bytes of its two coordinates.
void StrokeLengthCase() {
    constexpr std::size_t kPoints = 1'000'000;
    std::printf("\nmemory by stroke length: %zu points drawn move by move on %dx%d\n", kPoints,
                kCanvas.width(), kCanvas.height());
    const auto path = WanderingPath(100'000, QRect(QPoint(0, 0), kCanvas), kSeed);
    for (const std::size_t length : {50, 200, 1'000, 10'000}) {
        std::size_t bytes = 0;
        {
            TBench b(PlainSettings());
            std::size_t made = 0, at = 0;
            while (made < kPoints) {
                const QPoint& start = path[at++ % path.size()];
                b.engine.BeginStroke(start.x(), start.y());
                ++made;
                for (std::size_t i = 1; i < length && made < kPoints; ++i, ++made) {
                    const QPoint& p = path[at++ % path.size()];
                    b.engine.AddPoint(p.x(), p.y());
                    b.canvas->TakeDirty();
                }
                b.engine.EndStroke();
            }
            bytes = b.engine.StoredBytes();
        }
        const double perPoint = double(bytes) / kPoints;
        const double bound = length <= 50 ? 24 : 32;
        Row("memory_strokes_" + std::to_string(length), perPoint, 2 * sizeof(double),
            perPoint / (2 * sizeof(double)), "B/pt", "<= " + Number(bound) + " B/pt",
            perPoint <= bound);
    }
    std::printf("  (baseline column: the two coordinates of a point)\n");
}

// ---- memory after Clear ----

// Draws `points` points, redraws, then times Clear and Undo; with `store`, resident sizes too.
struct TClearTimes {
    double clear = 0, undo = 0;
};
TClearTimes ClearAndUndo(std::size_t points, std::shared_ptr<TStrokeStore> store, double before) {
    auto canvas = std::make_shared<TCanvas>(kCanvas.width(), kCanvas.height());
    TDrawingEngine engine(canvas);
    engine.SetStrokeStore(store);
    engine.CanvasResized(kCanvas.width(), kCanvas.height());
    canvas->SetSize(16, 16); // the store is measured, not the drawing
    FillStrokes(engine, points);
    if (store)
        std::printf("  resident with the drawing: %.0f MB\n", (ResidentBytes() - before) / 1e6);
    engine.RedrawAll();
    const double bound = 1.2 * before + 16e6;
    TClearTimes times;
    // Clear keeps the drawing for Undo; a new drawing lets it go.
    times.clear = Time([&] { engine.Clear(); });
    if (store) {
        const double afterClear = ResidentBytes();
        Row("memory_after_clear", afterClear / 1e6, before / 1e6, afterClear / before, "MB",
            "<= 1.2 x before + 16 MB", afterClear <= bound);
        if (engine.ClearedInStore() == 0)
            std::printf("  the state folder did not take the drawing\n");
    }
    times.undo = Time([&] { engine.Undo(); });
    if (engine.StrokeCount() == 0) std::printf("  Undo did not bring the drawing back\n");
    engine.InitStrokes();
    if (store) {
        const double afterNew = ResidentBytes();
        Row("memory_after_new", afterNew / 1e6, before / 1e6, afterNew / before, "MB",
            "<= 1.2 x before + 16 MB", afterNew <= bound);
    }
    return times;
}

void MemoryAfterClearCase() {
    constexpr std::size_t kPoints = 20'000'000;
    std::printf("\nmemory after clear: %zu points drawn, a redraw, then Clear and Undo\n", kPoints);
    const double before = ResidentBytes();
    // In the state folder, as the program keeps it.
    const TClearTimes ours = ClearAndUndo(
        kPoints, std::make_shared<TStrokeFileStore>(TRecovery::DefaultFolder()), before);
    const TClearTimes inMemory = ClearAndUndo(kPoints, nullptr, before);
    Row("clear_20M", ours.clear * 1e3, inMemory.clear * 1e3, ours.clear / inMemory.clear, "ms",
        "reported", true);
    Row("undo_clear_20M", ours.undo * 1e3, inMemory.undo * 1e3, ours.undo / inMemory.undo, "ms",
        "reported", true);
    std::printf("  (baseline of memory_after_clear and _new: resident size before drawing; of\n"
                "  clear_20M and undo_clear_20M: the same Clear and Undo keeping the drawing in\n"
                "  memory, without a store)\n");
}

// ---- undo and redo of a big drawing ----

// A copy of the canvas's pixels into an image of its size, as restoring a picture takes.
void CopyCanvas(const TCanvas& canvas, QImage& into) {
    const QImage& from = canvas.Image();
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(into.scanLine(y), from.constScanLine(y), std::size_t(from.bytesPerLine()));
}

// Undo and Redo of the last stroke of `points` points, the last of `last` points drawn live,
// and Undo of a Clear of them (kept in the state folder, as the program keeps it), each held to
// a full redraw before timing. Baselines: that stroke drawn alone (a redraw of an engine holding
// it only) plus one copy of the canvas; for Undo of the Clear, reading the drawing from its file
// plus one copy of the canvas.
void UndoRedoCase(std::size_t points, std::size_t last, int reps) {
    const std::string suffix = std::to_string(points / 1'000'000) + "M";
    std::printf("\nundo and redo: %zu points, the last stroke of %zu drawn live\n", points, last);
    TBench b(PlainSettings());
    b.engine.SetStrokeStore(std::make_shared<TStrokeFileStore>(TRecovery::DefaultFolder()));
    FillStrokes(b.engine, points - last);
    b.engine.RedrawAll();
    TBench alone(PlainSettings());
    const auto path = WanderingPath(last, QRect(QPoint(0, 0), kCanvas), kSeed + 11);
    for (TDrawingEngine* e : {&b.engine, &alone.engine}) {
        e->BeginStroke(path[0].x(), path[0].y());
        for (std::size_t i = 1; i < path.size(); ++i)
            e->AddPoint(path[i].x(), path[i].y());
        e->EndStroke();
    }
    QImage copy(kCanvas, QImage::Format_RGB32);
    const auto holdsToRedraw = [&](const char* what) {
        const QImage shown = b.canvas->Image().copy();
        b.engine.RedrawAll();
        if (FirstDifference(shown, b.canvas->Image()) != "") Fail(what);
    };
    b.engine.Undo();
    holdsToRedraw("Undo of the last stroke shows what a full redraw shows");
    b.engine.Redo();
    holdsToRedraw("Redo of the last stroke shows what a full redraw shows");
    b.engine.Clear();
    b.engine.Undo();
    holdsToRedraw("Undo of a Clear shows what a full redraw shows");
    if (b.engine.StrokeCount() == 0) Fail("Undo of a Clear brings the strokes back");
    std::printf("  pictures kept: %zu, %.1f MB (a canvas is %.1f MB)\n", b.engine.CheckpointCount(),
                double(b.engine.CheckpointBytes()) / 1e6,
                double(b.canvas->Image().sizeInBytes()) / 1e6);
    if (gChecksOnly) return;

    const auto strokeAlone = [&] {
        return Time([&] {
            alone.engine.RedrawAll();
            CopyCanvas(*alone.canvas, copy);
        });
    };
    const TPaired undoTimes = Paired(
        reps,
        [&] {
            const double t = Time([&] { b.engine.Undo(); });
            b.engine.Redo();
            return t;
        },
        strokeAlone);
    const TPaired redoTimes = Paired(
        reps,
        [&] {
            b.engine.Undo();
            return Time([&] { b.engine.Redo(); });
        },
        strokeAlone);
    Row("undo_" + suffix, undoTimes.ours * 1e3, undoTimes.baseline * 1e3, undoTimes.ratio, "ms",
        "ratio <= 2", undoTimes.ratio <= 2);
    Row("redo_" + suffix, redoTimes.ours * 1e3, redoTimes.baseline * 1e3, redoTimes.ratio, "ms",
        "ratio <= 2", redoTimes.ratio <= 2);

    QTemporaryDir folder;
    const QString file = folder.filePath("drawing.skrivel");
    SaveDrawingToFile(file, b.engine);
    std::size_t loaded = 0;
    const TPaired clearTimes = Paired(
        std::max(reps / 4, 3),
        [&] {
            b.engine.Clear();
            return Time([&] { b.engine.Undo(); });
        },
        [&] {
            return Time([&] {
                loaded = LoadDrawingFromFile(file, false).Strokes.size();
                CopyCanvas(*b.canvas, copy);
            });
        });
    if (loaded != std::size_t(b.engine.StrokeCount())) Fail("the drawing file read back whole");
    Row("undo_clear_" + suffix, clearTimes.ours * 1e3, clearTimes.baseline * 1e3, clearTimes.ratio,
        "ms", "ratio <= 1.5", clearTimes.ratio <= 1.5);
    std::printf("  (baseline of undo_%s and redo_%s: the last stroke drawn alone plus a copy of\n"
                "  the canvas; of undo_clear_%s: drawing_load's reading of the drawing's file\n"
                "  plus a copy of the canvas)\n",
                suffix.c_str(), suffix.c_str(), suffix.c_str());
}

// ---- memory of opening ----

// A figure of /proc/self/status, such as "VmHWM:", in bytes; 0 when it cannot be read.
double StatusBytes(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double bytes = 0;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0) bytes = std::atof(line + n) * 1024;
    std::fclose(f);
    return bytes;
}

// In a process of its own: opens `file` as the window does, after a drawing opened from the same
// file when `withOld`, and prints the peak resident size from just before that open, the
// resident size after it and the strokes opened.
[[noreturn]] void OpenInChild(const QString& file, bool withOld) {
    auto canvas = std::make_shared<TCanvas>(16, 16);
    TDrawingEngine engine(canvas);
    engine.SetStrokeStore(std::make_shared<TStrokeFileStore>(TRecovery::DefaultFolder()));
    engine.CanvasResized(16, 16);
    if (withOld) engine.OpenDocument(LoadDrawingFromFile(file, false));
    ReturnFreedMemory();
    // The peak counted from here on.
    bool reset = false;
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        reset = std::fputs("5", f) >= 0;
        reset = std::fclose(f) == 0 && reset;
    }
    // As the window opens a drawing: a large one open waits in the store meanwhile.
    const bool parked = engine.ParkDrawing();
    engine.OpenDocument(LoadDrawingFromFile(file, false));
    ReturnFreedMemory();
    if (withOld && !parked) std::fprintf(stderr, "the drawing open was not parked\n");
    std::printf("%d %.0f %.0f %d\n", reset ? 1 : 0, StatusBytes("VmHWM:"), StatusBytes("VmRSS:"),
                engine.StrokeCount());
    std::fflush(stdout);
    std::_Exit(0);
}

// Opening a drawing of `points` points, measured in processes of their own: its peak resident
// size against the resident size once it is open, with a drawing of the same size open before
// it and with none.
void MemoryOpenCase(std::size_t points) {
    const std::string suffix = std::to_string(points / 1'000'000) + "M";
    std::printf("\nmemory of opening: a drawing of %zu points\n", points);
    QTemporaryDir folder;
    const QString file = folder.filePath("drawing.skrivel");
    std::int32_t strokes = 0;
    {
        auto canvas = std::make_shared<TCanvas>(16, 16);
        TDrawingEngine engine(canvas);
        engine.CanvasResized(16, 16);
        FillStrokes(engine, points);
        SaveDrawingToFile(file, engine);
        strokes = engine.StrokeCount();
    }
    ReturnFreedMemory();
    for (const bool withOld : {true, false}) {
        const std::string command = "'" + QCoreApplication::applicationFilePath().toStdString() +
                                    "' '--memory_open_child=" + file.toStdString() + "'" +
                                    (withOld ? " --memory_open_old" : "") + " 2>/dev/null";
        std::FILE* child = ::popen(command.c_str(), "r");
        int reset = 0, opened = -1;
        double peak = 0, steady = 0;
        if (child) {
            char line[512];
            // The last line is the child's; Qt may say something first.
            while (std::fgets(line, sizeof line, child))
                std::sscanf(line, "%d %lf %lf %d", &reset, &peak, &steady, &opened);
            ::pclose(child);
        }
        if (opened != strokes || !reset || steady <= 0) {
            std::printf("  the child said: reset %d, %d of %d strokes opened\n", reset, opened,
                        strokes);
            Fail("a process of its own opens the drawing whole and measures its peak");
            continue;
        }
        const double ratio = peak / steady;
        if (withOld)
            Row("memory_open_" + suffix, peak / 1e6, steady / 1e6, ratio, "MB",
                "peak <= 1.5 x steady", ratio <= 1.5);
        else
            Row("memory_open_fresh_" + suffix, peak / 1e6, steady / 1e6, ratio, "MB", "reported",
                true);
    }
    std::printf("  (baseline: the resident size once the drawing is open; memory_open_%s opens\n"
                "  it over a drawing of the same size, memory_open_fresh_%s over none)\n",
                suffix.c_str(), suffix.c_str());
}

// ---- short strokes ----

// 1 M points of one wandering path cut into strokes of `length` points each.
void DrawCutInto(TDrawingEngine& engine, std::size_t length) {
    constexpr std::size_t kPoints = 1'000'000;
    const auto path = WanderingPath(100'000, QRect(QPoint(0, 0), kCanvas), kSeed + 7);
    for (std::size_t made = 0; made < kPoints;) {
        const QPoint& p0 = path[made % path.size()];
        engine.BeginStroke(p0.x(), p0.y());
        ++made;
        for (std::size_t i = 1; i < length && made < kPoints; ++i, ++made) {
            const QPoint& p = path[made % path.size()];
            engine.AddPoint(p.x(), p.y());
        }
        engine.EndStroke();
    }
}

void ShortStrokesCase() {
    constexpr std::size_t kPoints = 1'000'000;
    std::printf("\nshort strokes: 1 M points in strokes of 50, against strokes of 10,000\n");
    TBench shortOnes(PlainSettings());
    shortOnes.canvas->SetSize(16, 16); // what is measured is the store, not the drawing
    // From a trimmed heap: pages the cases before (and the canvas) freed would otherwise take
    // the new points without the resident size growing.
    ReturnFreedMemory();
    const double before = ResidentBytes();
    DrawCutInto(shortOnes.engine, 50);
    const double resident = (ResidentBytes() - before) / double(kPoints);
    const double stored = double(shortOnes.engine.StoredBytes()) / double(kPoints);
    Row("memory_short_strokes", resident, stored, resident / stored, "B/pt", "<= 24 B/pt",
        resident <= 24);
    std::printf("  (ours: growth of the resident set per point; baseline column: bytes the "
                "strokes hold per point)\n");
    shortOnes.canvas->SetSize(kCanvas.width(), kCanvas.height());
    TBench longOnes(PlainSettings());
    longOnes.canvas->SetSize(16, 16);
    DrawCutInto(longOnes.engine, 10'000);
    longOnes.canvas->SetSize(kCanvas.width(), kCanvas.height());
    const TPaired p = Paired(
        9, [&] { return Time([&] { shortOnes.engine.RedrawAll(); }); },
        [&] { return Time([&] { longOnes.engine.RedrawAll(); }); });
    Row("redraw_short_strokes", p.ours * 1e3, p.baseline * 1e3, p.ratio, "ms", "ratio <= 1.5",
        p.ratio <= 1.5);
    std::printf("  (baseline of redraw_short_strokes: the same points in strokes of 10,000)\n");
}

// Runs every case, or the one named with --only=NAME.
void RunCases(int argc, char** argv) {
    std::string only;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--memory_open_child=", 20) == 0)
            OpenInChild(QString::fromLocal8Bit(argv[i] + 20),
                        i + 1 < argc && std::strcmp(argv[i + 1], "--memory_open_old") == 0);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
        if (std::strcmp(argv[i], "--checks_only") == 0) gChecksOnly = true;
    }
    const auto want = [&](const char* name) { return only.empty() || only == name; };
    std::printf("bench_drawing: %d cores, medians of paired repetitions\n",
                TWorkerPool::Shared().Concurrency());
    if (gChecksOnly) {
        RedrawPatternCase(2000);
        RedrawCase();
        RedrawWithFillsCase();
        MirrorFillCase();
        RescaleCase();
        UndoRedoCase(200'000, 1'000, 0);
        MemoryOpenCase(1'000'000);
        BigRedrawCase();
        std::printf("%d checks failed\n", gFailedChecks);
        std::exit(gFailedChecks ? 1 : 0);
    }
    // "move" runs every move case; each can be run alone by its own name too.
    const auto wantMove = [&](const char* name) { return want("move") || only == name; };
    const QRect area(QPoint(0, 0), kCanvas);
    if (wantMove("move_worst"))
        MoveCase("move_worst", HeavySettings(), WanderingPath(4001, area, kSeed), {100, 0}, true,
                 200);
    if (wantMove("move_default"))
        MoveCase("move_default", RosetteKaleidoscopeSettings(), WanderingPath(4001, area, kSeed),
                 {10, 0}, false, 2000);
    if (wantMove("move_flick_worst"))
        MoveCase("move_flick_worst", HeavySettings(), FlickPath(4001), {0, 0.3}, false, 200);
    if (wantMove("move_jump_worst"))
        MoveCase("move_jump_worst", HeavySettings(), JumpPath(401), {0, 0.85}, false, 20);
    // One hand move under p6m with 100-pixel cells: some 3,400 images of the segment.
    if (wantMove("move_p6m"))
        MoveCase("move_p6m", P6mSettings(), WanderingPath(401, area, kSeed), {0, 0.2}, false, 10, 3,
                 0.2);
    if (want("redraw_p6m")) RedrawPatternCase(PatternPoints());
    // Before the cases that free much memory, which a later stroke would take up again.
    if (want("memory")) {
        MemoryCase();
        StrokeLengthCase();
    }
    if (want("short")) ShortStrokesCase();
    if (want("clear")) MemoryAfterClearCase();
    if (want("redraw")) RedrawCase();
    if (want("redraw_10M")) BigRedrawCase();
    if (want("redraw_with_fills")) RedrawWithFillsCase();
    if (want("mirror_fill")) MirrorFillCase();
    if (want("rescale")) RescaleCase();
    if (want("resize")) ResizeCase();
    if (want("undo")) UndoRedoCase(10'000'000, 10'000, 21);
    if (want("open")) MemoryOpenCase(50'000'000);
    if (gFailedChecks) {
        WriteSummaryRows();
        std::exit(1);
    }
}

} // namespace
} // namespace skrivel

int main(int argc, char** argv) {
    using namespace skrivel;
    return BenchMain(argc, argv, {nullptr, RunCases, nullptr});
}
