#!/usr/bin/env bash
# Times the validator's scan against the floor of this machine, on a warm or a cold page cache.
# usage: bench/run.sh [--cold] [options]   (bench/run.sh --help lists them)
# Builds a Release build, makes the fixture trees once in a cache folder outside the repository
# and reuses them, then:
#  warm (default): times the floor, qvx-cli, the window's scan and find|xargs cat side by side
#    with hyperfine on a warm cache; the window's program also reports its scan alone, without
#    the start-up of Qt and of the window;
#  cold (--cold): drops the page cache before every run and times, in the same rounds, the floor,
#    the parallel yardsticks, fio as the device's ceiling, qvx-cli and the window's scan on three
#    trees; then the repeat test (the bytes a second scan reads from the device);
#  both: the peak memory of qvx-cli and the window on trees of many files and many folders;
#    asked for (--stages catalogue-memory), the peak memory of qvx-cli with the catalogue on a tree
#    of a million files (made once: some 4 GiB of disk and a minute or two; the runs take minutes).
# The report is printed and kept in BUILD/bench-report-MODE.md, the raw figures in BUILD/bench-MODE/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: bench/run.sh [--cold] [--cache DIR] [--build DIR] [--compare BINDIR] [--rounds R]
                    [--runs N] [--stages LIST] [--small-files N] [--mixed-mib M] [--large-mib M]
                    [--million-files N]
  --cold           drop the page cache before every run (needs root and a writable /proc/sys)
  --cache DIR      where the fixture trees are made once and kept (\$QVX_BENCH_CACHE, else
                   \${XDG_CACHE_HOME:-~/.cache}/qvx-bench); must lie outside the repository
  --build DIR      the Release build to make and measure (build-release)
  --compare BINDIR programs of an earlier build (its qvx-cli and qvx-window-bench), run in the
                   same rounds as \"qvx-cli before\" and \"window before\"
  --rounds R       rounds (warm 3, cold 5); --runs N: runs per round on a warm cache (5)
  --stages LIST    which of \"times repeat memory catalogue catalogue-memory\" to run (warm:
                   times memory catalogue; cold: times repeat memory catalogue)
  --small-files N  files of the small tree (50000); --mixed-mib M: size of the mixed tree (4096);
  --large-mib M    size of each of the large tree's 4 files (256)
  --million-files N  files of the catalogue-memory stage's tree (1000000)"
mode=warm rounds="" runs=5 warmup=1 small_files=50000 large_mib=256 mixed_mib=4096 stages=""
million_files=1000000
cache=${QVX_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qvx-bench}
build=$root/build-release compare=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cold) mode=cold; shift ;;
    --cache) cache=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --compare) compare=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --stages) stages=$2; shift 2 ;;
    --small-files) small_files=$2; shift 2 ;;
    --mixed-mib) mixed_mib=$2; shift 2 ;;
    --large-mib) large_mib=$2; shift 2 ;;
    --million-files) million_files=$2; shift 2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
if [ "$mode" = cold ]; then
  rounds=${rounds:-5} stages=${stages:-times repeat memory catalogue}
else
  rounds=${rounds:-3} stages=${stages:-times memory catalogue}
fi
has_stage() { [[ " $stages " == *" $1 "* ]]; }

