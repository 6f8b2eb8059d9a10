#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test without a display;
# then the whole native suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own (./build-sanitize, or $SANITIZE_BUILD_DIR; skipped with QVX_SKIP_SANITIZE=1);
# then the Windows cross build of the cores and their tests under Wine (scripts/test-windows.sh), and every
# fuzz harness for 30 seconds (scripts/fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" checks
# Every C++ source is formatted as .clang-format says; `clang-format -i FILE` fixes one that is not.
git -C "$root" ls-files -z '*.cpp' '*.h' | (cd "$root" && xargs -0 clang-format --dry-run --Werror)
# Every shell script passes shellcheck (its settings in .shellcheckrc).
"$root/scripts/shell-scripts.sh" | (cd "$root" && xargs -0 shellcheck)
# The tests run through the presets of CMakePresets.json: they hold the environment (offscreen windows,
# the sanitizers' settings: any finding fails the test that made it) and the time limits.
build=$(cd "$root" && realpath -m "${BUILD_DIR:-build}")
BUILD_DIR=$build "$root/scripts/build.sh" -DQVX_WERROR=ON
(cd "$root" && ctest --preset release --test-dir "$build")
if [ "${QVX_SKIP_SANITIZE:-0}" != 1 ]; then
  sanitize=$(cd "$root" && realpath -m "${SANITIZE_BUILD_DIR:-build-sanitize}")
  QVX_PRESET=sanitize BUILD_DIR=$sanitize "$root/scripts/build.sh" -DQVX_WERROR=ON
  (cd "$root" && ctest --preset sanitize --test-dir "$sanitize")
fi
"$root/scripts/test-windows.sh"

# The Windows programs themselves need Qt cross-built for Windows, hours on two cores the first time:
# run here only once that Qt is in its cache (scripts/build-windows.sh makes it).
windows_qt=${QVX_WINDOWS_CACHE:-/var/cache/quorvex-qt-mingw}/qt-6.4.2-mingw64/plugins/platforms/qwindows.dll
if [ "${QVX_SKIP_WINDOWS_GUI:-0}" != 1 ] && [ -f "$windows_qt" ]; then
  # The programs and their Qt tests; the tests run under Wine before the installer and the update loop.
  WINDOWS_BUILD_DIR=${WINDOWS_BUILD_DIR:-$root/build-windows} "$root/scripts/build-windows.sh" -DQVX_BUILD_TESTS=ON
  "$root/scripts/test-windows-gui.sh" --no-pictures
else
  echo "Windows programs skipped: no Qt for Windows in its cache; scripts/build-windows.sh, then scripts/test-windows-gui.sh"
fi

# Every fuzz harness for a short fixed time (clang, ASan, UBSan, in build-fuzz); QVX_FUZZ_SECONDS=0 skips.
fuzz_seconds=${QVX_FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" -gt 0 ]; then
  "$root/scripts/fuzz.sh" "$fuzz_seconds"
fi
