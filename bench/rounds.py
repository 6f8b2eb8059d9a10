#!/usr/bin/env python3
"""Runs the scan benchmark's contenders in paired rounds and measures what hyperfine cannot:
the bytes each run read from the device, its peak memory, and runs on a cold page cache.

usage: rounds.py STAGE --bin DIR --cache DIR --work DIR [options]
Stages:
  cold    in each round and tree, every contender once (in an order that turns from round to
          round), each after the page cache was dropped; fio measures the device in every round
  repeat  each scanner reads a tree twice without a drop between, and a file written just
          before; records the bytes each run read from the device
  memory  peak memory of qvx-cli and the window on the memory trees
  catalogue
          qvx-cli without --remember, with it on a first scan (the catalogue made anew) and with it
          on a repeat, the three in turn run after run (warm, or with --cold each after a drop);
          warm, on the small tree, the tools people hash a tree with run in the same turns: xxhsum
          over find's files four at a time, and hashdeep where it is installed
  catalogue-memory
          peak memory of qvx-cli --cached without --remember, with it on a first scan and with it on
          a repeat, on the trees given (the million tree: 1 000 000 files)
Each stage writes STAGE.json into --work; report.py prints them.

Device bytes are the run's own block input (getrusage of the child, all its threads), which
counts reads the program itself caused, direct or buffered, and none of other programs.
"""
import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

DROP = "/proc/sys/vm/drop_caches"


def drop_caches():
    os.sync()
    with open(DROP, "w") as f:
        f.write("3\n")


def cold_possible():
    """None when the page cache can be dropped here, else why not."""
    if os.geteuid() != 0:
        return "it needs root"
    try:
        drop_caches()
    except OSError as error:
        return f"writing {DROP} failed: {error.strerror}"
    return None


def run(argv, work):
    """Runs a command; returns wall seconds, CPU seconds, device bytes, status and stdout."""
    with tempfile.TemporaryFile(dir=work) as out:
        start = time.perf_counter()
        process = subprocess.Popen(argv, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        text = out.read().decode(errors="replace")
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime, "device_bytes": usage.ru_inblock * 512, "status": process.returncode, "stdout": text}


def scan_seconds(stdout):
    """The window's own figure: "... scan S s" on its line."""
    words = stdout.split()
    for i, word in enumerate(words):
        if word == "scan" and i + 2 < len(words) and words[i + 2] == "s":
            return float(words[i + 1])
    return None


def features(cli):
    """The options this qvx-cli knows, from its help text."""
    help_text = subprocess.run([cli, "--help"], capture_output=True, text=True).stdout
    return {flag for flag in ("--cached", "--jobs") if flag in help_text}


class Contender:
    """A program in the race: its name, its command for a folder, and what it is (floor,
    yardstick, cli or window)."""

    def __init__(self, name, make, kind):
        self.name, self.make, self.kind = name, make, kind


def scanners(bin_dir, label, cached):
    """qvx-cli and the window of one build; CACHED adds their runs with the page cache allowed."""
    cli, window = os.path.join(bin_dir, "qvx-cli"), os.path.join(bin_dir, "qvx-window-bench")
    suffix = f" {label}" if label else ""
    known = features(cli)
    result = [Contender("qvx-cli" + suffix, lambda d: [cli, "--quiet", d], "cli"),
              Contender("window" + suffix, lambda d: [window, d], "window")]
    if cached and "--cached" in known:
        result.append(Contender("qvx-cli --cached" + suffix, lambda d: [cli, "--quiet", "--cached", d], "cli"))
        result.append(Contender("window --cached" + suffix, lambda d: [window, "--cached", d], "window"))
    return result, known


def contenders(args):
    bin_dir = args.bin
    floor, parallel = os.path.join(bin_dir, "qvx-floor"), os.path.join(bin_dir, "qvx-parallel")
    result = [Contender("floor", lambda d: [floor, d], "floor")]
    for jobs in args.yardstick_jobs:
        result.append(Contender(f"parallel -j{jobs}", lambda d, j=jobs: [parallel, "-j", str(j), d], "yardstick"))
    result.append(Contender(
        "xargs -P32 cat",
        lambda d: ["sh", "-c", 'find "$1" -type f -print0 | xargs -0 -r -P32 -n 64 cat > /dev/null', "sh", d],
        "yardstick"))
    new, known = scanners(bin_dir, "", cached=True)
    result += new
    if "--jobs" in known:
        result.append(Contender("qvx-cli --jobs 1", lambda d: [os.path.join(bin_dir, "qvx-cli"), "--quiet",
                                                                "--jobs", "1", d], "cli"))
    if args.compare:
        result += scanners(args.compare, "before", cached=False)[0]
    return result


