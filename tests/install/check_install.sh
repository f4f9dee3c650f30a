#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree into a scratch prefix and checks what lands there: exactly the
# expected files, icons of the sizes their folders name, a menu entry and metadata that the
# freedesktop and AppStream validators accept, and one version throughout.
# Arguments: the build folder, the application id, the project version.
set -euo pipefail
build=$1 id=$2 version=$3
source "$(dirname "$0")/Layout.sh"

for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is missing: run tools/install-deps --test"
        exit 77
    fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Below usr/, as a package lays it out, so the tree can be validated whole.
prefix=$scratch/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
fail() {
    echo "FAIL: $*"
    status=1
}

expected=$(installed_files | sort)
actual=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
[ "$actual" = "$expected" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$actual") || true)"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for png in "$prefix"/share/icons/hicolor/*x*/apps/"$id".png; do
    folder=$(basename "$(dirname "$(dirname "$png")")")
    read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
    size="$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3))x$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))"
    [ "$size" = "$folder" ] || fail "$png is $size"
done

desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
grep -qx "Icon=$id" "$desktop" || fail "the menu entry does not name the icon $id"
grep -qx "Exec=skrivel2 %f" "$desktop" || fail "the menu entry does not start skrivel2 with a file"
grep -qx "MimeType=application/x-skrivel-drawing;" "$desktop" ||
    fail "the menu entry does not take drawings"
# The menu entry and the software centre speak each language of the window's catalogues.
metainfo=$prefix/share/metainfo/$id.metainfo.xml
for language in de fr; do
    for key in Name GenericName Comment Keywords; do
        grep -q "^$key\[$language\]=." "$desktop" || fail "the menu entry has no $key[$language]"
    done
    grep -q "<summary xml:lang=\"$language\">" "$metainfo" || fail "the metadata has no $language summary"
    # The releases' notes stay English.
    about=$(sed '/<releases>/,$d' "$metainfo")
    [ "$(grep -c "<\(p\|li\) xml:lang=\"$language\">" <<<"$about")" -eq \
        "$(grep -c "<\(p\|li\)>" <<<"$about")" ] ||
        fail "the metadata's description is not all in $language"
done

# The drawing type: a database built from the installed definition knows it by name and by its
# first bytes.
if command -v update-mime-database >/dev/null; then
    update-mime-database "$prefix/share/mime" || fail "update-mime-database rejects the drawing type"
    grep -q "application/x-skrivel-drawing:\*\.skrivel" "$prefix/share/mime/globs2" ||
        fail "the drawing type has no *.skrivel glob"
    grep -aq "application/x-skrivel-drawing" "$prefix/share/mime/magic" ||
        fail "the drawing type has no magic"
    # The built database is not part of the install.
    find "$prefix/share/mime" -mindepth 1 -not -path "*/packages*" -delete
fi
grep -qx "Exec=skrivel2 --thumbnail %s %i %o" "$prefix/share/thumbnailers/$id.thumbnailer" ||
    fail "the thumbnailer does not run skrivel2 --thumbnail"
# The metadata alone, then with the menu entry it names as its launchable.
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" ||
    fail "appstreamcli rejects the metadata"
appstreamcli validate-tree --no-net "$scratch" || fail "appstreamcli rejects the installed tree"

# The newest release in the metadata and in the changelog is this version.
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
    fail "the metadata's releases do not list $version"
changelog=$(gzip -dc "$prefix/share/doc/skrivel2/changelog.gz")
[[ "$changelog" == "skrivel2 ($version) "* ]] || fail "the changelog does not start with $version"
manual=$(gzip -dc "$prefix/share/man/man1/skrivel2.1.gz")
grep -q "^\.TH SKRIVEL2 1 .*Skrivel 2 $version" <<<"$manual" ||
    fail "the manual page is not headed with $version"

[ "$status" -eq 0 ] && echo "The install lays out $(echo "$expected" | wc -l) files, all valid."
exit "$status"
