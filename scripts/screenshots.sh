#!/usr/bin/env bash
# Rebuilds the guides' screenshots in docs/screenshots from the real windows, on Qt's offscreen
# platform (no display needed). With --review, also pictures every dialog in every internal skin
# into $BUILD_DIR/review and lists texts that do not fit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
review=()
[ "${1:-}" = --review ] && review=(--review)

"$root/scripts/install-deps.sh"
(cd "$root" && cmake --preset release -B "$build" ${BUILD_TYPE:+-DCMAKE_BUILD_TYPE="$BUILD_TYPE"} -DQVX_BUILD_TOOLS=ON)
cmake --build "$build" --target qvx-shots wrenlift-shots

out=$root/docs/screenshots
[ ${#review[@]} -eq 0 ] || out=$build/review
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_LOGGING_RULES='qt.qpa.*=false'
# The same fonts on every machine, so the pictures change only when the windows do.
export QT_QPA_FONTDIR=/usr/share/fonts/truetype/dejavu
"$build/bin/qvx-shots" "$out" "${review[@]}"
"$build/bin/wrenlift-shots" "$out" "${review[@]}"
