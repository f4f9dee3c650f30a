// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/Summary.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

namespace skrivel {

namespace {

// Collects benchmark results in memory and writes them as tab-separated text. The ratio, bound and
// floor helpers work out a verdict and hand the row to AddSummaryRow. TakeSummaryFlag sets
// outFile, which WriteSummaryRows reads, so it must run first. Nothing here is locked.
std::vector<TSummaryRow> rows;
std::string outFile;

std::string Number(double v) {
    char buffer[64];
    // For display only: 20000 becomes "2e+04", while the verdicts compare the unrounded limit.
    std::snprintf(buffer, sizeof buffer, "%.4g", v);
    return buffer;
}

} // namespace

void AddSummaryRow(const TSummaryRow& row) {
    rows.push_back(row);
}

void AddRatioRow(const std::string& name, double ours, double baseline, const std::string& unit,
                 double maxRatio) {
    const double ratio = baseline > 0 ? ours / baseline : 0;
    // The 0 stored without a baseline would pass a limit such as 1.1, so Met also needs a positive
    // baseline.
    AddSummaryRow({name, ours, baseline, ratio, unit, "ratio <= " + Number(maxRatio),
                   baseline > 0 && ratio <= maxRatio});
}

void AddBoundRow(const std::string& name, double ours, double baseline, const std::string& unit,
                 double maxOurs) {
    AddSummaryRow({name, ours, baseline, baseline > 0 ? ours / baseline : 0, unit,
                   "<= " + Number(maxOurs) + " " + unit, ours <= maxOurs});
}

void AddFloorRow(const std::string& name, double ours, double baseline, const std::string& unit,
                 double minOurs) {
    AddSummaryRow({name, ours, baseline, baseline > 0 ? ours / baseline : 0, unit,
                   ">= " + Number(minOurs) + " " + unit, ours >= minOurs});
}

void TakeSummaryFlag(int& argc, char** argv) {
    const char* flag = "--summary_out=";
    // Kept arguments slide down over flags: {prog, --summary_out=a, x} becomes {prog, x} with argc
    // 2. If the flag repeats, the last one wins.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
            outFile = argv[i] + std::strlen(flag);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

void WriteSummaryRows() {
    if (outFile.empty()) return;
    // Replaces the file's contents; rows is never cleared, so a second call writes them all again.
    std::FILE* f = std::fopen(outFile.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", outFile.c_str());
        return;
    }
    for (const TSummaryRow& r : rows)
        std::fprintf(f, "%s\t%.9g\t%.9g\t%.9g\t%s\t%s\t%d\n", r.Case.c_str(), r.Ours, r.Baseline,
                     r.Ratio, r.Unit.c_str(), r.Target.c_str(), r.Met ? 1 : 0);
    std::fclose(f);
}

} // namespace skrivel
