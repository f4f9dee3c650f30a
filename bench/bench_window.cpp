// The real window under the offscreen platform: a mouse move on the canvas with heavy settings,
// from the event to the repainted control, as a user's drag goes through Qt.

#include "app/ApplicationInfo.h"
#include "app/TForm1.h"
#include "bench/BenchMain.h"
#include "bench/BenchSupport.h"
#include "bench/Summary.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Presets.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TApplication.h"
#include "widgets/TControls.h"
#include "widgets/TImageControl.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace skrivel {
namespace {

// Counts the paint events the canvas control receives.
class TPaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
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
}

} // namespace
} // namespace skrivel

int main(int argc, char** argv) {
    using namespace skrivel;
    return BenchMain<TApplication>(argc, argv, {RegisterCases, RunCases, Summarise});
}
