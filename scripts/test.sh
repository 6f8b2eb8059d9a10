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
"$root/scripts/build.sh" -DQVX_WERROR=ON
(
  export QT_QPA_PLATFORM=offscreen
  cd "${BUILD_DIR:-$root/build}"
  ctest --output-on-failure --timeout 300
)
if [ "${QVX_SKIP_SANITIZE:-0}" != 1 ]; then
  sanitize=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
  QVX_PRESET=sanitize BUILD_DIR=$sanitize "$root/scripts/build.sh" -DQVX_WERROR=ON
  (
    export QT_QPA_PLATFORM=offscreen
    # Any finding fails the test that made it; leaks inside the system's libraries are not ours.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
    cd "$sanitize"
    ctest --output-on-failure --timeout 600
  )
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
