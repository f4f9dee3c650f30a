#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs lintian on the package; an error fails, warnings and notes are shown.
# Argument: the folder holding the package.
set -euo pipefail
if ! command -v lintian >/dev/null; then
    echo "SKIPPED: lintian is missing: run tools/install-deps --test"
    exit 77
fi
deb=$(ls "$1"/skrivel2_*.deb)
# It warns about running as root, which changes nothing here.
lintian --fail-on error --display-info "$deb" 2> >(grep -v 'root privileges' >&2)
echo "lintian reports no error on $(basename "$deb")"