def fio(files, work, name, rw, bs, depth, seconds):
    engine = "libaio" if depth > 1 else "psync"
    argv = ["fio", f"--name={name}", "--filename=" + ":".join(f.replace(":", "\\:") for f in files),
            f"--rw={rw}", f"--bs={bs}", f"--iodepth={depth}", f"--ioengine={engine}", "--direct=1",
            "--readonly", "--time_based", f"--runtime={seconds}", "--output-format=json"]
    out = subprocess.run(argv, capture_output=True, text=True, cwd=work)
    if out.returncode != 0:
        sys.exit(f"rounds: fio failed: {out.stderr.strip()}")
    job = json.loads(out.stdout[out.stdout.index("{"):])["jobs"][0]["read"]
    return {"name": name, "bw_bytes": job["bw_bytes"], "iops": job["iops"]}


def large_files(cache):
    folder = os.path.join(cache, "large")
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))


def stage_cold(args):
    why = cold_possible()
    if why:
        sys.exit(f"rounds: cannot drop the page cache ({why}); the cold benchmark needs it.")
    empty = os.path.join(args.work, "empty")
    os.makedirs(empty, exist_ok=True)
    everyone = contenders(args)
    results, device = [], []
    for round_no in range(args.rounds):
        # The device's ceiling, measured in the same round as the scans.
        files = large_files(args.cache)
        device.append(fio(files, args.work, "random 16 KiB, depth 32", "randread", "16k", 32, args.fio_seconds))
        device.append(fio(files, args.work, "sequential 1 MiB, depth 1", "read", "1m", 1, args.fio_seconds))
        device.append(fio(files, args.work, "sequential 1 MiB, depth 8", "read", "1m", 8, args.fio_seconds))
        for tree in args.trees:
            folder = os.path.join(args.cache, tree)
            turn = round_no % len(everyone)
            for contender in everyone[turn:] + everyone[:turn]:
                drop_caches()
                # The program's own files come back into the cache: only the tree stays cold.
                run(contender.make(empty), args.work)
                result = run(contender.make(folder), args.work)
                result.update(round=round_no, tree=tree, name=contender.name, kind=contender.kind,
                              scan=scan_seconds(result["stdout"]))
                del result["stdout"]
                if result["status"] not in (0, 1):
                    # A figure of a program that did not do the job would only mislead.
                    sys.exit(f"rounds: {contender.name} on {tree} ended with status {result['status']}")
                results.append(result)
            print(f"round {round_no + 1}/{args.rounds}: {tree} done", file=sys.stderr, flush=True)
        for d in device[-3:]:
            print(f"  fio {d['name']}: {d['bw_bytes'] / 2**20:.0f} MiB/s, {d['iops']:.0f} IOPS",
                  file=sys.stderr)
    with open(os.path.join(args.work, "cold.json"), "w") as f:
        json.dump({"results": results, "device": device, "trees": args.trees,
                   "contenders": [c.name for c in everyone]}, f, indent=1)


def tree_bytes(work):
    """The trees' sizes, as make_fixtures.py reported them into trees.jsonl."""
    sizes = {}
    with open(os.path.join(work, "trees.jsonl")) as f:
        for line in f:
            if line.strip():
                tree = json.loads(line)
                sizes[tree["tree"]] = tree["bytes"]
    return sizes


def write_fresh_file(folder, mib):
    """A file just written and not yet flushed: its newest data is in dirty pages only."""
    os.makedirs(folder)
    block = os.urandom(1 << 20)
    with open(os.path.join(folder, "fresh.bin"), "wb") as f:
        for i in range(mib):
            f.write(block[i % 1024:] + block[:i % 1024])


