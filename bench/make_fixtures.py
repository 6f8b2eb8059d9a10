#!/usr/bin/env python3
"""Makes the benchmark's fixture trees: many small files, and a few large ones.

usage: make_fixtures.py ROOT [--small-files N] [--large-mib M]
Writes ROOT/small (N files of 2 to 8 KiB spread over 200 folders) and
ROOT/large (4 files of M MiB). The content is random so no layer can shortcut it.
"""
import argparse
import os
import random


def make_small(root, files, folders=200):
    rng = random.Random(1)
    pool = os.urandom(8 * 1024 * 64)
    for i in range(folders):
        os.makedirs(os.path.join(root, f"d{i:03d}"), exist_ok=True)
    for i in range(files):
        size = rng.randint(2 * 1024, 8 * 1024)
        start = rng.randint(0, len(pool) - size)
        with open(os.path.join(root, f"d{i % folders:03d}", f"f{i:06d}.bin"), "wb") as f:
            f.write(pool[start:start + size])


def make_large(root, mib, count=4):
    os.makedirs(root, exist_ok=True)
    block = os.urandom(1024 * 1024)
    for i in range(count):
        with open(os.path.join(root, f"large{i}.bin"), "wb") as f:
            for _ in range(mib):
                f.write(block)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--small-files", type=int, default=50000)
    parser.add_argument("--large-mib", type=int, default=256)
    parser.add_argument("--only", choices=["small", "large"])
    args = parser.parse_args()
    if args.only != "large":
        make_small(os.path.join(args.root, "small"), args.small_files)
    if args.only != "small":
        make_large(os.path.join(args.root, "large"), args.large_mib)


if __name__ == "__main__":
    main()
