#!/usr/bin/env bash
# Builds the Debian package from the build tree into a folder of its own.
# Arguments: the build folder, the folder for the package.
set -euo pipefail
build=$1 out=$2
rm -rf "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out"
ls "$out"/skrivel2_*.deb
