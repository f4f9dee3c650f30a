// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench/Summary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace skrivel {

// Seconds taken by our side and the baseline's in repetitions run in pairs, so that both see
// the same machine load.
struct TPairedTimes {
    std::vector<double> Ours, Baseline;

    static double Median(std::vector<double> v) {
        if (v.empty()) return 0;
        const std::size_t mid = v.size() / 2;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(mid), v.end());
        double m = v[mid];
        if (v.size() % 2 == 0)
            m = (m + *std::max_element(v.begin(), v.begin() + std::ptrdiff_t(mid))) / 2;
        return m;
    }
    double MedianOurs() const { return Median(Ours); }
    double MedianBaseline() const { return Median(Baseline); }
    // The median of the ratios of the pairs, less sensitive to slow phases than a ratio of
    // medians.
    double MedianRatio() const {
        std::vector<double> r;
        for (std::size_t i = 0; i < Ours.size() && i < Baseline.size(); ++i)
            if (Baseline[i] > 0) r.push_back(Ours[i] / Baseline[i]);
        return Median(r);
    }
    // Spread of our times: (third quartile - first) / median.
    double Spread(const std::vector<double>& v) const {
        if (v.size() < 4) return 0;
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        const double m = Median(v);
        return m > 0 ? (s[s.size() * 3 / 4] - s[s.size() / 4]) / m : 0;
    }
};

// Repetitions run in pairs without the benchmark library, which side goes first alternating;
// each side returns its own figure for one repetition.
inline TPairedTimes MeasurePairs(int pairs, const std::function<double()>& ours,
                                 const std::function<double()>& baseline) {
    TPairedTimes times;
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0) {
            times.Ours.push_back(ours());
            times.Baseline.push_back(baseline());
        } else {
            times.Baseline.push_back(baseline());
            times.Ours.push_back(ours());
        }
    }
    return times;
}

// Every case's pairs, by case name, for the summary after the run.
inline std::map<std::string, TPairedTimes>& PairedResults() {
    static std::map<std::string, TPairedTimes> results;
    return results;
}

inline double SecondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One benchmark iteration is one pair, the side that goes first alternating, then `between`
// untimed. The time reported to the benchmark library is ours; the baseline's median and the
// ratio are counters.
inline void RunPairs(benchmark::State& state, const std::string& name,
                     const std::function<void()>& ours, const std::function<void()>& baseline,
                     const std::function<void()>& between = {}) {
    TPairedTimes& times = PairedResults()[name];
    bool oursFirst = true;
    for (auto _ : state) {
        double a, b;
        if (oursFirst) {
            a = SecondsOf(ours);
            b = SecondsOf(baseline);
        } else {
            b = SecondsOf(baseline);
            a = SecondsOf(ours);
        }
        oursFirst = !oursFirst;
        if (between) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
        times.Ours.push_back(a);
        times.Baseline.push_back(b);
        state.SetIterationTime(a);
    }
    state.counters["baseline_ms"] = times.MedianBaseline() * 1e3;
    state.counters["ratio"] = times.MedianRatio();
}

// Registers a paired case: a fixed number of pairs, manual time, one repetition unless the
// command line asks for more.
inline benchmark::internal::Benchmark* RegisterPaired(const std::string& name, int pairs,
                                                      std::function<void(benchmark::State&)> body) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(),
                                           [body](benchmark::State& state) { body(state); });
    b->UseManualTime()->Iterations(pairs)->Unit(benchmark::kMillisecond);
    return b;
}

// One line per case that ran: medians of both sides, the ratio of the pairs, the spread.
// The summary row of a paired case, in ms against its target ratio; a case that failed its
// check gets a failed row with the reason.
inline void AddPairedRow(const char* name, double target,
                         const std::map<std::string, std::string>& failures) {
    if (const auto failed = failures.find(name); failed != failures.end()) {
        std::printf("  %s: %s\n", name, failed->second.c_str());
        AddSummaryRow({name, 0, 0, 0, "ms", failed->second, false});
        return;
    }
    const auto it = PairedResults().find(name);
    if (it == PairedResults().end()) return;
    AddRatioRow(name, it->second.MedianOurs() * 1e3, it->second.MedianBaseline() * 1e3, "ms",
                target);
}

inline void PrintPairedLine(const std::string& name, const std::string& what) {
    const auto it = PairedResults().find(name);
    if (it == PairedResults().end()) return;
    const TPairedTimes& t = it->second;
    std::printf("  %-34s ours %9.3f ms  baseline %9.3f ms  ratio %.3f  (%zu pairs, spread "
                "%.0f%% / %.0f%%)\n",
                what.c_str(), t.MedianOurs() * 1e3, t.MedianBaseline() * 1e3, t.MedianRatio(),
                t.Ours.size(), 100 * t.Spread(t.Ours), 100 * t.Spread(t.Baseline));
}

} // namespace skrivel
