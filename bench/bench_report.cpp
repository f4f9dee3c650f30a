// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Gathers the rows the benchmark programs wrote, prints them as one table and writes them as
// JSON: bench_report OUT.json ROWS...

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each input line becomes a Row only if it yields seven tab-separated fields: name, ours,
// baseline, ratio, unit, target and met. Other lines are passed over. Rows keep the order of the
// arguments and of the lines within them, and main walks them twice, for the table and then for
// the JSON. Missed targets show in the output but leave the exit code at 0.
struct Row {
    std::string name, unit, target;
    double ours = 0, baseline = 0, ratio = 0;
    bool met = false;
};

// Quotes and backslashes get a backslash, so a"b becomes "a\"b". Tabs and newlines cannot occur in
// the fields passed here, which were split at them.
std::string Json(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_report OUT.json ROWS...\n");
        return 2;
    }
    std::vector<Row> rows;
    // Inputs start at the second argument, since the first is the output. A file that cannot be
    // opened gives no lines and adds no rows.
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i]);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            Row r;
            std::string ours, baseline, ratio, met;
            if (std::getline(fields, r.name, '\t') && std::getline(fields, ours, '\t') &&
                std::getline(fields, baseline, '\t') && std::getline(fields, ratio, '\t') &&
                std::getline(fields, r.unit, '\t') && std::getline(fields, r.target, '\t') &&
                std::getline(fields, met, '\t')) {
                // Each of these three fields must begin with a number, as std::stod throws
                // otherwise.
                r.ours = std::stod(ours);
                r.baseline = std::stod(baseline);
                r.ratio = std::stod(ratio);
                r.met = met == "1";
                rows.push_back(r);
            }
        }
    }
    std::printf("\n%-22s | %14s | %14s | %8s | %-22s | %s\n", "case", "ours", "baseline", "ratio",
                "target", "met");
    std::printf("%s\n", std::string(100, '-').c_str());
    int missed = 0;
    for (const Row& r : rows) {
        const std::string ours = std::to_string(r.ours).substr(0, 10) + " " + r.unit;
        // A baseline of 0 means there is nothing to compare with and prints as a dash; the JSON
        // still carries the 0.
        const std::string base =
            r.baseline > 0 ? std::to_string(r.baseline).substr(0, 10) + " " + r.unit : "-";
        std::printf("%-22s | %14s | %14s | %8.3f | %-22s | %s\n", r.name.c_str(), ours.c_str(),
                    base.c_str(), r.ratio, r.target.c_str(), r.met ? "yes" : "NO");
        missed += !r.met;
    }
    std::ofstream out(argv[1]);
    out << "[\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // JSON allows no comma after the last element. With no rows the brackets alone still form
        // a valid empty array.
        out << "  {\"case\": " << Json(r.name) << ", \"ours\": " << r.ours
            << ", \"baseline\": " << r.baseline << ", \"ratio\": " << r.ratio
            << ", \"unit\": " << Json(r.unit) << ", \"target\": " << Json(r.target)
            << ", \"met\": " << (r.met ? "true" : "false") << "}"
            << (i + 1 < rows.size() ? "," : "") << "\n";
    }
    out << "]\n";
    std::printf("\n%zu rows, %d not met; written to %s\n", rows.size(), missed, argv[1]);
    return 0;
}
