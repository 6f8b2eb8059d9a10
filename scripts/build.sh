#!/usr/bin/env bash
# Configures and builds the project with a preset of CMakePresets.json ($QVX_PRESET, "release" by
# default, in ./build), in $BUILD_DIR when set. Extra arguments go to CMake's configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${QVX_PRESET:-release}
args=(--preset "$preset")
# The compiler cache (when CMake finds one) shares its results between clones of this tree.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
# Configured from the root, where the presets are: a relative $BUILD_DIR is taken from here first.
[ -n "${BUILD_DIR:-}" ] && BUILD_DIR=$(realpath -m "$BUILD_DIR") && args+=(-B "$BUILD_DIR")
[ -n "${BUILD_TYPE:-}" ] && args+=(-DCMAKE_BUILD_TYPE="$BUILD_TYPE")
(cd "$root" && cmake "${args[@]}" "$@")
if [ -n "${BUILD_DIR:-}" ]; then
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
else
  (cd "$root" && cmake --build --preset "$preset" --parallel "$(nproc)")
fi
