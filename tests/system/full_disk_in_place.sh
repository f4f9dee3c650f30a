#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# A picture with a second name, on a small file system that the new picture does not fit on:
# the save fails, says the file was left as it was, and both names still hold the old bytes.
# Usage: full_disk_in_place.sh PROGRAM DRAWING. Exit 77 (skipped) when not root or when no
# file system can be mounted here.
set -uo pipefail
program=$1 drawing=$2
[ "$(id -u)" = 0 ] || { echo "needs root to mount a file system"; exit 77; }
work=$(mktemp -d)
disk=$work/disk
mkdir "$disk"
cleanup() {
    umount "$disk" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mount -t tmpfs -o size=1m tmpfs "$disk" 2>/dev/null || { echo "cannot mount a tmpfs"; exit 77; }
export XDG_STATE_HOME=$work/state
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$program" --export "$disk/x.bmp" --size 300x300 "$drawing" || fail "the first picture"
ln "$disk/x.bmp" "$disk/y.bmp"
before=$(sha256sum <"$disk/x.bmp")
size=$(stat -c %s "$disk/x.bmp")
"$program" --export "$disk/x.bmp" --size 2000x2000 "$drawing" 2>"$work/err"
code=$?
[ "$code" = 1 ] || fail "exit code $code"
expected="skrivel2: Stream write error: No space left on device; the file was left as it was"
[ "$(cat "$work/err")" = "$expected" ] || fail "said: $(cat "$work/err")"
for name in x y; do
    [ "$(sha256sum <"$disk/$name.bmp")" = "$before" ] || fail "$name.bmp changed"
done
[ "$(stat -c %s "$disk/x.bmp")" = "$size" ] || fail "the size changed"
[ "$(stat -c %h "$disk/x.bmp")" = 2 ] || fail "the second name is gone"
[ "$(ls -A "$disk" | tr '\n' ' ')" = "x.bmp y.bmp " ] || fail "left: $(ls -A "$disk")"
# A picture that fits is still written in place, through both names.
"$program" --export "$disk/x.bmp" --size 310x300 "$drawing" || fail "a picture that fits"
cmp -s "$disk/x.bmp" "$disk/y.bmp" || fail "the names differ"
[ "$(sha256sum <"$disk/y.bmp")" != "$before" ] || fail "the picture that fits was not written"
echo "ok"
