#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under a bare X server, drawn on with injected input and killed with SIGKILL
# at seeded random moments, many times (every other time just after the drawing was written):
# after each kill the recovery file must read back as the strokes drawn so far or an earlier state
# of them, and the next start must restore just that.
# Usage: kill_recovery.sh PROGRAM DUMP SEED ROUNDS. Exit 77 (skipped) without Xvfb or xdotool.
set -uo pipefail
program=$1 dump=$2 seed=$3 rounds=$4
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || exit 77
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL (seed $seed, round $round): $*" >&2
    exit 1
}

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
export QT_QPA_PLATFORM=xcb XDG_STATE_HOME=$work/state
folder=$XDG_STATE_HOME/skrivel2
RANDOM=$seed

# The strokes drawn and not lost, one a line as the dump prints them: where each began, from the
# canvas centre.
expected=$work/expected
: >"$expected"
round=0
restores=0

# The canvas centre on the screen, from the window's place (the fixed layout: canvas at 200,12 and
# 425 x 425 in a 640 x 483 window; no window manager moves or maximises it).
canvas_centre() {
    local wid=$1
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    cx=$((X + 200 + 212)) cy=$((Y + 12 + 212))
}

restored_ok() {
    # The left-over file is the strokes drawn or an earlier state: a prefix of them.
    local file=$1
    "$dump" "$file" >"$work/got" 2>"$work/err" || fail "damaged recovery file: $(cat "$work/err")"
    head -n "$(wc -l <"$work/got")" "$expected" | cmp -s - "$work/got" ||
        fail "recovery file is not a state drawn: $(paste -sd' ' "$work/got") vs $(paste -sd' ' "$expected")"
    cp "$work/got" "$expected"
}

for round in $(seq "$rounds"); do
    leftover=$(ls "$folder"/recovery-*.skrivel 2>/dev/null | head -n1)
    if [ -n "$leftover" ]; then
        restored_ok "$leftover"
        restores=$((restores + 1))
    else
        : >"$expected"
    fi
    echo "round $round: $(wc -l <"$expected") strokes to restore"
    "$program" >/dev/null 2>&1 &
    pid=$!
    pids+=($pid)
    wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name 'Skrivel' | head -n1)
    [ -n "$wid" ] || fail "no window"
    sleep 0.5
    if [ -n "$leftover" ]; then
        # The question is up: Enter restores. The waits are long for a loaded machine; they end
        # as soon as what they wait for comes.
        for _ in $(seq 200); do
            [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -ge 2 ] && break
            sleep 0.1
        done
        xdotool key Return
        # Restored: the drawing moves to this process's own file and the old one goes.
        for _ in $(seq 300); do
            files=$(ls "$folder"/recovery-*.skrivel 2>/dev/null)
            [ "$files" != "$leftover" ] && [ "$(echo "$files" | wc -l)" = 1 ] && [ -n "$files" ] && break
            sleep 0.1
        done
        "$dump" "$files" >"$work/now" 2>/dev/null || fail "restored drawing not written"
        cmp -s "$work/now" "$expected" || fail "restored $(paste -sd' ' "$work/now"), expected $(paste -sd' ' "$expected")"
    fi
    canvas_centre "$wid"
    for _ in $(seq $((1 + RANDOM % 3))); do
        dx=$((RANDOM % 301 - 150)) dy=$((RANDOM % 301 - 150))
        xdotool mousemove $((cx + dx)) $((cy + dy)) mousedown 1
        moves=$((2 + RANDOM % 5))
        for m in $(seq $moves); do
            xdotool mousemove $((cx + dx + m * 7)) $((cy + dy + m * 3))
        done
        xdotool mouseup 1
        # Moves may be merged on the way; the press is exact.
        echo "$dx $dy" >>"$expected"
    done
    if [ $((round % 2)) = 1 ]; then
        # Killed at a random moment: before, during or after the write a second after the change.
        sleep "$((RANDOM % 25 / 10)).$((RANDOM % 10))"
    else
        # Killed once the write has come, however late a loaded machine makes it, and a moment
        # after: so that most kills leave a drawing to restore, whatever else the machine runs.
        written=
        for _ in $(seq 600); do
            file=$(ls "$folder"/recovery-*.skrivel 2>/dev/null | head -n1)
            if [ -n "$file" ] && "$dump" "$file" >"$work/now" 2>/dev/null &&
                cmp -s "$work/now" "$expected"; then
                written=1
                break
            fi
            sleep 0.05
        done
        [ -n "$written" ] || fail "the strokes were not written for recovery within 30 s"
        sleep "0.$((RANDOM % 5))"
    fi
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
done
# Some kills come before the first write; most must leave something to restore.
[ "$restores" -ge $((rounds / 2)) ] || fail "only $restores of $rounds kills left a drawing"
echo "ok: $rounds kills, $restores restores, seed $seed"
