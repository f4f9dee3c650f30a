#!/usr/bin/env bash
# Every file of the source tree states its copyright and licence, as `reuse lint` checks.
# Argument: the source folder.
set -euo pipefail
if ! command -v reuse >/dev/null; then
    echo "SKIPPED: reuse is missing: run tools/install-deps"
    exit 77
fi
cd "$1"
reuse lint