# Without dropping the cache, a "cold" figure would be a warm one: stop rather than mislead.
if [ "$mode" = cold ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "bench/run.sh: the cold mode drops the page cache before every run, which needs root." >&2
    echo "Run it as root, or run the warm mode (without --cold)." >&2
    exit 2
  fi
  if ! { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    echo "bench/run.sh: cannot write /proc/sys/vm/drop_caches (read-only here, as in many containers)," >&2
    echo "so the page cache cannot be dropped and the cold mode cannot run." >&2
    exit 2
  fi
fi
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
case "$cache/" in
  "$root"/*) echo "bench/run.sh: the cache folder must lie outside the repository" >&2; exit 2 ;;
esac
if [ -n "$compare" ] && [ ! -x "$compare/qvx-cli" ]; then
  echo "bench/run.sh: no qvx-cli in $compare" >&2
  exit 2
fi

"$root/scripts/install-deps.sh" bench
(cd "$root" && cmake --preset release -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVX_BUILD_TESTS=OFF \
      -DQVX_BUILD_UPDATER=OFF -DQVX_BUILD_BENCH=ON)
cmake --build "$build" --parallel "$(nproc)" --target qvx-cli qvx-floor qvx-parallel qvx-window-bench
bin=$build/bin
export QT_QPA_PLATFORM=offscreen

work=$build/bench-$mode
rm -rf "$work"
mkdir -p "$work"
trees=()
has_stage times && { [ "$mode" = cold ] && trees+=(small mixed large) || trees+=(small large); }
has_stage repeat && trees+=(small large)
has_stage memory && trees+=(small small-x4 folders nested-1000 nested-2000 nested large)
has_stage catalogue && trees+=(small large)
has_stage catalogue-memory && trees+=(million)
mapfile -t trees < <(printf '%s\n' "${trees[@]}" | awk '!seen[$0]++')
python3 "$root/bench/make_fixtures.py" "$cache" "${trees[@]}" --small-files "$small_files" \
  --large-mib "$large_mib" --mixed-mib "$mixed_mib" --million-files "$million_files" >"$work/trees.jsonl"
echo "Trees in $cache:"
cat "$work/trees.jsonl"

rounds_py=(python3 "$root/bench/rounds.py" --bin "$bin" --cache "$cache" --work "$work")
[ -n "$compare" ] && rounds_py+=(--compare "$compare")

if has_stage times && [ "$mode" = cold ]; then
  "${rounds_py[@]}" cold --rounds "$rounds" --trees small mixed large
fi
if has_stage times && [ "$mode" = warm ]; then
  warm() { find "$1" -type f -print0 | xargs -0 cat >/dev/null; }
  # The cache allowed: a newer qvx-cli reads past the cache unless told, which a warm run would
  # only measure as the device's speed.
  cached=()
  "$bin/qvx-cli" --help | grep -q -- --cached && cached=(--cached)
  commands=(-n floor "$bin/qvx-floor {dir}"
            -n "parallel -j32" "$bin/qvx-parallel -j 32 {dir}"
            -n "qvx-cli${cached:+ --cached}" "$bin/qvx-cli --quiet ${cached[*]} {dir}"
            -n "window${cached:+ --cached}" "$bin/qvx-window-bench ${cached[*]} {dir} $work/window${cached[*]}-{tree}.txt"
            -n find-cat "sh -c 'find {dir} -type f -print0 | xargs -0 cat > /dev/null'")
  if [ -n "$compare" ]; then
    commands+=(-n "qvx-cli before" "$compare/qvx-cli --quiet {dir}"
               -n "window before" "$compare/qvx-window-bench {dir} $work/windowbefore-{tree}.txt")
  fi
  # hyperfine runs each command's runs one after the other; several rounds spread every command
  # over the whole run, so that a busy spell of the machine does not fall on one of them only.
  for round in $(seq "$rounds"); do
    for tree in small large; do
      dir=$cache/$tree
      warm "$dir"
      these=()
      for command in "${commands[@]}"; do
        command=${command//\{dir\}/$dir}
        these+=("${command//\{tree\}/$tree}")
      done
      # No intermediate shell (-N): its start-up would only add noise; the pipeline brings its own.
      hyperfine -N --style basic --warmup "$warmup" --runs "$runs" --export-json "$work/$tree-$round.json" \
        "${these[@]}"
    done
  done
fi
if has_stage repeat; then
  "${rounds_py[@]}" repeat --trees small large
fi
if has_stage memory; then
  "${rounds_py[@]}" memory --trees small small-x4 folders nested-1000 nested-2000 nested large
fi
# The catalogue's cost: qvx-cli with --remember against without, on its first scan (the catalogue made
# anew before every run) and on a repeat (every file compared with its record), the three in turn run
# after run; warm, the small tree's turns also run the tools people hash a tree with (xxhsum over
# find's files four at a time; hashdeep where installed); then the size of the small tree's catalogue.
if has_stage catalogue; then
  if [ "$mode" = cold ]; then
    "${rounds_py[@]}" catalogue --cold --rounds "$rounds" --runs 1 --warmup 0 --trees small large
  else
    "${rounds_py[@]}" catalogue --rounds "$rounds" --runs "$runs" --warmup "$warmup" --trees small large
  fi
  python3 "$root/bench/report.py" catalogue "$work" "$rounds" >"$work/catalogue-report.md"
fi
if has_stage catalogue-memory; then
  "${rounds_py[@]}" catalogue-memory --trees million
  python3 "$root/bench/report.py" catalogue-memory "$work" >>"$work/catalogue-report.md"
fi

echo
if has_stage catalogue || has_stage catalogue-memory; then
  cat "$work/catalogue-report.md"
  echo
fi
if ! has_stage times && ! has_stage repeat && ! has_stage memory; then
  exit 0
fi
if [ "$mode" = cold ]; then
  python3 "$root/bench/report.py" cold "$work" | tee "$build/bench-report-cold.md"
else
  python3 "$root/bench/report.py" warm "$work" "$warmup" "$runs" | tee "$build/bench-report-warm.md"
fi