def stage_repeat(args):
    can_drop = cold_possible() is None
    if not can_drop:
        print("rounds: the page cache cannot be dropped here; the first scans may find the tree cached",
              file=sys.stderr)
    readers = [c for c in contenders(args) if c.kind in ("floor", "cli", "window")]
    empty = os.path.join(args.work, "empty")
    os.makedirs(empty, exist_ok=True)
    sizes = tree_bytes(args.work)
    results = []
    for contender in readers:
        for tree in args.trees:
            folder = os.path.join(args.cache, tree)
            if can_drop:
                drop_caches()
            run(contender.make(empty), args.work)
            first = run(contender.make(folder), args.work)
            second = run(contender.make(folder), args.work)
            results.append({"name": contender.name, "tree": tree, "bytes": sizes[tree],
                            "first": first["device_bytes"], "second": second["device_bytes"],
                            "second_wall": second["wall"]})
        fresh = os.path.join(args.work, "fresh")
        shutil.rmtree(fresh, ignore_errors=True)
        write_fresh_file(fresh, args.fresh_mib)
        once = run(contender.make(fresh), args.work)
        results.append({"name": contender.name, "tree": "just written", "bytes": args.fresh_mib << 20,
                        "first": None, "second": once["device_bytes"], "second_wall": once["wall"]})
        shutil.rmtree(fresh)
        print(f"repeat: {contender.name} done", file=sys.stderr, flush=True)
    with open(os.path.join(args.work, "repeat.json"), "w") as f:
        json.dump({"results": results, "dropped": can_drop}, f, indent=1)


def peak_kib(argv, work):
    """Peak resident KiB of a run, and its status. The count of a child that this script started
    itself would start from this script's own size, which the child inherits until it loads its
    program; /usr/bin/time is small enough not to matter."""
    with tempfile.NamedTemporaryFile(dir=work, mode="r") as out:
        result = run(["/usr/bin/time", "-f", "%M", "-o", out.name] + argv, work)
        words = out.read().split()
    if not words or not words[-1].isdigit():
        sys.exit(f"rounds: /usr/bin/time gave no figure for {argv}")
    return int(words[-1]), result["status"]


def stage_memory(args):
    programs = [c for c in contenders(args) if c.kind in ("cli", "window") and "--" not in c.name]
    results = []
    for contender in programs:
        for tree in args.trees:
            folder = os.path.join(args.cache, tree)
            run(contender.make(folder), args.work)  # the tree's listing comes into the cache
            peak, status = peak_kib(contender.make(folder), args.work)
            results.append({"name": contender.name, "tree": tree, "peak_kib": peak, "status": status})
        print(f"memory: {contender.name} done", file=sys.stderr, flush=True)
    with open(os.path.join(args.work, "memory.json"), "w") as f:
        json.dump(results, f, indent=1)


def stage_catalogue_memory(args):
    cli = os.path.join(args.bin, "qvx-cli")
    results = []
    for tree in args.trees:
        folder = os.path.join(args.cache, tree)
        database = os.path.join(args.work, f"catalogue-memory-{tree}.sqlite")
        for path in glob.glob(database + "*"):
            os.remove(path)
        without = [cli, "--quiet", "--cached", folder]
        remember = [cli, "--quiet", "--cached", "--remember", "--catalogue", database, folder]
        run(without, args.work)  # the tree's listing and its files come into the cache
        # Without, then the first scan (which makes the catalogue), then the repeat: each measured
        # alone, one after the other, the catalogue written out before the repeat starts.
        for name, argv in (("qvx-cli --cached", without), ("remember, first scan", remember),
                           ("remember, repeat", remember)):
            os.sync()
            peak, status = peak_kib(argv, args.work)
            results.append({"tree": tree, "name": name, "peak_kib": peak, "status": status})
            print(f"catalogue-memory: {tree}, {name}: {peak / 1024:.1f} MiB", file=sys.stderr, flush=True)
        size = sum(os.path.getsize(p) for p in glob.glob(database + "*"))
        results.append({"tree": tree, "name": "catalogue on disk", "bytes": size})
    with open(os.path.join(args.work, "catalogue-memory.json"), "w") as f:
        json.dump(results, f, indent=1)


