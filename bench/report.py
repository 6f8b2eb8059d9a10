#!/usr/bin/env python3
"""Prints the benchmark's figures as Markdown tables that docs/benchmark.md can take.

usage: report.py warm WORK WARMUP RUNS
       report.py cold WORK
       report.py catalogue WORK ROUNDS
       report.py catalogue-memory WORK
WORK holds trees.jsonl (the trees' sizes, from make_fixtures.py) and whatever the run made:
  warm: hyperfine's TREE-ROUND.json for each tree and round, and window-TREE.txt (the seconds of
        the window's scan, one line per run; each round adds WARMUP warm-up lines, then RUNS);
  cold: cold.json and repeat.json from rounds.py;
  both: memory.json from rounds.py;
  catalogue: catalogue.json from rounds.py (qvx-cli without and with --remember) and the
        catalogues themselves, catalogue-TREE.sqlite;
  catalogue-memory: catalogue-memory.json from rounds.py.
Ratios are those of the medians. On a shared machine a run's time can vary several times over from
one round to the next, so the cold report also gives each command's range.
"""
import glob
import json
import os
import platform
import statistics
import sys

MIB = 1 << 20


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = ""
    try:
        with open("/proc/meminfo") as f:
            kib = int(f.readline().split()[1])
            memory = f", {kib / 1024 / 1024:.0f} GiB RAM"
    except (OSError, ValueError, IndexError):
        pass
    return f"{os.cpu_count()} cores ({model}){memory}, {platform.system()} {platform.release()}"


def load_trees(work):
    trees = {}
    path = os.path.join(work, "trees.jsonl")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                if line.strip():
                    tree = json.loads(line)
                    trees[tree["tree"]] = tree
    return trees


def stage_data(work, name):
    """The JSON that a stage left in WORK (cold.json, repeat.json, memory.json), or None when the stage
    did not run: --stages chooses which do."""
    path = os.path.join(work, name)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def tree_label(trees, name):
    tree = trees.get(name)
    if tree is None:
        return name
    size = tree["bytes"] / MIB
    size_text = f"{size / 1024:.2f} GiB" if size >= 1024 else f"{size:.0f} MiB"
    files = f"{tree['files']:,}".replace(",", " ")
    return f"{name}: {files} files, {size_text}"


def verdict(value, limit, at_least=False):
    met = value >= limit if at_least else value <= limit
    return "met" if met else "MISSED"


# ---- warm -------------------------------------------------------------------------------------

# Most a contender may take on a warm cache, as a ratio to the floor measured in the same run. With
# the device reads of newer builds, the warm targets hold for their runs with the cache allowed.
WARM_TARGETS = {"qvx-cli": 1.10, "window: scan": 1.25, "qvx-cli --cached": 1.10, "window --cached: scan": 1.25}


def window_scans(path, warmup, runs):
    with open(path) as f:
        times = [float(line) for line in f if line.strip()]
    per_round = warmup + runs
    return [t for i, t in enumerate(times) if i % per_round >= warmup]


def merged_results(work, tree):
    """Every round's runs of each command together: name -> (run times, mean CPU seconds)."""
    times, cpu = {}, {}
    for path in sorted(glob.glob(os.path.join(work, f"{tree}-*.json"))):
        with open(path) as f:
            for r in json.load(f)["results"]:
                times.setdefault(r["command"], []).extend(r["times"])
                cpu.setdefault(r["command"], []).append(r["user"] + r["system"])
    return {name: (times[name], statistics.mean(cpu[name])) for name in times}


def warm_report(work, warmup, runs):
    trees = load_trees(work)
    cached_runs = any("--cached" in name for tree in ("small", "large") for name in merged_results(work, tree))
    targets = {k: v for k, v in WARM_TARGETS.items() if ("--cached" in k) == cached_runs}
    print("Wall-clock medians on a warm cache; CPU is user + system time (means).")
    print()
    print("| tree | command | median (s) | ratio to floor | CPU (s) | CPU ratio | target |")
    print("|---|---|---|---|---|---|---|")
    for tree in ("small", "large"):
        results = merged_results(work, tree)
        if not results:
            continue
        floor_median = statistics.median(results["floor"][0])
        floor_cpu = results["floor"][1]
        rows = []
        for command, (times, cpu) in results.items():
            name = f"{command}: process" if command.startswith("window") else command
            rows.append((name, statistics.median(times), cpu))
            if command.startswith("window"):
                scans = window_scans(os.path.join(work, f"{command.replace(' ', '')}-{tree}.txt"), warmup, runs)
                if scans:
                    rows.append((f"{command}: scan", statistics.median(scans), None))
        for name, median, cpu in rows:
            ratio = median / floor_median
            target = targets.get(name)
            check = "" if target is None else f"≤ {target:.2f} {verdict(ratio, target)}"
            cpu_text = "" if cpu is None else f"{cpu:.3f}"
            cpu_ratio = "" if cpu is None else f"{cpu / floor_cpu:.2f}"
            print(f"| {tree_label(trees, tree)} | {name} | {median:.3f} | {ratio:.2f} | {cpu_text} | {cpu_ratio} | {check} |")


