# SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# The files an install lays out below its prefix, one a line; sourced by the install tests.
# Needs $id, the application id.
installed_files() {
    echo bin/skrivel2
    echo "share/applications/$id.desktop"
    echo "share/metainfo/$id.metainfo.xml"
    echo "share/mime/packages/$id.xml"
    echo "share/thumbnailers/$id.thumbnailer"
    echo "share/icons/hicolor/scalable/apps/$id.svg"
    for size in 16 22 24 32 48 64 128 256; do
        echo "share/icons/hicolor/${size}x${size}/apps/$id.png"
    done
    echo share/man/man1/skrivel2.1.gz
    echo share/doc/skrivel2/changelog.gz
    echo share/doc/skrivel2/copyright
    echo share/doc/skrivel2/drawing-file.md.gz
    for language in de fr; do
        echo "share/skrivel2/translations/skrivel2_$language.qm"
    done
}
