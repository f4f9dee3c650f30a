#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Every C++ file is as the root's .clang-format lays it out, with the clang-format Debian ships;
# the output names each file and place that differs. Argument: the source folder.
set -euo pipefail
if ! command -v clang-format >/dev/null; then
    echo "SKIPPED: clang-format is missing: run tools/install-deps --test"
    exit 77
fi
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
clang-format --version
clang-format --dry-run --Werror "${files[@]}"
echo "${#files[@]} files as .clang-format lays them out"
