#!/usr/bin/env python3
"""Makes the benchmark's fixture trees once and keeps them for later runs.

usage: make_fixtures.py CACHE TREE... [--small-files N] [--large-mib M] [--mixed-mib M]
                        [--folders N] [--depth N] [--million-files N]
Trees, each a folder of CACHE:
  small     N files of 2 to 8 KiB spread over 200 folders
  small-x4  the same 200 folders with four times the files
  mixed     files of 1 KiB to 20 MiB, sizes log-uniform, about M MiB in all, in 20 folders
  large     4 files of M MiB
  folders   N folders side by side, one file of 1 KiB in each
  nested    N folders each inside the one before, one file of 1 KiB in each
  nested-1000, nested-2000  the same 1 000 and 2 000 deep, to see how memory grows with depth
  million   N files (1 000 000) of one byte in folders of 1 000, for the catalogue's memory
A tree is reused when CACHE/TREE.made records the same parameters; otherwise it is made anew.
The content is random, so that no layer can shortcut it. Prints the trees' sizes as JSON lines.
"""
import argparse
import json
import math
import os
import random
import shutil
import sys

KIB = 1024
MIB = 1024 * KIB


class Pool:
    """Random bytes to cut file contents from, without asking the kernel for each file."""

    def __init__(self, size, seed):
        self.data = os.urandom(size)
        self.rng = random.Random(seed)

    def piece(self, size):
        start = self.rng.randint(0, len(self.data) - size)
        return memoryview(self.data)[start:start + size]

    def write(self, f, size):
        while size > 0:
            n = min(size, len(self.data) // 2)
            f.write(self.piece(n))
            size -= n


def make_small(root, files, folders=200):
    rng = random.Random(1)
    pool = Pool(8 * KIB * 64, 1)
    for i in range(folders):
        os.makedirs(os.path.join(root, f"d{i:03d}"), exist_ok=True)
    for i in range(files):
        with open(os.path.join(root, f"d{i % folders:03d}", f"f{i:06d}.bin"), "wb") as f:
            f.write(pool.piece(rng.randint(2 * KIB, 8 * KIB)))


def mixed_sizes(total, low=KIB, high=20 * MIB, seed=2):
    rng = random.Random(seed)
    sizes = []
    while sum(sizes) < total:
        sizes.append(int(math.exp(rng.uniform(math.log(low), math.log(high)))))
    return sizes


def make_million(root, files, per_folder=1000):
    # One byte each: the catalogue's memory is per file, whatever the files hold, and so many files
    # of a block each already take some 4 GiB of the disk.
    for i in range(files):
        if i % per_folder == 0:
            folder = os.path.join(root, f"d{i // per_folder:04d}")
            os.makedirs(folder)
        fd = os.open(os.path.join(folder, f"f{i:07d}.dat"), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        os.write(fd, bytes((i % 251,)))
        os.close(fd)


def make_mixed(root, mib, folders=20):
    pool = Pool(64 * MIB, 3)
    for i, size in enumerate(mixed_sizes(mib * MIB)):
        folder = os.path.join(root, f"d{i % folders:02d}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"f{i:05d}.bin"), "wb") as f:
            pool.write(f, size)


def make_large(root, mib, count=4):
    os.makedirs(root, exist_ok=True)
    pool = Pool(64 * MIB, 4)
    for i in range(count):
        with open(os.path.join(root, f"large{i}.bin"), "wb") as f:
            pool.write(f, mib * MIB)


def make_folders(root, count):
    pool = Pool(64 * KIB, 5)
    os.makedirs(root, exist_ok=True)
    for i in range(count):
        folder = os.path.join(root, f"d{i:06d}")
        os.mkdir(folder)
        with open(os.path.join(folder, "f.bin"), "wb") as f:
            f.write(pool.piece(KIB))


def make_nested(root, depth):
    # The full path soon passes the longest one the kernel takes, so every step is made
    # relative to the folder before it.
    pool = Pool(64 * KIB, 6)
    os.makedirs(root, exist_ok=True)
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for _ in range(depth):
            file = os.open("f.bin", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=fd)
            os.write(file, pool.piece(KIB))
            os.close(file)
            os.mkdir("d", dir_fd=fd)
            inner = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
    finally:
        os.close(fd)


def tree_size(root):
    """(files, bytes) of a tree. Walks by changing into each folder, so that a tree deeper than
    the longest path, or than the number of open files allowed, is counted too."""
    totals = [0, 0]

    def scan():
        folders = []
        with os.scandir(".") as entries:
            for entry in entries:
                if entry.is_dir(follow_symlinks=False):
                    folders.append(entry.name)
                elif entry.is_file(follow_symlinks=False):
                    totals[0] += 1
                    totals[1] += entry.stat(follow_symlinks=False).st_size
        return folders

    home = os.open(".", os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.chdir(root)
        pending = [scan()]
        while pending:
            if pending[-1]:
                os.chdir(pending[-1].pop())
                pending.append(scan())
            else:
                pending.pop()
                os.chdir("..")
    finally:
        os.fchdir(home)
        os.close(home)
    return totals[0], totals[1]


def free_mib(path):
    st = os.statvfs(path)
    return st.f_bavail * st.f_frsize // MIB


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cache")
    parser.add_argument("trees", nargs="+",
                        choices=["small", "small-x4", "mixed", "large", "folders", "nested", "nested-1000", "nested-2000",
                                 "million"])
    parser.add_argument("--small-files", type=int, default=50000)
    parser.add_argument("--million-files", type=int, default=1000000)
    parser.add_argument("--large-mib", type=int, default=256)
    parser.add_argument("--mixed-mib", type=int, default=4096)
    parser.add_argument("--folders", type=int, default=200000)
    parser.add_argument("--depth", type=int, default=10000)
    parser.add_argument("--keep-free-mib", type=int, default=8192,
                        help="refuse to make a tree that would leave less free space than this")
    args = parser.parse_args()

    makers = {
        "small": (lambda r: make_small(r, args.small_files), {"files": args.small_files},
                  args.small_files * 5 * KIB),
        "small-x4": (lambda r: make_small(r, 4 * args.small_files), {"files": 4 * args.small_files},
                     4 * args.small_files * 5 * KIB),
        "mixed": (lambda r: make_mixed(r, args.mixed_mib), {"mib": args.mixed_mib}, args.mixed_mib * MIB),
        "large": (lambda r: make_large(r, args.large_mib), {"mib": args.large_mib}, 4 * args.large_mib * MIB),
        "folders": (lambda r: make_folders(r, args.folders), {"folders": args.folders},
                    args.folders * 8 * KIB),
        "nested": (lambda r: make_nested(r, args.depth), {"depth": args.depth}, args.depth * 8 * KIB),
        "nested-1000": (lambda r: make_nested(r, 1000), {"depth": 1000}, 1000 * 8 * KIB),
        "nested-2000": (lambda r: make_nested(r, 2000), {"depth": 2000}, 2000 * 8 * KIB),
        "million": (lambda r: make_million(r, args.million_files), {"files": args.million_files},
                    args.million_files * 4 * KIB),
    }
    os.makedirs(args.cache, exist_ok=True)
    for tree in args.trees:
        make, params, needed = makers[tree]
        root = os.path.join(args.cache, tree)
        stamp = os.path.join(args.cache, tree + ".made")
        recorded = None
        if os.path.exists(stamp):
            with open(stamp) as f:
                recorded = json.load(f)
        if recorded is None or recorded.get("params") != params or not os.path.isdir(root):
            if os.path.exists(stamp):
                os.remove(stamp)
            shutil.rmtree(root, ignore_errors=True)
            if free_mib(args.cache) - needed // MIB < args.keep_free_mib:
                sys.exit(f"make_fixtures: the {tree} tree needs about {needed // MIB} MiB; with it, "
                         f"less than {args.keep_free_mib} MiB would stay free in {args.cache}")
            print(f"Making the {tree} tree ...", file=sys.stderr, flush=True)
            make(root)
            files, size = tree_size(root)
            recorded = {"params": params, "files": files, "bytes": size}
            with open(stamp, "w") as f:
                json.dump(recorded, f)
        print(json.dumps({"tree": tree, "files": recorded["files"], "bytes": recorded["bytes"]}))


if __name__ == "__main__":
    main()
