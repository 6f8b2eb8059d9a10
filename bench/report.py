#!/usr/bin/env python3
"""Prints the benchmark's figures as Markdown: medians, ratios to the floor, peak memory.

usage: report.py WORK SMALL_FILES LARGE_MIB WARMUP RUNS
WORK holds hyperfine's TREE-ROUND.json for each tree and round, window-TREE.txt (the seconds of the
window's scan, one line per run; each round adds WARMUP warm-up lines, then RUNS timed ones) and
memory.txt ("mem PROGRAM TREE KIB" lines).
"""
import glob
import json
import os
import platform
import statistics
import sys

# Most a contender may take, as a ratio to the floor measured in the same run.
TARGETS = {"qvx-cli": 1.10, "window: scan": 1.25}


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


def scan_seconds(path, warmup, runs):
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


def main():
    work, small_files, large_mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    warmup, runs = int(sys.argv[4]), int(sys.argv[5])
    trees = {"small": f"{small_files} files of 2-8 KiB in 200 folders",
             "large": f"4 files of {large_mib} MiB"}
    print(f"Machine: {machine()}")
    print()
    print("Wall-clock medians on a warm cache; CPU is user + system time (means).")
    print()
    print("| tree | command | median (s) | ratio to floor | CPU (s) | CPU ratio | target |")
    print("|---|---|---|---|---|---|---|")
    for tree, label in trees.items():
        results = merged_results(work, tree)
        floor_median = statistics.median(results["floor"][0])
        floor_cpu = results["floor"][1]
        rows = []
        for command, (times, cpu) in results.items():
            name = "window: process" if command == "window" else command
            rows.append((name, statistics.median(times), cpu))
            if command == "window":
                scans = scan_seconds(os.path.join(work, f"window-{tree}.txt"), warmup, runs)
                if scans:
                    rows.append(("window: scan", statistics.median(scans), None))
        for name, median, cpu in rows:
            ratio = median / floor_median
            target = TARGETS.get(name)
            verdict = "" if target is None else f"≤ {target:.2f} {'met' if ratio <= target else 'MISSED'}"
            cpu_text = "" if cpu is None else f"{cpu:.3f}"
            cpu_ratio = "" if cpu is None else f"{cpu / floor_cpu:.2f}"
            print(f"| {tree}: {label} | {name} | {median:.3f} | {ratio:.2f} | {cpu_text} | {cpu_ratio} | {verdict} |")

    peaks = {}
    with open(os.path.join(work, "memory.txt")) as f:
        for line in f:
            _, program, tree, kib = line.split()
            peaks[(program, tree)] = int(kib) / 1024
    print()
    print(f"Peak resident memory (MiB); small ×4 holds {4 * small_files} files in the same 200 folders.")
    print()
    print("| program | small | small ×4 | growth | large |")
    print("|---|---|---|---|---|")
    for program in ("qvx-cli", "window"):
        small, x4, large = (peaks.get((program, t)) for t in ("small", "small-x4", "large"))
        if small is None or x4 is None or large is None:
            continue
        print(f"| {program} | {small:.1f} | {x4:.1f} | {x4 - small:+.1f} | {large:.1f} |")


if __name__ == "__main__":
    main()
