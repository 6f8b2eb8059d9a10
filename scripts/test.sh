#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test without a display;
# then the Windows cross build of the cores and their tests under Wine (scripts/test-windows.sh), and every
# fuzz harness for 30 seconds (scripts/fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DQVX_WERROR=ON
(
  export QT_QPA_PLATFORM=offscreen
  cd "${BUILD_DIR:-$root/build}"
  ctest --output-on-failure --timeout 300
)
"$root/scripts/test-windows.sh"

# Every fuzz harness for a short fixed time (clang, ASan, UBSan, in build-fuzz); QVX_FUZZ_SECONDS=0 skips.
fuzz_seconds=${QVX_FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" -gt 0 ]; then
  "$root/scripts/fuzz.sh" "$fuzz_seconds"
fi
