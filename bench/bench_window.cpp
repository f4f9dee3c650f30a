// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The real window under the offscreen platform: a mouse move on the canvas with heavy settings,
// from the event to the repainted control, as a user's drag goes through Qt.

#include "app/ApplicationInfo.h"
#include "app/TForm1.h"
#include "bench/BenchMain.h"
#include "bench/BenchSupport.h"
#include "bench/Summary.h"
#include "raster/TCanvas.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Presets.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TApplication.h"
#include "widgets/TControls.h"
#include "widgets/TImageControl.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <QPaintEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace skrivel {
namespace {

// Counts the paint events the canvas control receives and the pixels they repaint.
class TPaintCounter : public QObject {
public:
    int paints = 0;
    std::int64_t pixels = 0, rects = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
                pixels += std::int64_t(r.width()) * r.height();
                ++rects;
            }
        }
        return false;
    }
};

void ApplyHeavy(TForm1& form, bool heavy) {
    const TDrawSettings s = heavy ? HeavySettings() : PlainSettings();
    form.WidthUD->setValue(s.Pen.Width);
    form.RotateTimesUD->setValue(s.Rotation.Times);
    form.RotateCheck->setChecked(s.Rotation.Active);
    form.MirrorAngleUD->setValue(s.Kaleidoscope.MirrorAngle);
    form.KaleidoscopeCheck->setChecked(s.Kaleidoscope.Active);
}

// One move of a left drag: QTest's event through the control's handler into the engine, then
// the event loop until the control has repainted what changed.
void WindowMove(benchmark::State& state, bool heavy) {
    TWindowFixture window;
    if (!window.Show()) std::fprintf(stderr, "window not active\n");
    window.SizeForCanvas(kMoveCanvas);
    TForm1& form = window.Form();
    ApplyHeavy(form, heavy);
    TImageControl* image = form.Image1;
    TPaintCounter counter;
    image->installEventFilter(&counter);
    const QSize size = image->size();
    const auto path = WanderingPath(1000, QRect(QPoint(0, 0), size), 20240601);

    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, path[0]);
    TWindowFixture::Settle();
    std::size_t i = 0;
    std::int64_t unpainted = 0;
    for (auto _ : state) {
        if (++i == path.size()) {
            state.PauseTiming();
            QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, path[i - 1]);
            form.ResetBtn->click();
            QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, path[0]);
            TWindowFixture::Settle();
            state.ResumeTiming();
            i = 1;
        }
        const int before = counter.paints;
        QTest::mouseMove(image, path[i]);
        // The repaint is queued; a bounded number of passes keeps a lost update from hanging.
        for (int pass = 0; pass < 100 && counter.paints == before; ++pass)
            QCoreApplication::processEvents();
        unpainted += counter.paints == before;
    }
    QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, path[i]);
    state.counters["lines"] = heavy ? LinesPerSegment(HeavySettings()) : 1;
    state.SetLabel("canvas " + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                   (unpainted ? ", " + std::to_string(unpainted) + " moves not repainted" : ""));
}

// Pixels the control repaints for each move of a drag at the worst settings, against the
// pixels the move's lines cover (drawn again alone on a blank canvas and counted), and the
// bounding box of those lines, which is what one rectangle a move would repaint.
void RepaintArea() {
    TWindowFixture window;
    if (!window.Show()) std::fprintf(stderr, "window not active\n");
    window.SizeForCanvas(kMoveCanvas);
    TForm1& form = window.Form();
    ApplyHeavy(form, true);
    TImageControl* image = form.Image1;
    TPaintCounter counter;
    image->installEventFilter(&counter);
    const QSize size = image->size();
    const auto path = WanderingPath(301, QRect(QPoint(0, 0), size), 20240602);
    std::vector<TLine> lines;
    form.Canvas().SetLineObserver([&](const TLine& line, const TPen&) { lines.push_back(line); });
    TCanvas ink(size.width(), size.height());
    ink.SetPenWidth(HeavySettings().Pen.Width);
    ink.SetPenColor(clBlack);
    std::int64_t repainted = 0, covered = 0, boxes = 0;
    double worst = 0;
    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, path[0]);
    TWindowFixture::Settle();
    for (std::size_t i = 1; i < path.size(); ++i) {
        lines.clear();
        const std::int64_t before = counter.pixels;
        QTest::mouseMove(image, path[i]);
        TWindowFixture::Settle();
        const std::int64_t painted = counter.pixels - before;
        ink.SetBrushColor(clWhite);
        ink.FillRect(0, 0, size.width(), size.height());
        for (const TLine& l : lines) {
            ink.MoveTo(l.From.x(), l.From.y());
            ink.LineTo(l.To.x(), l.To.y());
        }
        std::int64_t black = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                black += ink.Pixel(x, y) == clBlack;
        const QRect box = ink.LinesBounds(lines, HeavySettings().Pen.Width);
        repainted += painted;
        covered += black;
        boxes += std::int64_t(box.width()) * box.height();
        if (black > 0) worst = std::max(worst, double(painted) / double(black));
    }
    QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, path.back());
    form.Canvas().SetLineObserver(nullptr);
    const double moves = double(path.size() - 1);
    const double ours = double(repainted) / moves, inked = double(covered) / moves;
    std::printf("\nRepainted area per move, worst settings (%d lines, width %d), canvas %dx%d:\n"
                "  repainted %.0f px, lines cover %.0f px (ratio %.2f, worst move %.2f), "
                "their bounding box %.0f px; %.0f rectangles a move\n",
                LinesPerSegment(HeavySettings()), HeavySettings().Pen.Width, size.width(),
                size.height(), ours, inked, ours / inked, worst, double(boxes) / moves,
                double(counter.rects) / moves);
    AddRatioRow("repaint_area", ours, inked, "px", 3);
}

void RegisterCases(int argc, char** argv) {
    TApplication::Title = kApplicationTitle;
    if (HasFlag(argc, argv, "--benchmark_repetitions")) SetDefaultRepetitions(0);
    Register("WindowMove/plain", [](benchmark::State& st) { WindowMove(st, false); });
    Register("WindowMove/heavy", [](benchmark::State& st) { WindowMove(st, true); });
}

TMedianReporter reporter;

void RunCases(int, char**) {
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

void Summarise() {
    std::printf("\nSummary: medians of %d repetitions, wall time\n", reporter.Repetitions());
    std::printf("Mouse move on the real window (handler, drawing and repaint):\n");
    PrintFrameLine(reporter, "WindowMove/plain", "no copies (1 line)");
    PrintFrameLine(reporter, "WindowMove/heavy", "heavy: spacing 1, x100, width 10 (461 lines)");
    RepaintArea();
}

} // namespace
} // namespace skrivel

int main(int argc, char** argv) {
    using namespace skrivel;
    return BenchMain<TApplication>(argc, argv, {RegisterCases, RunCases, Summarise});
}
