#!/usr/bin/env python3
"""lha e of archives of many small files, side by side with lhasa x and bsdtar -x.

For each size (1,000 / 10,000 / 100,000 files by default), in one folder and spread over five,
an archive is made once with `lha a /x`, then extracted into a fresh folder by
  - `lha e /x` through the machine's command interpreter (build/quelm-dos),
  - `lhasa x` and `bsdtar -x` of the same archive,
on one core (taskset -c 0) and on all cores. Printed for each: wall seconds, CPU seconds,
microseconds per file and peak resident memory (KiB), and the ratios the goals are set in.

    bench/platform/programs/archiver/extract_scale.py [--build build] [--sizes 1000,10000]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

TIME = "/usr/bin/time"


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
    run = [TIME, "-o", stats, "-f", "%e %U %S %M"] + prefix + command
    subprocess.run(run, cwd=cwd, env=env, input=stdin, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    wall, user, system, peak = open(stats).read().split()[-4:]
    return float(wall), float(user) + float(system), int(peak)


def count_files(root):
    return sum(len(files) for _, _, files in os.walk(root))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--work", default=None, help="a folder on the disk to measure")
    args = parser.parse_args()
    dos = os.path.abspath(os.path.join(args.build, "quelm-dos"))
    for tool in ("lhasa", "bsdtar"):
        if not shutil.which(tool):
            sys.exit("%s is missing: apt-get install %s" % (tool, tool))
    work = tempfile.mkdtemp(prefix="quelm-extract-bench-", dir=args.work)
    drive = os.path.join(work, "C")
    env = dict(os.environ, QUELM_HOME=os.path.join(work, "home"), QUELM_DRIVE_C=drive)
    rows = []
    try:
        for files in [int(s) for s in args.sizes.split(",")]:
            for folders in (1, 5):
                shutil.rmtree(drive, ignore_errors=True)
                make_tree(os.path.join(drive, "SRC"), files, folders)
                subprocess.run([dos, "/C", "lha a /x C:\\A.LZH C:\\SRC\\*.*"], cwd=work, env=env,
                               stdout=subprocess.DEVNULL, check=True)
                shutil.rmtree(os.path.join(drive, "SRC"))
                archive = os.path.join(drive, "A.LZH")
                for cores in ("0", None):
                    runs = {
                        "lha e": lambda out: timed(
                            [dos], drive, env,
                            ("cd \\%s\r\nlha e /x \\A.LZH\r\nexit\r\n" % out).encode(), cores),
                        "lhasa x": lambda out: timed(["lhasa", "xq", archive],
                                                     os.path.join(drive, out), cores=cores),
                        "bsdtar -x": lambda out: timed(["bsdtar", "-xf", archive],
                                                       os.path.join(drive, out), cores=cores),
                    }
                    for name, run in runs.items():
                        out = "OUT"
                        shutil.rmtree(os.path.join(drive, out), ignore_errors=True)
                        os.makedirs(os.path.join(drive, out))
                        subprocess.run(["sync"])
                        wall, cpu, peak = run(out)
                        got = count_files(os.path.join(drive, out))
                        if got != files:
                            sys.exit("%s gave %d files of %d" % (name, got, files))
                        rows.append((files, folders, "1 core" if cores else "all", name, wall, cpu,
                                     peak))
                        print("%7d files %d folder(s) %-6s %-9s wall %7.3f s  cpu %7.3f s  "
                              "%6.1f us/file  peak %7d KiB" %
                              (files, folders, rows[-1][2], name, wall, cpu, wall / files * 1e6,
                               peak), flush=True)
                        shutil.rmtree(os.path.join(drive, out))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\nratios (wall): lha e / lhasa x, lha e / bsdtar -x")
    table = {(r[0], r[1], r[2], r[3]): r for r in rows}
    for (files, folders, cores, name), r in table.items():
        if name != "lha e":
            continue
        lhasa = table[(files, folders, cores, "lhasa x")][4]
        bsdtar = table[(files, folders, cores, "bsdtar -x")][4]
        print("%7d files %d folder(s) %-6s  %.2fx lhasa  %.2fx bsdtar" %
              (files, folders, cores, r[4] / lhasa, r[4] / bsdtar))
    print("\ngrowth (lha e, us per file, largest / smallest)")
    sizes = sorted({r[0] for r in rows})
    for folders in (1, 5):
        for cores in ("1 core", "all"):
            small = table[(sizes[0], folders, cores, "lha e")]
            large = table[(sizes[-1], folders, cores, "lha e")]
            print("%d folder(s) %-6s  %.2fx" %
                  (folders, cores, (large[4] / large[0]) / (small[4] / small[0])))


if __name__ == "__main__":
    main()
