#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test without a display;
# then the Windows cross build of the cores and their tests under Wine (scripts/test-windows.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" checks
"$root/scripts/build.sh" -DQVX_WERROR=ON
(
  export QT_QPA_PLATFORM=offscreen
  cd "${BUILD_DIR:-$root/build}"
  ctest --output-on-failure --timeout 300
)
"$root/scripts/test-windows.sh"
