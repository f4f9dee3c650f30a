// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/BenchSupport.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace skrivel {

namespace {
// Registers benchmark cases with shared options and keeps their median times while the usual table
// is printed, for summary lines after the run. Register reads defaultRepetitions when it is
// called, so a change reaches only cases registered later. ReportRuns stores the medians in
// milliseconds, and PrintFrameLine looks them up and sets them against the length of a 60 Hz
// frame.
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
        // rfind from position 0 matches only at the start: for --rows, the argument --rows=3
        // counts and --rowsize does not.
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
        // Dividing by the unit's multiplier gives seconds, then 1e3 makes milliseconds: 2500 us /
        // 1e6 * 1e3 = 2.5. A later report with the same function name replaces the entry.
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
    // A median of 8.333 ms prints as about 50% of the frame; one exactly as long as the frame
    // counts as over budget.
    std::printf("  %-44s %9.3f ms  %6.2f%% of a 60 Hz frame  %s\n", what.c_str(), ms,
                100.0 * ms / kFrameMs, ms < kFrameMs ? "ok" : "OVER BUDGET");
}

} // namespace skrivel
