#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program started by an ordinary user under a limit on the user's processes and
# threads, under a bare X server: with room for the window system's own threads the window
# appears, takes a stroke and draws it; with none it says so and ends instead of waiting for
# ever. Without X, a limit of one thread still starts it.
# Usage: process_limit.sh PROGRAM DUMP LIMIT. Exit 77 (skipped) when not root (the user is
# switched) or without Xvfb, xdotool or ImageMagick.
set -uo pipefail
program=$1 dump=$2 limit=$3
[ "$(id -u)" = 0 ] || { echo "needs root to run as another user"; exit 77; }
for tool in Xvfb xdotool import convert setpriv prlimit; do
    command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 77; }
done
# A user of its own, so that nobody else's processes count against the limit.
user=$((60000 + limit))
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL (limit $limit): $*" >&2
    exit 1
}
state=$work/state
mkdir -p "$state" "$work/runtime"
chown "$user" "$state" "$work/runtime"
chmod 700 "$work/runtime"
as_user() {
    exec setpriv --reuid="$user" --regid="$user" --clear-groups \
        env -i PATH=/usr/bin:/bin HOME="$work" XDG_STATE_HOME="$state" \
        XDG_RUNTIME_DIR="$work/runtime" "$@" \
        prlimit --nproc="$limit" "$program"
}

# Without X: the program stays up, on the thread it has.
as_user QT_QPA_PLATFORM=offscreen >"$work/offscreen" 2>&1 &
pid=$!
pids+=($pid)
sleep 2
kill -0 "$pid" 2>/dev/null || fail "ended without a display: $(cat "$work/offscreen")"
kill -9 "$pid"
# Reaped, or its threads still count against the limit.
wait "$pid" 2>/dev/null

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(head -n1 "$work/display")
export DISPLAY=$display

as_user DISPLAY="$display" QT_QPA_PLATFORM=xcb >"$work/out" 2>&1 &
pid=$!
pids+=($pid)
if [ "$limit" -le 1 ]; then
    # No thread for the window system's reader or its bus: said, and the program ends.
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "still waiting after 10 s"
    wait "$pid"
    code=$?
    [ "$code" = 1 ] || fail "exit code $code"
    grep -q "^skrivel2: the process limit leaves no thread for the window system$" "$work/out" ||
        fail "said: $(cat "$work/out")"
    echo "ok: limit $limit said and ended"
    exit 0
fi
wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name 'Skrivel' | head -n1)
[ -n "$wid" ] || fail "no window: $(cat "$work/out")"
sleep 0.5
# The canvas (at 200,12 and 425 x 425 in the window) is white before the stroke.
canvas_mean() {
    import -window "$wid" "$work/shot.png" || return 1
    convert "$work/shot.png" -crop 425x425+200+12 -colorspace Gray -format "%[fx:mean]" info:
}
before=$(canvas_mean) || fail "no screenshot"
eval "$(xdotool getwindowgeometry --shell "$wid")"
cx=$((X + 200 + 212)) cy=$((Y + 12 + 212))
xdotool mousemove $((cx - 100)) $((cy - 50)) mousedown 1
for m in $(seq 10); do xdotool mousemove $((cx - 100 + m * 20)) $((cy - 50 + m * 10)); done
xdotool mouseup 1
# The stroke reaches the recovery file, as the engine took it.
for _ in $(seq 100); do
    file=$(ls "$state"/skrivel2/recovery-*.skrivel 2>/dev/null | head -n1)
    [ -n "$file" ] && [ "$("$dump" "$file" 2>/dev/null)" = "-100 -50" ] && break
    sleep 0.1
done
[ "$("$dump" "$file" 2>&1)" = "-100 -50" ] || fail "the stroke was not taken: $("$dump" "$file" 2>&1)"
after=$(canvas_mean) || fail "no screenshot"
awk -v b="$before" -v a="$after" 'BEGIN { exit !(a < b) }' || fail "not drawn: $before, then $after"
kill -0 "$pid" 2>/dev/null || fail "ended"
# A thread the toolkit asked for and did not get leaves work that one day waits for it for ever.
grep -q "Thread creation error" "$work/out" && fail "the toolkit went without a thread: $(cat "$work/out")"
echo "ok: limit $limit, canvas $before then $after"
