#!/usr/bin/env python3
"""velmora-check on a batch of pictures, one at a time and several at once:
the wall time of the whole batch with each -j, a few runs each, taken in
turn so that a change in the machine's load falls on every -j alike.

    python3 scripts/bench_batch.py BUILD-FOLDER [--count 100] [--runs 3] [--jobs 1 2]

BUILD-FOLDER holds velmora-check (a Release build, as scripts/test-web.sh
makes in build/release). The pictures are made afresh each time from a
fixed seed, in a temporary folder: COUNT pictures of 20 to 40 cells a side,
each its own mix of random cells (45 to 75 % filled) and line drawing (a
frame and a few strokes), so that most are decided in milliseconds and a
few take seconds, as a batch of drawings does. The load average before and
after each run is printed with it: the figures mean little on a busy
machine.
"""

import argparse
import os
import random
import resource
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bmp  # noqa: E402

BLACK = 0x000000
WHITE = 0xFFFFFF


def drawing(rng, width, height):
    """A frame and a few straight strokes, one cell wide."""
    cells = [[False] * width for _ in range(height)]
    for x in range(width):
        cells[0][x] = cells[height - 1][x] = True
    for y in range(height):
        cells[y][0] = cells[y][width - 1] = True
    for _ in range(rng.randint(2, 5)):
        x, y = rng.randrange(width), rng.randrange(height)
        dx, dy = rng.choice([(1, 0), (0, 1), (1, 1), (1, -1)])
        while 0 <= x < width and 0 <= y < height:
            cells[y][x] = True
            x, y = x + dx, y + dy
    return cells


def picture(rng):
    """One picture's pixels: a drawing, with random cells over a part of it."""
    width, height = rng.randint(20, 40), rng.randint(20, 40)
    cells = drawing(rng, width, height)
    fill = rng.uniform(0.45, 0.75)
    share = rng.choice([0.0, 0.25, 0.5, 1.0])  # of the rows made random
    for y in range(int(height * share)):
        cells[y] = [rng.random() < fill for _ in range(width)]
    return width, height, [BLACK if cell else WHITE for row in cells for cell in row]


def make_batch(folder, count, seed):
    rng = random.Random(seed)
    names = []
    for i in range(count):
        width, height, pixels = picture(rng)
        name = "p%03d.bmp" % i
        with open(os.path.join(folder, name), "wb") as out:
            out.write(bmp.picture24(width, height, pixels))
        names.append(name)
    return names


def verdict_lines(output):
    """The verdict lines of velmora-check's output, in order."""
    return [line for line in output.decode(errors="replace").splitlines() if not line.startswith("  ")]


def cpu_seconds():
    """The processor time of every ended child so far, user and system."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_once(program, folder, names, jobs):
    before = os.getloadavg()[0]
    cpu = cpu_seconds()
    start = time.monotonic()
    run = subprocess.run([program, "-j", str(jobs)] + names, cwd=folder, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    seconds = time.monotonic() - start
    return seconds, cpu_seconds() - cpu, before, os.getloadavg()[0], run.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--jobs", type=int, nargs="+", default=[1, 2])
    parser.add_argument("--seed", type=int, default=2026)
    options = parser.parse_args()
    program = os.path.abspath(os.path.join(options.build, "velmora-check"))
    with tempfile.TemporaryDirectory(prefix="velmora-batch-") as folder:
        names = make_batch(folder, options.count, options.seed)
        times = {jobs: [] for jobs in options.jobs}
        outputs = {}
        for run in range(options.runs):
            for jobs in options.jobs:
                seconds, cpu, before, after, output = run_once(program, folder, names, jobs)
                times[jobs].append(seconds)
                outputs.setdefault(jobs, output)
                print("run %d  -j %-3d %7.2f s  (processor %6.2f s)  load %.2f -> %.2f" %
                      (run + 1, jobs, seconds, cpu, before, after))
        verdicts = {jobs: verdict_lines(output) for jobs, output in outputs.items()}
        kinds = {}
        for line in verdicts[options.jobs[0]]:
            kind = line.split(": ", 2)[-1].split(",")[0].split(";")[0]
            kinds[kind] = kinds.get(kind, 0) + 1
        print("%d pictures: %s" % (options.count, ", ".join("%d %s" % (n, k) for k, n in sorted(kinds.items()))))
        # The grids of cells that go either way are cut off by their time
        # (--either-time), so they may differ from run to run, whatever -j.
        same = all(lines == verdicts[options.jobs[0]] for lines in verdicts.values())
        print("the same verdicts in the same order with every -j: %s" % ("yes" if same else "NO"))
        base = statistics.median(times[options.jobs[0]])
        for jobs in options.jobs:
            median = statistics.median(times[jobs])
            print("-j %-3d median %7.2f s  (%.2f of -j %d)" % (jobs, median, median / base, options.jobs[0]))


if __name__ == "__main__":
    main()
