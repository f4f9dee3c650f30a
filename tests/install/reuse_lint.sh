#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Every file of the source tree states its copyright and licence, as `reuse lint` checks.
# Argument: the source folder.
set -euo pipefail
if ! command -v reuse >/dev/null; then
    echo "SKIPPED: reuse is missing: run tools/install-deps --test"
    exit 77
fi
cd "$1"
reuse lint
