#!/usr/bin/env python3
"""Prints the benchmark's figures as Markdown: medians, ratios to the floor, peak memory.

usage: report.py WORK SMALL_FILES LARGE_MIB
WORK holds hyperfine's small.json and large.json and memory.txt ("mem PROGRAM TREE KIB" lines).
"""
import json
import os
import platform
import sys

# Most a contender may take, as a ratio to the floor measured in the same run.
TARGETS = {"qvx-cli": 1.10, "window": 1.25}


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


def main():
    work, small_files, large_mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    trees = {"small": f"{small_files} files of 2-8 KiB in 200 folders",
             "large": f"4 files of {large_mib} MiB"}
    print(f"Machine: {machine()}")
    print()
    print("| tree | command | median (s) | ratio to floor | CPU (s) | target |")
    print("|---|---|---|---|---|---|")
    for tree, label in trees.items():
        with open(os.path.join(work, f"{tree}.json")) as f:
            results = json.load(f)["results"]
        floor = next(r for r in results if r["command"] == "floor")["median"]
        for r in results:
            name, median = r["command"], r["median"]
            ratio = median / floor
            cpu = r["user"] + r["system"]  # means over the runs
            target = TARGETS.get(name)
            verdict = "" if target is None else f"≤ {target:.2f} {'met' if ratio <= target else 'MISSED'}"
            print(f"| {tree}: {label} | {name} | {median:.3f} | {ratio:.2f} | {cpu:.3f} | {verdict} |")

    peaks = {}
    with open(os.path.join(work, "memory.txt")) as f:
        for line in f:
            _, program, tree, kib = line.split()
            peaks[(program, tree)] = int(kib) / 1024
    print()
    print(f"Peak memory (MiB); small ×4: {4 * small_files} files in the same 200 folders.")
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
