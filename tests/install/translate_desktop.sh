#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The build's translation of the menu entry: each translatable key gets its line in every
# catalogue's language, and a text the catalogues do not know fails rather than stays English.
# Arguments: the tool, then the catalogues.
set -euo pipefail
tool=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

printf '[Desktop Entry]\nName=Skrivel 2\nGenericName=Drawing Toy\nExec=skrivel2\n' >"$scratch/known"
"$tool" desktop "$scratch/known" "$scratch/known.out" "$@" || fail "a known entry is refused"
for language in de fr; do
    grep -q "^GenericName\[$language\]=." "$scratch/known.out" || fail "no GenericName[$language]"
done
grep -qx "Exec=skrivel2" "$scratch/known.out" || fail "other keys are not kept as they were"

printf '[Desktop Entry]\nComment=A text no catalogue has\n' >"$scratch/unknown"
if "$tool" desktop "$scratch/unknown" "$scratch/unknown.out" "$@" 2>"$scratch/err"; then
    fail "a text missing from the catalogues is let through"
fi
grep -q "not a translatable text: A text no catalogue has" "$scratch/err" ||
    fail "the refusal does not name the text: $(cat "$scratch/err")"

printf '<component><summary>A text no catalogue has</summary></component>\n' >"$scratch/unknown.xml"
if "$tool" metainfo "$scratch/unknown.xml" "$scratch/unknown.xml.out" "$@" 2>/dev/null; then
    fail "a metadata text missing from the catalogues is let through"
fi
[ "$status" -eq 0 ] && echo "The menu entry is translated, and unknown texts are refused."
exit "$status"