def hashing_peers(folder):
    """The standard tools that read and hash every file of a tree, as people run them on two or more
    processors; those not installed are left out."""
    peers = {}
    if shutil.which("xxhsum"):
        peers["find | xargs -P4 xxhsum -H2"] = [
            "sh", "-c", 'find "$1" -type f -print0 | xargs -0 -r -P4 -n500 xxhsum -H2 > /dev/null', "sh", folder]
    if shutil.which("hashdeep"):
        peers["hashdeep -j4 -c md5"] = ["hashdeep", "-r", "-j4", "-c", "md5", folder]
    return peers


def stage_catalogue(args):
    if args.cold:
        why = cold_possible()
        if why:
            sys.exit(f"rounds: cannot drop the page cache ({why}); the cold catalogue stage needs it.")
    cli = os.path.join(args.bin, "qvx-cli")
    reads = [] if args.cold else ["--cached"]
    empty = os.path.join(args.work, "empty")
    os.makedirs(empty, exist_ok=True)
    # A catalogue of its own for the empty folder: the run that brings the program back into the cache
    # must not bring the measured catalogue with it.
    warming = [cli, "--quiet", "--remember", "--catalogue", os.path.join(args.work, "catalogue-empty.sqlite"),
               empty]
    results = []
    for round_no in range(args.rounds):
        for tree in args.trees:
            folder = os.path.join(args.cache, tree)
            fresh = os.path.join(args.work, f"catalogue-{tree}-fresh.sqlite")
            kept = os.path.join(args.work, f"catalogue-{tree}.sqlite")
            commands = {"qvx-cli": [cli, "--quiet", *reads, folder],
                        "remember, first scan": [cli, "--quiet", *reads, "--remember", "--catalogue", fresh, folder],
                        "remember, repeat": [cli, "--quiet", *reads, "--remember", "--catalogue", kept, folder]}
            if tree == "small" and not args.cold:
                commands.update(hashing_peers(folder))
            run(commands["remember, repeat"], args.work)  # records the tree, if not yet
            names = list(commands)
            for number in range(-args.warmup, args.runs):
                # The three in turn, in an order that turns from run to run, so that a slower spell of
                # the machine falls on all of them; each from a clean start: what an earlier run left
                # for the system to write out (a catalogue) is written before, not during, the next.
                turn = number % len(names)
                for name in names[turn:] + names[:turn]:
                    if name == "remember, first scan":
                        for path in glob.glob(fresh + "*"):
                            os.remove(path)
                    if args.cold:
                        drop_caches()
                        # The program's own files (SQLite's among them) come back into the cache: only
                        # the tree and its catalogue stay cold.
                        run(warming, args.work)
                    else:
                        os.sync()
                    result = run(commands[name], args.work)
                    if result["status"] not in (0, 1) and name.startswith(("qvx-cli", "remember")):
                        sys.exit(f"rounds: {name} on {tree} ended with status {result['status']}")
                    if number >= 0:
                        results.append({"round": round_no, "run": number, "tree": tree, "name": name,
                                        "wall": result["wall"], "cpu": result["cpu"]})
            print(f"catalogue: round {round_no + 1}/{args.rounds}, {tree} done", file=sys.stderr, flush=True)
    with open(os.path.join(args.work, "catalogue.json"), "w") as f:
        json.dump({"results": results, "cold": args.cold}, f, indent=1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("stage", choices=["cold", "repeat", "memory", "catalogue", "catalogue-memory"])
    parser.add_argument("--bin", required=True, help="the build's programs")
    parser.add_argument("--compare", help="programs of an earlier build, run beside as 'before'")
    parser.add_argument("--cache", required=True, help="the fixture trees")
    parser.add_argument("--work", required=True, help="where results go")
    parser.add_argument("--trees", nargs="+", default=["small", "mixed", "large"])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--yardstick-jobs", type=int, nargs="+", default=[4, 32])
    parser.add_argument("--fio-seconds", type=int, default=3)
    parser.add_argument("--fresh-mib", type=int, default=256)
    parser.add_argument("--runs", type=int, default=5, help="catalogue: runs of each command per round")
    parser.add_argument("--warmup", type=int, default=1, help="catalogue: runs of each first, not counted")
    parser.add_argument("--cold", action="store_true", help="catalogue: drop the page cache before each run")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    {"cold": stage_cold, "repeat": stage_repeat, "memory": stage_memory,
     "catalogue": stage_catalogue, "catalogue-memory": stage_catalogue_memory}[args.stage](args)


if __name__ == "__main__":
    main()
