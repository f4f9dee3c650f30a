// How fast the engine draws: a live move with each kind of copies, a full redraw, flood fill;
// and the peers that show what keeping one painter open and filling by spans are worth.

#include "bench/BenchSupport.h"
#include "bench/NaiveQueueFill.h"
#include "bench/TNaivePainterCanvas.h"
#include "drawing/TDrawingEngine.h"
#include "raster/TCanvas.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Pixels.h"
#include "testkit/core/Presets.h"

#include <QGuiApplication>
#include <QLine>

#include <cstdio>
#include <random>

namespace skrivel {
namespace {

constexpr std::size_t kPathPoints = 4000;
constexpr std::uint32_t kPathSeed = 20240601;

// An engine over its own canvas, centred and with the mirror fan derived, as after a press.
struct TBench {
    TDrawSettings settings;
    std::shared_ptr<TCanvas> canvasPtr;
    TCanvas& canvas;
    TDrawingEngine engine;

    TBench(const TDrawSettings& s, QSize size)
        : settings(s), canvasPtr(std::make_shared<TCanvas>(size.width(), size.height())),
          canvas(*canvasPtr), engine(canvasPtr) {
        engine.SetSettings(settings);
        engine.CanvasResized(size.width(), size.height());
        engine.DeriveMirrorFan();
        canvas.TakeDirty();
    }

    void Stroke(const std::vector<QPoint>& path) {
        engine.BeginStroke(path[0].x(), path[0].y());
        for (std::size_t i = 1; i < path.size(); ++i)
            engine.AddPoint(path[i].x(), path[i].y());
        engine.EndStroke();
    }

