// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Memory.h"
#include "bench/BenchSupport.h"
#include "bench/Summary.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <functional>

namespace skrivel {

// What one benchmark program does; the rest of its main is the same for every program.
struct TBenchProgram {
    // Registers the benchmark library's cases, with the application object made; empty for a
    // program that times its cases itself.
    std::function<void(int argc, char** argv)> Register;
    // Runs the cases, given the command line without the flags taken; by default the library
    // runs what was registered.
    std::function<void(int argc, char** argv)> Run;
    // Prints the summary and adds its rows.
    std::function<void()> Summarise;
};

// The summary flag taken, the offscreen platform unless one was chosen, the application object,
// the cases, the summary, its rows written last.
template <typename TApp = QGuiApplication>
int BenchMain(int argc, char** argv, TBenchProgram program) {
    // The program's own allocator settings, as its main makes them.
    SetAllocatorBounds();
    TakeSummaryFlag(argc, argv);
    UseOffscreenUnlessSet();
    TApp app(argc, argv);
    const bool library = bool(program.Register);
    if (library) {
        program.Register(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    }
    if (program.Run)
        program.Run(argc, argv);
    else
        benchmark::RunSpecifiedBenchmarks();
    if (program.Summarise) program.Summarise();
    if (library) benchmark::Shutdown();
    WriteSummaryRows();
    return 0;
}

} // namespace skrivel
