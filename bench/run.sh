#!/usr/bin/env bash
# Times the validator's scan against the floor of this machine, on a warm cache.
# usage: bench/run.sh [--runs N] [--rounds R] [--small-files N] [--large-mib M]
# Builds a Release build in build-release, makes fixture trees in a temporary folder, times
# the floor, qvx-cli, the window's scan and find|xargs cat side by side with hyperfine, and
# prints each median, its ratio to the floor, and the peak memory of the two scans. The
# window's program also reports its scan alone, without the start-up of Qt and of the window.
# The report is also kept in build-release/bench-report.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=5 rounds=3 warmup=1 small_files=50000 large_mib=256
usage="usage: bench/run.sh [--runs N] [--rounds R] [--small-files N] [--large-mib M]"
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --small-files) small_files=$2; shift 2 ;;
    --large-mib) large_mib=$2; shift 2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps.sh" bench
build=$root/build-release
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQVX_BUILD_TESTS=OFF \
      -DQVX_BUILD_UPDATER=OFF -DQVX_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target qvx-cli qvx-floor qvx-window-bench

work=$(mktemp -d "${TMPDIR:-/tmp}/qvx-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "Making fixtures in $work ..."
python3 "$root/bench/make_fixtures.py" "$work" --small-files "$small_files" --large-mib "$large_mib"
# The same 200 folders with four times the files: memory must not follow the file count.
python3 "$root/bench/make_fixtures.py" "$work/x4" --only small --small-files $((small_files * 4))

bin=$build/bin
export QT_QPA_PLATFORM=offscreen
warm() { find "$1" -type f -print0 | xargs -0 cat >/dev/null; }
# hyperfine runs each command's runs one after the other; several rounds spread every command
# over the whole run, so that a busy spell of the machine does not fall on one of them only.
for round in $(seq "$rounds"); do
  for tree in small large; do
    dir=$work/$tree
    warm "$dir"
    # No intermediate shell (-N): its start-up would only add noise; the pipeline brings its own.
    hyperfine -N --style basic --warmup "$warmup" --runs "$runs" --export-json "$work/$tree-$round.json" \
      -n floor "$bin/qvx-floor $dir" \
      -n qvx-cli "$bin/qvx-cli --quiet $dir" \
      -n window "$bin/qvx-window-bench $dir $work/window-$tree.txt" \
      -n find-cat "sh -c 'find $dir -type f -print0 | xargs -0 cat > /dev/null'"
  done
done

# Peak resident memory in KiB; each program runs once more on a warm tree.
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
warm "$work/x4/small"
{
  for tree in small large x4/small; do
    name=${tree/x4\/small/small-x4}
    echo "mem qvx-cli $name $(peak_kib "$bin/qvx-cli" --quiet "$work/$tree")"
    echo "mem window $name $(peak_kib "$bin/qvx-window-bench" "$work/$tree")"
  done
} >"$work/memory.txt"

echo
python3 "$root/bench/report.py" "$work" "$small_files" "$large_mib" "$warmup" "$runs" | tee "$build/bench-report.md"
