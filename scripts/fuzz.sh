#!/usr/bin/env bash
# Builds the fuzz harnesses (clang, libFuzzer, AddressSanitizer, UBSan) in ./build-fuzz (or
# $FUZZ_BUILD_DIR) and runs each in turn for SECONDS (default 60), at low priority, one at a time.
#   scripts/fuzz.sh [SECONDS] [HARNESS...]
# New inputs go to build-fuzz/corpus/HARNESS, beside the committed tests/fuzz/corpus/HARNESS; an input
# that breaks a harness is kept in build-fuzz/crashes/HARNESS and ends the script with status 1. Copy it
# to tests/fuzz/regressions/HARNESS once fixed, so that the normal test run replays it. Every run's
# executions are added to build-fuzz/executions.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true
"$root/scripts/install-deps.sh" fuzz
(cd "$root" && cmake --preset fuzz -B "$build" -DQVX_WERROR=ON)
nice -n 10 cmake --build "$build" --target fuzz_harnesses --parallel "$(nproc)"

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(pad_reader xml_text_repair web_page_sniff pe_version command_line file_name options_file
             version_file skin_sheet settings_store resume_info)
fi
declare -A dictionary=([pad_reader]=xml [xml_text_repair]=xml [settings_store]=xml [pe_version]=pe
                       [skin_sheet]=css)
# The line reader takes 16 KiB at a time: longer inputs reach a line end split between two reads.
declare -A max_len=([options_file]=40000 [version_file]=40000)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# The harnesses that read files write one per input: in memory, where a tmpfs is at hand.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
status=0
for harness in "${harnesses[@]}"; do
  corpus="$build/corpus/$harness"
  crashes="$build/crashes/$harness"
  mkdir -p "$corpus" "$crashes"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 -max_len="${max_len[$harness]:-16384}"
           -print_final_stats=1 -artifact_prefix="$crashes/")
  if [ -n "${dictionary[$harness]:-}" ]; then
    options+=(-dict="$root/tests/fuzz/dict/${dictionary[$harness]}.dict")
  fi
  seeds=("$root/tests/fuzz/corpus/$harness")
  [ -d "$root/tests/fuzz/regressions/$harness" ] && seeds+=("$root/tests/fuzz/regressions/$harness")
  log="$build/$harness.log"
  echo "fuzz: $harness for ${seconds}s"
  if nice -n 15 "$build/bin/fuzz_$harness" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
    tail -n 40 "$log" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "fuzz: $harness $result, ${runs:-0} executions"
  echo "$(date -u +%FT%TZ) $harness $result ${runs:-0}" >>"$build/executions.log"
done
exit $status
