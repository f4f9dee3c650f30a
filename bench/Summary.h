// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace skrivel {

// One line of the benchmark summary: our figure, the baseline's measured in the same run, and
// whether the target is met. Ratio is ours over the baseline (0 where there is no baseline).
struct TSummaryRow {
    std::string Case;
    double Ours = 0;
    double Baseline = 0;
    double Ratio = 0;
    std::string Unit;
    std::string Target;
    bool Met = false;
};

// Keeps a row for this program's summary file.
void AddSummaryRow(const TSummaryRow& row);

// A row whose target is an upper bound on the ratio ours / baseline.
void AddRatioRow(const std::string& name, double ours, double baseline, const std::string& unit,
                 double maxRatio);
// A row whose target is an upper bound on our own figure; the baseline is shown for scale.
void AddBoundRow(const std::string& name, double ours, double baseline, const std::string& unit,
                 double maxOurs);
// A row whose target is a lower bound on our own figure.
void AddFloorRow(const std::string& name, double ours, double baseline, const std::string& unit,
                 double minOurs);

// Writes the rows kept so far to the file named by --summary_out=FILE on the command line, one
// tab-separated row a line; does nothing without that flag. The flag is removed from argv so
// the benchmark library does not see it.
void TakeSummaryFlag(int& argc, char** argv);
void WriteSummaryRows();

} // namespace skrivel
