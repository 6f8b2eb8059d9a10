#!/usr/bin/env bash
# Cross-builds the GUI-free cores and their tests for 64-bit Windows with mingw-w64 (no Qt needed) and
# runs the tests under Wine. Installs the "windows" package group when it is missing. The build goes to
# ./build-mingw (or $MINGW_BUILD_DIR); Wine's prefix lives inside it, never in the user's ~/.wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MINGW_BUILD_DIR:-$root/build-mingw}
"$root/scripts/install-deps.sh" windows
QVX_PRESET=windows-cores BUILD_DIR=$build "$root/scripts/build.sh" -DQVX_WERROR=ON "$@"
cd "$build"
# CTest itself creates the prefix and keeps Wine up between tests (tests wine_start and wine_stop).
ctest --output-on-failure --timeout 300