# ---- cold -------------------------------------------------------------------------------------


def per_round(results, tree):
    """round -> name -> result, for one tree."""
    rounds = {}
    for r in results:
        if r["tree"] == tree:
            rounds.setdefault(r["round"], {})[r["name"]] = r
    return rounds


def cold_targets(tree, name, ratio_floor, ratio_yardstick, ratio_cli, share_fio, ratio_cats=None):
    """The targets that apply to this row, as text."""
    checks = []
    is_cli = name.startswith("qvx-cli") and "--" not in name
    if is_cli and tree == "small":
        checks.append(f"≤ 0.25× floor {verdict(ratio_floor, 0.25)}")
        checks.append(f"≤ 1.2× yardstick {verdict(ratio_yardstick, 1.2)}")
        if ratio_cats is not None:
            checks.append(f"≤ 0.8× xargs -P32 cat {verdict(ratio_cats, 0.8)}")
    if is_cli and tree == "mixed":
        checks.append(f"≤ 0.7× floor {verdict(ratio_floor, 0.7)}")
    if is_cli and tree == "large":
        checks.append(f"≤ 1.0× floor {verdict(ratio_floor, 1.0)}")
        if share_fio is not None:
            checks.append(f"≥ 80 % of fio {verdict(share_fio, 0.8, at_least=True)}")
    if name.startswith("window") and name.endswith(": scan") and "--" not in name and tree == "small" \
            and ratio_cli is not None:
        checks.append(f"≤ 1.3× qvx-cli {verdict(ratio_cli, 1.3)}")
    return "; ".join(checks)


