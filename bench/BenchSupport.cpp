#include "bench/BenchSupport.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

int LinesPerSegment(const TBenchSettings& settings) {
    int lines = 1;
    if (settings.rotateActive && settings.rotateTimes > 0) lines += settings.rotateTimes;
    if (settings.kaleidoscopeActive && settings.mirrorAngle > 0)
        lines += 2 * ((360 / settings.mirrorAngle) / 2);
    return lines;
}

TBenchSettings PlainSettings() {
    return TBenchSettings{};
}

TBenchSettings RosetteSettings() {
    TBenchSettings s;
    s.rotateActive = true;
    return s;
}

TBenchSettings KaleidoscopeSettings() {
    TBenchSettings s;
    s.kaleidoscopeActive = true;
    return s;
}

TBenchSettings RosetteKaleidoscopeSettings() {
    TBenchSettings s;
    s.rotateActive = true;
    s.kaleidoscopeActive = true;
    return s;
}

TBenchSettings HeavySettings() {
    TBenchSettings s;
    s.penWidth = 10;
    s.rotateActive = true;
    s.rotateTimes = 100;
    s.kaleidoscopeActive = true;
    s.mirrorAngle = 1;
    return s;
}

std::vector<TSettingsCase> MoveCases() {
    return {{"plain", PlainSettings()},
            {"rosette", RosetteSettings()},
            {"kaleidoscope", KaleidoscopeSettings()},
            {"heavy", HeavySettings()}};
}

std::vector<QPoint> WanderingPath(std::size_t count, const QRect& area, std::uint32_t seed,
                                  int margin) {
    // mt19937 is specified bit for bit, and the conversion to [0, 1) is ours, so the path is the
    // same with every standard library.
    std::mt19937 gen(seed);
    const auto uniform = [&gen] { return gen() / 4294967296.0; };
    const QRect inner = area.adjusted(margin, margin, -margin, -margin);
    double x = inner.left() + uniform() * inner.width();
    double y = inner.top() + uniform() * inner.height();
    double heading = uniform() * 2 * std::numbers::pi;
    std::vector<QPoint> path;
    path.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        path.emplace_back(int(std::lround(x)), int(std::lround(y)));
        // A mouse sampled at a steady hand: 2 to 8 pixels a move, turning gently.
        heading += (uniform() - 0.5) * 0.6;
        const double step = 2.0 + 6.0 * uniform();
        x += std::cos(heading) * step;
        y += std::sin(heading) * step;
        if (x < inner.left() || x > inner.right()) {
            heading = std::numbers::pi - heading;
            x = std::clamp<double>(x, inner.left(), inner.right());
        }
        if (y < inner.top() || y > inner.bottom()) {
            heading = -heading;
            y = std::clamp<double>(y, inner.top(), inner.bottom());
        }
    }
    return path;
}

std::int64_t DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return std::int64_t(std::max(a.width() * a.height(), 1));
    std::int64_t n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            n += ((ra[x] ^ rb[x]) & 0x00FFFFFFu) != 0;
    }
    return n;
}

namespace {
int defaultRepetitions = 10;
}

void SetDefaultRepetitions(int repetitions) {
    defaultRepetitions = repetitions;
}

benchmark::internal::Benchmark* Register(const std::string& name,
                                         std::function<void(benchmark::State&)> body) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(),
                                           [body](benchmark::State& state) { body(state); });
    // Wall time: a frame is wall time, and painting is single-threaded anyway.
    b->UseRealTime()->Unit(benchmark::kMicrosecond)->ReportAggregatesOnly(true);
    if (defaultRepetitions > 0) b->Repetitions(defaultRepetitions);
    return b;
}

void UseOffscreenUnlessSet() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool HasFlag(int argc, char** argv, const std::string& flag) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == flag || arg.rfind(flag + "=", 0) == 0) return true;
    }
    return false;
}

void TMedianReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        if (run.error_occurred) continue;
        // With a single repetition there are no aggregates; the one run is the median.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single) continue;
        medians_[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
        repetitions_ = std::max<int>(repetitions_, int(run.repetitions));
    }
}

double TMedianReporter::MedianMs(const std::string& name) const {
    const auto it = medians_.find(name);
    return it == medians_.end() ? -1.0 : it->second;
}

void PrintFrameLine(const TMedianReporter& r, const std::string& name, const std::string& what) {
    if (!r.Has(name)) return;
    const double ms = r.MedianMs(name);
    std::printf("  %-44s %9.3f ms  %6.2f%% of a 60 Hz frame  %s\n", what.c_str(), ms,
                100.0 * ms / kFrameMs, ms < kFrameMs ? "ok" : "OVER BUDGET");
}

void PrintTimeLine(const TMedianReporter& r, const std::string& name, const std::string& what) {
    if (!r.Has(name)) return;
    std::printf("  %-44s %9.3f ms\n", what.c_str(), r.MedianMs(name));
}

void PrintRatioLine(const TMedianReporter& r, const std::string& ours, const std::string& peer,
                    const std::string& what) {
    if (!r.Has(ours) || !r.Has(peer)) return;
    const double a = r.MedianMs(ours), b = r.MedianMs(peer);
    std::printf("  %-44s %9.3f ms vs %9.3f ms  peer/ours = %.2fx\n", what.c_str(), a, b,
                a > 0 ? b / a : 0.0);
}
