// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What the sanitizers do at run time, built into every test program of the sanitized build so
// that ctest and tools/fuzz run alike without any environment. Settings given in ASAN_OPTIONS,
// LSAN_OPTIONS or UBSAN_OPTIONS still come on top of these.

extern "C" {

// Leaks are always looked for at exit; globals must not be read before they are built.
const char* __asan_default_options() {
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1";
}

// Every leak counts: neither Qt nor anything else needs a suppression today. Add one here only
// for a leak that is Qt's own, each with a line saying which and why.
const char* __lsan_default_suppressions() {
    return "";
}

// A finding shows where it happened; the build makes every finding end the program.
const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
}