def cold_report(work):
    data = stage_data(work, "cold.json")
    if data is None:
        return
    trees = load_trees(work)
    results, names = data["results"], data["contenders"]
    kinds = {r["name"]: r["kind"] for r in results}
    rounds_count = len({r["round"] for r in results})

    fio = {}
    for d in data["device"]:
        fio.setdefault(d["name"], []).append(d)
    print(f"Cold cache: the page cache dropped before every run; {rounds_count} rounds, each running every "
          "command once per tree in an order that turns from round to round. Ratios are those of the "
          "medians; the best yardstick is the fastest of the parallel readers; MiB/s is the tree's size over "
          "the median; \"device MiB\" is what the run itself read from the device (whole blocks, and the "
          "file system's own records).")
    print()
    print("| device (fio, direct I/O, in the same rounds) | MiB/s | IOPS |")
    print("|---|---|---|")
    for name, runs in fio.items():
        print(f"| {name} | {statistics.median(d['bw_bytes'] for d in runs) / MIB:.0f} | "
              f"{statistics.median(d['iops'] for d in runs):.0f} |")
    sequential = [max(d["bw_bytes"] for d in data["device"][i:i + 3] if d["name"].startswith("sequential"))
                  for i in range(0, len(data["device"]), 3)]
    fio_best = statistics.median(sequential) if sequential else None
    # Small files are read with about one request each: the device's random reads per second are
    # the ceiling of the files read per second.
    random_iops = [d["iops"] for d in data["device"] if d["name"].startswith("random")]
    fio_iops = statistics.median(random_iops) if random_iops else None
    print()
    print("Files/s is the tree's files over the median; on the small tree the share of fio's random-read "
          "IOPS beside it (the ceiling, about one device request per file; aim: 60 %).")
    print()
    print("| tree | command | median (s) | range (s) | × floor | × best yardstick | MiB/s | files/s | device MiB "
          "| target |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for tree in data["trees"]:
        rounds = per_round(results, tree)
        size = trees.get(tree, {}).get("bytes")

        def median_of(name, field="wall"):
            values = [by[name][field] for by in rounds.values() if by.get(name, {}).get(field) is not None]
            return (statistics.median(values), min(values), max(values)) if values else None

        floor = median_of("floor")[0]
        best_yardstick = min(median_of(n)[0] for n in names if kinds[n] == "yardstick" and median_of(n))
        cats = median_of("xargs -P32 cat")
        files = trees.get(tree, {}).get("files")
        for name in names:
            rows = [(f"{name}: process" if kinds[name] == "window" else name, "wall")]
            if kinds[name] == "window":
                rows.append((f"{name}: scan", "scan"))
            for label, field in rows:
                figures = median_of(name, field)
                if figures is None:
                    continue
                median, low, high = figures
                cli = median_of(name.replace("window", "qvx-cli", 1))
                r_cli = median / cli[0] if cli else None
                rate = size / median / MIB if size else None
                share = rate * MIB / fio_best if rate and fio_best else None
                device = statistics.median(by[name]["device_bytes"] for by in rounds.values() if name in by) / MIB
                check = cold_targets(tree, label, median / floor, median / best_yardstick, r_cli, share,
                                     median / cats[0] if cats else None)
                ours = kinds[name] in ("cli", "window") and label != f"{name}: process"
                rate_text = "" if rate is None else f"{rate:.0f}"
                if share is not None and tree == "large" and ours:
                    rate_text += f" ({share:.0%} of fio)"
                files_text = "" if not files else f"{files / median:.0f}"
                if files and fio_iops and tree == "small" and ours:
                    files_text += f" ({files / median / fio_iops:.0%} of fio IOPS)"
                print(f"| {tree_label(trees, tree)} | {label} | {median:.2f} | {low:.2f}–{high:.2f} | "
                      f"{median / floor:.2f} | {median / best_yardstick:.2f} | {rate_text} | {files_text} | "
                      f"{device:.0f} | {check} |")


def repeat_report(work):
    data = stage_data(work, "repeat.json")
    if data is None:
        return
    trees = load_trees(work)
    print()
    print("Repeat test: each tree scanned twice with no drop between"
          + (" (the cache dropped before the first)" if data["dropped"] else "")
          + ", and a file scanned right after it was written (not yet flushed). The share is the bytes "
          "the run read from the device over the bytes of the files; the target is at least 95 %, "
          "except with the cache allowed.")
    print()
    print("| command | tree | first scan: device MiB | repeat scan: device MiB | share | time (s) | target |")
    print("|---|---|---|---|---|---|---|")
    for r in data["results"]:
        share = r["second"] / r["bytes"]
        first = "" if r["first"] is None else f"{r['first'] / MIB:.0f}"
        check = ""
        if (r["name"].startswith("qvx-cli") or r["name"].startswith("window")) and "--cached" not in r["name"]:
            check = f"≥ 95 % {verdict(share, 0.95, at_least=True)}"
        label = tree_label(trees, r["tree"]) if r["tree"] in trees else \
            f"{r['tree']}: 1 file, {r['bytes'] / MIB:.0f} MiB"
        print(f"| {r['name']} | {label} | {first} | {r['second'] / MIB:.0f} | {share:.0%} | "
              f"{r['second_wall']:.3f} | {check} |")


def peak_text(mib, status):
    """A peak in MiB, and how its run ended when it did not end well."""
    return f"{mib:.1f}" + ("" if status == 0 else " (failures)" if status == 1 else f" (exit {status})")


def memory_report(work):
    results = stage_data(work, "memory.json")
    if results is None:
        return
    trees = load_trees(work)
    peaks, status = {}, {}
    for r in results:
        peaks.setdefault(r["name"], {})[r["tree"]] = r["peak_kib"] / 1024
        status[(r["name"], r["tree"])] = r["status"]

    def count(tree, key):
        return trees.get(tree, {}).get(key)

    print()
    print(f"Peak resident memory (MiB). nested: {count('nested', 'files') or ''} levels; small ×4: four times the small tree's files in the same folders "
          "(target: under 5 MiB more); folders: one file in each, side by side; nested: each folder "
          "inside the one before, one file in each. Per folder: the folders tree's peak above that of "
          "small ×4, which holds as many files in 200 folders, divided by the folders (target: under 100 "
          "bytes); depth growth: the extra peak at "
          "depth 2 000 over that at depth 1 000 (2 is linear, 4 is quadratic).")
    print()
    print("| program | small | small ×4 | growth | folders | per folder | nested 1 000 | nested 2 000 | depth growth "
          "| nested | large |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for name, p in peaks.items():
        def cell(tree):
            value = p.get(tree)
            return "" if value is None else peak_text(value, status[(name, tree)])

        growth = per_folder = depth = ""
        if "small" in p and "small-x4" in p:
            extra = p["small-x4"] - p["small"]
            growth = f"{extra:+.1f} {verdict(extra, 5.0)}"
        folders = count("folders", "files")
        if "folders" in p and "small-x4" in p and folders and folders == count("small-x4", "files"):
            per = (p["folders"] - p["small-x4"]) * MIB / folders
            per_folder = f"{per:.0f} B {verdict(per, 100)}"
        if all(t in p for t in ("nested-1000", "nested-2000", "large")) and p["nested-1000"] > p["large"]:
            depth = f"{(p['nested-2000'] - p['large']) / (p['nested-1000'] - p['large']):.1f}"
        nested = cell("nested")
        print(f"| {name} | {cell('small')} | {cell('small-x4')} | {growth} | {cell('folders')} | {per_folder} | "
              f"{cell('nested-1000')} | {cell('nested-2000')} | {depth} | {nested} | {cell('large')} |")


# ---- catalogue --------------------------------------------------------------------------------

# Most --remember may cost, as a ratio to the same scan without it: warm first scan, warm repeat, cold;
# and the most the small tree's catalogue may take on disk.
# The large tree's warm repeat may cost more: its reading is a copy from the cache, which hashing the
# same bytes on two processors cannot hide (1.19x at best as measured).
CATALOGUE_TARGETS = {"warm": {"remember, first scan": {"small": 1.3, "large": 1.3},
                              "remember, repeat": {"small": 1.15, "large": 1.25}},
                     "cold": {"remember, first scan": {"small": 1.10, "large": 1.10},
                              "remember, repeat": {"small": 1.10, "large": 1.10}}}
CATALOGUE_MAX_BYTES = 10 * 1000 * 1000
# The peer that reads and hashes every file as people do on two or more processors: reading with the
# catalogue is to cost no more than it (at most 1.0x, first scan and repeat, warm).
HASHING_PEER = "find | xargs -P4 xxhsum -H2"


def paired_ratio(mine, theirs):
    """The ratio of the medians, and the median and range of the ratios of runs side by side."""
    paired = [mine[key] / theirs[key] for key in mine if key in theirs]
    ratio = statistics.median(mine.values()) / statistics.median(theirs.values())
    return ratio, f"{ratio:.2f}x ({statistics.median(paired):.2f}x, {min(paired):.2f}-{max(paired):.2f})"


def peers_report(data, trees):
    """qvx-cli, with and without the catalogue, beside the standard hashing tools run in the same turns."""
    walls = {}
    for r in data["results"]:
        if r["tree"] == "small":
            walls.setdefault(r["name"], {})[(r["round"], r["run"])] = r["wall"]
    ours = [name for name in ("qvx-cli", "remember, first scan", "remember, repeat") if name in walls]
    peers = [name for name in walls if name not in ours]
    if not peers or not ours:
        return
    print()
    print(f"Beside the tools people hash a tree with ({tree_label(trees, 'small')}, warm, run in the same "
          "turns): each peer's median, and qvx-cli's time over the peer's as the ratio of the medians "
          "(paired: median, min-max). qvx-cli only reads; with --remember it also hashes every file "
          f"(XXH3-128) and keeps the catalogue; against {HASHING_PEER} it is to take at most 1.0x.")
    print()
    print("| peer | median (s) | " + " | ".join(f"{name}: ratio" for name in ours) + " |")
    print("|---|---|" + "---|" * len(ours))
    for peer in peers:
        cells = [f"{statistics.median(walls[peer].values()):.3f}"]
        for name in ours:
            ratio, text = paired_ratio(walls[name], walls[peer])
            if peer == HASHING_PEER and name.startswith("remember"):
                text += f", at most 1.0x: {verdict(ratio, 1.0)}"
            cells.append(text)
        print(f"| {peer.replace('|', chr(92) + '|')} | " + " | ".join(cells) + " |")


def catalogue_report(work, rounds):
    trees = load_trees(work)
    data = stage_data(work, "catalogue.json")
    if data is None:
        return
    mode = "cold" if data["cold"] else "warm"
    targets = CATALOGUE_TARGETS[mode]
    print(f"The catalogue ({mode} cache): qvx-cli with --remember against without, the three run in turn "
          f"(each after {'a drop of the page cache' if data['cold'] else 'a sync'}), {rounds} rounds; "
          "wall-clock medians, the ratio of the medians (judged), and beside it the median and range of "
          "the ratios of runs made side by side.")
    print()
    print("| tree | qvx-cli | --remember, first scan | ratio (paired: median, min-max) | --remember, repeat | "
          "ratio (paired: median, min-max) |")
    print("|---|---|---|---|---|---|")
    for tree in ("small", "large"):
        runs = [r for r in data["results"] if r["tree"] == tree]
        if not runs:
            continue
        walls = {}
        for r in runs:
            walls.setdefault(r["name"], {})[(r["round"], r["run"])] = r["wall"]
        base = statistics.median(walls["qvx-cli"].values())
        cells = [f"{base:.3f} s"]
        for name, limits in targets.items():
            limit = limits[tree]
            mine = walls.get(name, {})
            median = statistics.median(mine.values())
            paired = [mine[key] / walls["qvx-cli"][key] for key in mine if key in walls["qvx-cli"]]
            cells += [f"{median:.3f} s", f"{median / base:.2f}x ({statistics.median(paired):.2f}x, "
                      f"{min(paired):.2f}-{max(paired):.2f}), at most {limit}x: {verdict(median / base, limit)}"]
        print(f"| {tree_label(trees, tree)} | " + " | ".join(cells) + " |")
    peers_report(data, trees)
    database = os.path.join(work, "catalogue-small.sqlite")
    if os.path.exists(database):
        size = sum(os.path.getsize(p) for p in glob.glob(database + "*") if not p.endswith(".json"))
        print()
        print(f"Catalogue of the small tree: {size / 1e6:.1f} MB on disk, at most "
              f"{CATALOGUE_MAX_BYTES / 1e6:.0f} MB: {verdict(size, CATALOGUE_MAX_BYTES)}")


# Most the catalogue may add to a repeat scan's peak memory, per file.
CATALOGUE_MAX_BYTES_PER_FILE = 40


def catalogue_memory_report(work):
    results = stage_data(work, "catalogue-memory.json")
    if results is None:
        return
    trees = load_trees(work)
    peaks, disk, status = {}, {}, {}
    for r in results:
        if "bytes" in r:
            disk[r["tree"]] = r["bytes"]
        else:
            peaks.setdefault(r["tree"], {})[r["name"]] = r["peak_kib"] * 1024
            status[(r["tree"], r["name"])] = r["status"]
    print()
    print("The catalogue's memory: peak resident memory (MiB) of `qvx-cli --cached` without --remember, "
          "with it on a first scan and on a repeat; per file: the repeat's peak above the scan's without "
          f"it, over the files (target: at most {CATALOGUE_MAX_BYTES_PER_FILE} bytes).")
    print()
    print("| tree | without | first scan | repeat | per file | catalogue on disk |")
    print("|---|---|---|---|---|---|")
    for tree, p in peaks.items():
        def cell(name):
            value = p.get(name)
            return "" if value is None else peak_text(value / MIB, status[(tree, name)])

        files = trees.get(tree, {}).get("files")
        per_file = ""
        if files and "qvx-cli --cached" in p and "remember, repeat" in p:
            per = (p["remember, repeat"] - p["qvx-cli --cached"]) / files
            per_file = f"{per:.0f} B {verdict(per, CATALOGUE_MAX_BYTES_PER_FILE)}"
        on_disk = f"{disk[tree] / 1e6:.0f} MB" if tree in disk else ""
        print(f"| {tree_label(trees, tree)} | {cell('qvx-cli --cached')} | {cell('remember, first scan')} | "
              f"{cell('remember, repeat')} | {per_file} | {on_disk} |")


def main():
    mode, work = sys.argv[1], sys.argv[2]
    if mode == "catalogue":
        catalogue_report(work, int(sys.argv[3]))
        return
    if mode == "catalogue-memory":
        catalogue_memory_report(work)
        return
    print(f"Machine: {machine()}")
    print()
    if mode == "warm":
        warm_report(work, int(sys.argv[3]), int(sys.argv[4]))
    else:
        cold_report(work)
        repeat_report(work)
    memory_report(work)


if __name__ == "__main__":
    main()
