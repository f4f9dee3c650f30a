#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the built package on this machine with dpkg, finds its files where it put them,
# starts the installed program on a virtual screen and sees its window with the icon, then
# removes the package and checks that nothing of it is left behind.
# Arguments: the folder holding the package, the application id.
set -euo pipefail
packages=$1 id=$2
source "$(dirname "$0")/Layout.sh"

skip() {
    echo "SKIPPED: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in dpkg xvfb-run xwininfo xprop openbox xdg-mime; do
    command -v "$tool" >/dev/null || skip "$tool is missing: run tools/install-deps --test"
done
state=$(dpkg-query -W -f='${db:Status-Status}' skrivel2 2>/dev/null || true)
if [ -n "$state" ] && [ "$state" != not-installed ]; then
    skip "a skrivel2 package is on this machine already ($state); it is left alone"
fi
debs=("$packages"/skrivel2_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
    echo "FAIL: no single package in $packages"
    exit 1
}

# Where the package writes. Caches that dpkg triggers rebuild are not the package's own files.
watched=(/usr/bin /usr/share/applications /usr/share/metainfo /usr/share/icons/hicolor
    /usr/share/man/man1 /usr/share/doc /usr/share/mime/packages /usr/share/thumbnailers)
snapshot() {
    find "${watched[@]}" -not -name '*.cache' 2>/dev/null | sort
}
before=$(snapshot)

installed=0
scratch=$(mktemp -d)
cleanup() {
    [ "$installed" -eq 1 ] && dpkg --purge skrivel2 >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT

status=0
fail() {
    echo "FAIL: $*"
    status=1
}

dpkg -i "${debs[0]}" >"$scratch/dpkg.log" 2>&1 || {
    cat "$scratch/dpkg.log"
    echo "FAIL: dpkg -i ${debs[0]}"
    exit 1
}
installed=1
echo "Installed ${debs[0]}"

# Every file is where the package says it put it, below /usr.
listed=$(dpkg -L skrivel2)
while read -r file; do
    path=/usr/$file
    grep -qx "$path" <<<"$listed" || fail "the package does not list $path"
    [ -f "$path" ] || fail "$path is missing"
done < <(installed_files)
[ "$(command -v skrivel2)" = /usr/bin/skrivel2 ] || fail "skrivel2 is not found on the PATH"
desktop=/usr/share/applications/$id.desktop
grep -qx "Icon=$id" "$desktop" || fail "the menu entry does not name the icon $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
    "/usr/share/metainfo/$id.metainfo.xml" || fail "the metadata does not launch $id.desktop"

# A file manager's view: a drawing is of our type, by its name and by its first bytes, and the
# menu entry opens it; the installed program turns it into a picture without a display.
sample=$scratch/x.skrivel
cp "$(dirname "$0")/../fuzz/corpus/drawing_file/whole.skrivel" "$sample"
cp "$sample" "$scratch/unnamed"
for file in "$sample" "$scratch/unnamed"; do
    type=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$file" 2>/dev/null || true)
    [ "${type%%;*}" = application/x-skrivel-drawing ] || fail "xdg-mime names $file $type"
done
default=$(xdg-mime query default application/x-skrivel-drawing 2>/dev/null || true)
[ "$default" = "$id.desktop" ] || fail "the default for drawings is '$default', not $id.desktop"
(unset DISPLAY WAYLAND_DISPLAY; skrivel2 --thumbnail 128 "$sample" "$scratch/thumb.png") ||
    fail "the thumbnailer's command fails"
[ "$(od -An -c -j1 -N3 "$scratch/thumb.png" 2>/dev/null | tr -d ' ')" = PNG ] ||
    fail "the thumbnailer's command writes no PNG"

# The installed program, started as the menu entry starts it, shows its window. The title reads
# "Skrivel 2" once the start-up has built it, followed by blanks and the attribution. The start-
# up waits for the window's first activation, which takes a window manager to give.
cat >"$scratch/run.sh" <<'RUN'
set -u
unset QT_QPA_PLATFORM
openbox >"$1/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
skrivel2 >"$1/program.log" 2>&1 &
program=$!
window=
for _ in $(seq 150); do
    window=$(xwininfo -root -tree | grep '"Skrivel 2 ' | awk '{print $1}' | head -1)
    [ -n "$window" ] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.2
done
if [ -n "$window" ]; then
    xwininfo -id "$window" >"$1/window.txt"
    xprop -id "$window" WM_CLASS _NET_WM_ICON >"$1/props.txt" 2>&1
fi
kill "$program" "$wm" 2>/dev/null
wait "$program" "$wm" 2>/dev/null
[ -n "$window" ]
RUN
if xvfb-run -a -s "-screen 0 1280x1024x24" bash "$scratch/run.sh" "$scratch"; then
    echo "The installed program shows its window: $(grep -o '"Skrivel 2[^"]*"' "$scratch/window.txt" | tr -s ' ')"
    grep -q 'Map State: IsViewable' "$scratch/window.txt" || fail "the window is not mapped"
    grep -q '^WM_CLASS.*"skrivel2"' "$scratch/props.txt" || fail "the window's class is not skrivel2"
    grep -q 'Icon (16 x 16)' "$scratch/props.txt" || fail "the window carries no 16 x 16 icon"
else
    fail "no window titled Skrivel 2 appeared"
    cat "$scratch/program.log" 2>/dev/null || true
fi

dpkg --purge skrivel2 >"$scratch/dpkg.log" 2>&1 || {
    cat "$scratch/dpkg.log"
    fail "dpkg --purge skrivel2"
}
installed=0
state=$(dpkg-query -W -f='${db:Status-Status}' skrivel2 2>/dev/null || true)
[ -z "$state" ] || [ "$state" = not-installed ] || fail "after the purge the package is $state"
after=$(snapshot)
[ "$after" = "$before" ] || fail "the removal leaves the machine changed:
$(diff <(echo "$before") <(echo "$after") || true)"

[ "$status" -eq 0 ] && echo "Installed, found, started and removed without a trace."
exit "$status"
