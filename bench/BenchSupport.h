// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace skrivel {

// The canvas the window benchmark draws on.
inline constexpr QSize kMoveCanvas{800, 700};

// Registers a benchmark with the common options: wall time, repeated, aggregates only.
benchmark::internal::Benchmark* Register(const std::string& name,
                                         std::function<void(benchmark::State&)> body);
// Repetitions for Register; 0 leaves it to --benchmark_repetitions.
void SetDefaultRepetitions(int repetitions);
// Sets QT_QPA_PLATFORM=offscreen unless the caller chose a platform.
void UseOffscreenUnlessSet();
// True when the command line names the flag (as --flag or --flag=value).
bool HasFlag(int argc, char** argv, const std::string& flag);

// The usual table, plus the medians kept by benchmark name for the summary.
class TMedianReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: counters inline, no colour codes in logs.
    TMedianReporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& reports) override;
    // Median wall time in milliseconds, or a negative value when the benchmark did not run.
    double MedianMs(const std::string& name) const;
    bool Has(const std::string& name) const { return medians_.count(name) != 0; }
    int Repetitions() const { return repetitions_; }

private:
    std::map<std::string, double> medians_;
    int repetitions_ = 0;
};

// Summary lines, printed after the table.
inline constexpr double kFrameMs = 1000.0 / 60.0;
void PrintFrameLine(const TMedianReporter& r, const std::string& name, const std::string& what);

} // namespace skrivel