    // What the view does once per event: take the changed area and read the finished pixels,
    // which closes the painter.
    void Show() {
        canvas.TakeDirty();
        benchmark::DoNotOptimize(canvas.Image().constBits());
    }
};

// One live move: a point is added and its segment drawn with all copies, then shown. The
// stroke restarts at the path's end so it never grows without bound.
void Move(benchmark::State& state, const TDrawSettings& settings) {
    TBench b(settings, kMoveCanvas);
    const auto path = WanderingPath(kPathPoints, QRect(QPoint(0, 0), kMoveCanvas), kPathSeed);
    b.engine.BeginStroke(path[0].x(), path[0].y());
    std::size_t i = 0;
    for (auto _ : state) {
        if (++i == path.size()) {
            b.engine.EndStroke();
            b.engine.Clear();
            b.engine.BeginStroke(path[0].x(), path[0].y());
            i = 1;
        }
        b.engine.AddPoint(path[i].x(), path[i].y());
        b.Show();
    }
    state.counters["lines"] = LinesPerSegment(settings);
}

// The lines of every segment of the path, recorded from the engine drawing it live, so the
// peer can draw exactly the same picture.
std::vector<std::vector<QLine>> PathLines(const TDrawSettings& settings,
                                          const std::vector<QPoint>& path) {
    TBench b(settings, kMoveCanvas);
    std::vector<std::vector<QLine>> segments;
    b.canvas.SetLineObserver(
        [&](QPoint from, QPoint to) { segments.back().emplace_back(from, to); });
    b.engine.BeginStroke(path[0].x(), path[0].y());
    for (std::size_t i = 1; i < path.size(); ++i) {
        segments.emplace_back();
        b.engine.AddPoint(path[i].x(), path[i].y());
    }
    b.engine.EndStroke();
    return segments;
}

template <typename Canvas> void DrawLines(Canvas& canvas, const std::vector<QLine>& lines) {
    for (const QLine& l : lines) {
        canvas.MoveTo(l.x1(), l.y1());
        canvas.LineTo(l.x2(), l.y2());
    }
}

// The heavy segment's lines, drawn through TCanvas (one painter per shown move) or through
// the peer (a painter per line). The label says whether both agree with the engine's pixels.
void HeavyLines(benchmark::State& state, int penWidth, bool naive) {
    TDrawSettings settings = HeavySettings();
    settings.Pen.Width = penWidth;
    TBench engineBench(settings, kMoveCanvas);
    const auto path = WanderingPath(kPathPoints / 4, QRect(QPoint(0, 0), kMoveCanvas), kPathSeed);
    const auto segments = PathLines(settings, path);

    // A few segments three ways: engine, TCanvas with our lines, peer with our lines.
    constexpr std::size_t kChecked = 24;
    engineBench.Stroke(std::vector<QPoint>(path.begin(), path.begin() + kChecked + 1));
    engineBench.engine.ClearImage();
    for (std::int32_t k = 1; k <= std::int32_t(kChecked); ++k)
        engineBench.engine.DrawSegment(0, k);
    TCanvas ours(kMoveCanvas.width(), kMoveCanvas.height());
    TNaivePainterCanvas peer(kMoveCanvas.width(), kMoveCanvas.height());
    ours.SetPenWidth(penWidth);
    ours.SetPenColor(settings.Pen.Color);
    peer.SetPen(penWidth, settings.Pen.Color);
    for (std::size_t k = 0; k < kChecked; ++k) {
        DrawLines(ours, segments[k]);
        DrawLines(peer, segments[k]);
    }
    const std::int64_t offEngine = DifferingPixels(engineBench.canvas.Image(), ours.Image());
    const std::int64_t offPeer = DifferingPixels(ours.Image(), peer.Image());
    state.SetLabel(offEngine == 0 && offPeer == 0
                       ? "same pixels as the engine"
                       : "differs: " + std::to_string(offEngine) + " px from the engine, " +
                             std::to_string(offPeer) + " px peer");

    std::size_t i = 0;
    if (naive) {
        for (auto _ : state) {
            DrawLines(peer, segments[i]);
            benchmark::DoNotOptimize(peer.Image().constBits());
            if (++i == segments.size()) i = 0;
        }
    } else {
        for (auto _ : state) {
            DrawLines(ours, segments[i]);
            ours.TakeDirty();
            benchmark::DoNotOptimize(ours.Image().constBits());
            if (++i == segments.size()) i = 0;
        }
    }
    state.counters["lines"] = double(segments[0].size());
}

// A finished drawing of strokes of 200 points, drawn with the bench's settings.
void BuildDrawing(TBench& b, QSize size, std::uint32_t strokes) {
    for (std::uint32_t s = 0; s < strokes; ++s)
        b.Stroke(WanderingPath(200, QRect(QPoint(0, 0), size), kPathSeed + 1 + s));
}

void Redraw(benchmark::State& state) {
    TBench b(RosetteKaleidoscopeSettings(), kMoveCanvas);
    BuildDrawing(b, kMoveCanvas, 50);
    std::int64_t segments = 0;
    for (std::int32_t i = 0; i < b.engine.StrokeCount(); ++i)
        segments += b.engine.Stroke(i).LastIndex();
    for (auto _ : state) {
        b.engine.RedrawAll();
        b.Show();
    }
    state.counters["segments"] = double(segments);
    state.counters["lines"] = double(segments * LinesPerSegment(b.settings));
}

enum class TFillScene { Whole, Noise, Drawing };

// A 1600x1000 canvas: blank, sown with 25% black pixels (very short runs, the hard case for a
// span fill), or a drawing. Returns the seed point of the fill.
QPoint PrepareFill(TBench& b, TFillScene scene) {
    const int w = b.canvas.Width(), h = b.canvas.Height();
    if (scene == TFillScene::Noise) {
        std::mt19937 gen(kPathSeed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (gen() % 4 == 0) b.canvas.SetPixel(x, y, clBlack);
        b.canvas.SetPixel(w / 2, h / 2, clWhite);
    }
    if (scene != TFillScene::Drawing) return QPoint(w / 2, h / 2);
    // A sparser drawing than the redraw's, whose strokes still cut the background into pockets:
    // fill the largest, as a user filling the background would.
    BuildDrawing(b, kFillCanvas, 8);
    QImage scratch = b.canvas.Image().copy();
    const QRgb white = ColorToRgb(clWhite), marked = ColorToRgb(clBlack);
    QPoint best;
    std::int64_t bestSize = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (scratch.pixel(x, y) != white) continue;
            const std::int64_t size = NaiveQueueFill(scratch, x, y, marked);
            if (size > bestSize) {
                bestSize = size;
                best = QPoint(x, y);
            }
        }
    return best;
}

// Fills the area around the seed, alternating white and red so every iteration does the same
// work without resetting the canvas.
void Fill(benchmark::State& state, TFillScene scene, bool naive) {
    TBench b(RosetteKaleidoscopeSettings(), kFillCanvas);
    const QPoint seed = PrepareFill(b, scene);
    b.Show();
    QImage peerImage = b.canvas.Image().copy();

    // Both fills once from the same picture: they must colour the same pixels.
    b.canvas.SetBrushColor(clRed);
    b.canvas.FloodFill(seed.x(), seed.y(), clWhite);
    const std::int64_t filled = NaiveQueueFill(peerImage, seed.x(), seed.y(), ColorToRgb(clRed));
    const std::int64_t differ = DifferingPixels(b.canvas.Image(), peerImage);
    if (differ != 0) state.SetLabel("differs from the peer by " + std::to_string(differ) + " px");

    TColor current = clRed, next = clWhite;
    if (naive) {
        for (auto _ : state) {
            benchmark::DoNotOptimize(
                NaiveQueueFill(peerImage, seed.x(), seed.y(), ColorToRgb(next)));
            std::swap(current, next);
        }
    } else {
        for (auto _ : state) {
            b.canvas.SetBrushColor(next);
            b.canvas.FloodFill(seed.x(), seed.y(), current);
            b.canvas.TakeDirty();
            std::swap(current, next);
        }
    }
    state.counters["pixels"] = double(filled);
}

void RegisterAll() {
    for (const TSettingsCase& c : MoveCases())
        Register("Move/" + c.name, [s = c.settings](benchmark::State& st) { Move(st, s); });
    const std::pair<int, std::string> widths[] = {{10, "w10"}, {1, "w1"}};
    for (const auto& [width, w] : widths) {
        Register("HeavyLines/" + w + "/one-painter",
                 [width](benchmark::State& st) { HeavyLines(st, width, false); });
        Register("HeavyLines/" + w + "/painter-per-line",
                 [width](benchmark::State& st) { HeavyLines(st, width, true); });
    }
    Register("RedrawAll/50x200/rosette+kaleidoscope", Redraw)->Unit(benchmark::kMillisecond);
    const std::pair<const char*, TFillScene> scenes[] = {{"whole", TFillScene::Whole},
                                                         {"noise", TFillScene::Noise},
                                                         {"drawing", TFillScene::Drawing}};
    for (const auto& [name, scene] : scenes) {
        const std::string n = name;
        const TFillScene sc = scene;
        Register("Fill/" + n + "/span", [sc](benchmark::State& st) { Fill(st, sc, false); });
        Register("Fill/" + n + "/pixel-queue", [sc](benchmark::State& st) { Fill(st, sc, true); });
    }
}

void PrintSummary(const TMedianReporter& r) {
    std::printf("\nSummary: medians of %d repetitions, wall time\n", r.Repetitions());
    std::printf("Live move on %dx%d (add point, draw segment with copies, show):\n",
                kMoveCanvas.width(), kMoveCanvas.height());
    PrintFrameLine(r, "Move/plain", "no copies (1 line)");
    PrintFrameLine(r, "Move/rosette", "rosette 36 deg x 9 (10 lines)");
    PrintFrameLine(r, "Move/kaleidoscope", "kaleidoscope 15/30 (13 lines)");
    PrintFrameLine(r, "Move/heavy", "heavy: spacing 1, x100, width 10 (461 lines)");
    std::printf("Full redraw:\n");
    PrintTimeLine(r, "RedrawAll/50x200/rosette+kaleidoscope",
                  "50 strokes x 200 points, rosette+kaleidoscope");
    std::printf("One painter kept open vs a painter per line (heavy segment):\n");
    PrintRatioLine(r, "HeavyLines/w10/one-painter", "HeavyLines/w10/painter-per-line",
                   "461 lines, width 10");
    PrintRatioLine(r, "HeavyLines/w1/one-painter", "HeavyLines/w1/painter-per-line",
                   "461 lines, width 1");
    std::printf("Span fill vs per-pixel queue fill, %dx%d:\n", kFillCanvas.width(),
                kFillCanvas.height());
    PrintRatioLine(r, "Fill/whole/span", "Fill/whole/pixel-queue", "whole blank canvas");
    PrintRatioLine(r, "Fill/noise/span", "Fill/noise/pixel-queue", "25% black noise");
    PrintRatioLine(r, "Fill/drawing/span", "Fill/drawing/pixel-queue", "background of a drawing");
}

} // namespace
} // namespace skrivel

int main(int argc, char** argv) {
    using namespace skrivel;
    UseOffscreenUnlessSet();
    QGuiApplication app(argc, argv);
    if (HasFlag(argc, argv, "--benchmark_repetitions")) SetDefaultRepetitions(0);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
