#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""lha e of archives of many small files, side by side with lhasa x and bsdtar -x.

For each size (1,000 / 10,000 / 100,000 files by default), in one folder and spread over five,
an archive is made once with `lha a /x`, then extracted into a fresh folder by
  - `lha e /x` through the machine's command interpreter (build/quelm-dos),
  - `lhasa x` and `bsdtar -x` of the same archive,
on one core (taskset -c 0) and on all cores, the three taking turns for `--rounds` rounds (ten
times as many for 1,000 files, whose runs are short) so that a busy machine weighs on all of them
alike. Printed for each run: wall seconds, CPU seconds,
microseconds per file and peak resident memory (KiB); then, from the median wall time of the
rounds, the ratios the goals are set in side by side: one core against lhasa x and bsdtar -x,
all cores against bsdtar -x, and lha e's peak memory at each size.

    bench/platform/programs/archiver/extract_scale.py [--build build] [--sizes 1000,10000]
        [--rounds 3] [--core 0]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TIME = "/usr/bin/time"
TOOLS = ("lha e", "lhasa x", "bsdtar -x")
# The goals: one core against each peer, all cores against bsdtar -x.
GOALS = {("1 core", "lhasa x"): 1.0, ("1 core", "bsdtar -x"): 1.5, ("all", "bsdtar -x"): 0.8}


def make_tree(root, files, folders):
    rng = random.Random(files * 10 + folders)
    words = [("w%d" % i) * (1 + i % 3) for i in range(500)]
    for f in range(folders):
        os.makedirs(os.path.join(root, "D%d" % f) if folders > 1 else root, exist_ok=True)
    for i in range(files):
        folder = os.path.join(root, "D%d" % (i % folders)) if folders > 1 else root
        text = " ".join(rng.choice(words) for _ in range(rng.randint(20, 300)))
        with open(os.path.join(folder, "F%06d.TXT" % i), "w") as out:
            out.write(text)


def timed(command, cwd, env=None, stdin=None, cores=None):
    """(wall, cpu, peak KiB) of one run."""
    prefix = ["taskset", "-c", cores] if cores else []
    stats = os.path.join(cwd, "..", ".time")
    run = [TIME, "-o", stats, "-f", "%U %S %M"] + prefix + command
    # time(1) gives wall time to 10 ms only: too coarse for the small archives.
    start = time.perf_counter()
    subprocess.run(run, cwd=cwd, env=env, input=stdin, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    user, system, peak = open(stats).read().split()[-3:]
    return wall, float(user) + float(system), int(peak)


def count_files(root):
    return sum(len(files) for _, _, files in os.walk(root))


def runners(dos, drive, env, archive, cores):
    return {
        "lha e": lambda out: timed([dos], drive, env,
                                   ("cd \\%s\r\nlha e /x \\A.LZH\r\nexit\r\n" % out).encode(),
                                   cores),
        "lhasa x": lambda out: timed(["lhasa", "xq", archive], os.path.join(drive, out),
                                     cores=cores),
        "bsdtar -x": lambda out: timed(["bsdtar", "-xf", archive], os.path.join(drive, out),
                                       cores=cores),
    }


def measure(dos, drive, env, files, folders, rounds, core, runs):
    """Every tool on one core and on all, taking turns; runs[(files, folders, cores, tool)]
    gathers (wall, cpu, peak) of each round."""
    archive = os.path.join(drive, "A.LZH")
    # Small archives take more rounds, so that their medians are as steady as the large ones'.
    for _ in range(rounds * max(1, 10000 // files)):
        for cores in (core, None):
            label = "1 core" if cores else "all"
            for name, run in runners(dos, drive, env, archive, cores).items():
                out = os.path.join(drive, "OUT")
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                subprocess.run(["sync"])
                wall, cpu, peak = run("OUT")
                got = count_files(out)
                if got != files:
                    sys.exit("%s gave %d files of %d" % (name, got, files))
                runs.setdefault((files, folders, label, name), []).append((wall, cpu, peak))
                print("%7d files %d folder(s) %-6s %-9s wall %7.3f s  cpu %7.3f s  "
                      "%6.1f us/file  peak %7d KiB" %
                      (files, folders, label, name, wall, cpu, wall / files * 1e6, peak),
                      flush=True)
                shutil.rmtree(out)


def report(runs, sizes):
    wall = {key: statistics.median(r[0] for r in values) for key, values in runs.items()}
    peak = {key: max(r[2] for r in values) for key, values in runs.items()}
    print("\nmedian wall (s) and the goals' ratios (goal in brackets; * where not met)")
    print("%7s %7s  %-24s %-24s %-24s" %
          ("files", "folders", "1 core / lhasa x [1.0]", "1 core / bsdtar [1.5]",
           "all / bsdtar [0.8]"))
    for files in sizes:
        for folders in (1, 5):
            cells = []
            for (cores, peer), goal in GOALS.items():
                ours, theirs = wall[(files, folders, cores, "lha e")], wall[(files, folders,
                                                                             cores, peer)]
                ratio = ours / theirs
                cells.append("%5.2fx %s (%.3f/%.3f)" % (ratio, "*" if ratio > goal else " ",
                                                        ours, theirs))
            print("%7d %7d  %-24s %-24s %-24s" % ((files, folders) + tuple(cells)))
    print("\npeak memory (KiB), largest of the rounds")
    print("%7s %7s  %-18s %-18s %-18s" % ("files", "folders", *TOOLS))
    for files in sizes:
        for folders in (1, 5):
            print("%7d %7d  %s" % (files, folders, "".join(
                "%8d /%8d  " % (peak[(files, folders, "1 core", tool)],
                                peak[(files, folders, "all", tool)]) for tool in TOOLS)))
    print("(each: one core / all cores)")
    print("\ngrowth (lha e, us per file, largest / smallest size; linear: within 1.5x)")
    for folders in (1, 5):
        for cores in ("1 core", "all"):
            small, large = sizes[0], sizes[-1]
            print("%d folder(s) %-6s  %.2fx" %
                  (folders, cores, (wall[(large, folders, cores, "lha e")] / large) /
                   (wall[(small, folders, cores, "lha e")] / small)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--core", default="0", help="the core of the one-core runs")
    parser.add_argument("--work", default=None, help="a folder on the disk to measure")
    args = parser.parse_args()
    dos = os.path.abspath(os.path.join(args.build, "quelm-dos"))
    for tool in ("lhasa", "bsdtar"):
        if not shutil.which(tool):
            sys.exit("%s is missing: apt-get install %s" % (tool, tool))
    work = tempfile.mkdtemp(prefix="quelm-extract-bench-", dir=args.work)
    drive = os.path.join(work, "C")
    env = dict(os.environ, QUELM_HOME=os.path.join(work, "home"), QUELM_DRIVE_C=drive)
    sizes = sorted(int(s) for s in args.sizes.split(","))
    runs = {}
    try:
        for files in sizes:
            for folders in (1, 5):
                shutil.rmtree(drive, ignore_errors=True)
                make_tree(os.path.join(drive, "SRC"), files, folders)
                subprocess.run([dos, "/C", "lha a /x C:\\A.LZH C:\\SRC\\*.*"], cwd=work, env=env,
                               stdout=subprocess.DEVNULL, check=True)
                shutil.rmtree(os.path.join(drive, "SRC"))
                measure(dos, drive, env, files, folders, args.rounds, args.core, runs)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    report(runs, sizes)


if __name__ == "__main__":
    main()
