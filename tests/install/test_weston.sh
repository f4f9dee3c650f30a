#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the program under a headless Wayland compositor and checks that, with no one to
# activate its window, it starts up all the same: the title it hands the compositor becomes
# "Skrivel 2", blanks and the attribution. With a third argument, a screenshot is saved there.
# Arguments: the program, the folder for scratch files[, the screenshot].
set -euo pipefail
program=$1 scratch=$2 shot=${3:-}

skip() {
    echo "SKIPPED: $*"
    exit 77
}
command -v weston >/dev/null || skip "weston is missing: run tools/install-deps --test"
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
[ -e "$plugins/platforms/libqwayland-generic.so" ] || skip "qt6-wayland is missing: run tools/install-deps --test"

rm -rf "$scratch"
mkdir -p -m 700 "$scratch/runtime"
export XDG_RUNTIME_DIR=$scratch/runtime
socket=skrivel-test
weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 --socket=$socket \
    --no-config --idle-time=0 ${shot:+--debug} >"$scratch/weston.log" 2>&1 &
compositor=$!
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    kill "$compositor" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    kill -0 "$compositor" 2>/dev/null || { cat "$scratch/weston.log"; echo "FAIL: weston did not start"; exit 1; }
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || { echo "FAIL: weston opened no socket"; exit 1; }

# The client's side of the conversation shows every title the program sets.
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    "$program" >"$scratch/program.log" 2>&1 &
program_pid=$!
titled=0
for _ in $(seq 150); do
    if grep -q 'set_title("Skrivel 2 .*Draw, spin and mirror' "$scratch/program.log"; then
        titled=1
        break
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
grep -o 'set_title("[^"]*")' "$scratch/program.log" | sed 's/   */ … /' || true
if [ "$titled" -ne 1 ]; then
    grep -v '^\[' "$scratch/program.log" | tail -20
    echo "FAIL: the window's title never became the built caption"
    exit 1
fi
if [ -n "$shot" ]; then
    sleep 1
    (cd "$scratch" && WAYLAND_DISPLAY=$socket weston-screenshooter)
    mv "$scratch"/wayland-screenshot-*.png "$shot"
fi
echo "The title was built with no activation under weston"
