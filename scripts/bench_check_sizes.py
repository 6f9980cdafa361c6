#!/usr/bin/env python3
"""velmora-check on pictures one process at a time: for each picture its
verdict, wall time and peak resident memory as /usr/bin/time -v reports
them, with the time limit given; the pictures of

    SIZED=1 python3 scripts/make-drawings.py FOLDER

(solid shapes, line drawings, thresholded photos and random grids at 100 to
2000 px). Prints a Markdown table, and flags every run that passed its
limit by more than half a second.

Usage: bench_check_sizes.py VELMORA_CHECK FOLDER [--time-limit S] [--either-time S] [PICTURE...]
"""

import os
import re
import subprocess
import sys


def run(program, picture, limit, either):
    command = ["/usr/bin/time", "-v", program, "--time-limit", str(limit), "--either-time", str(either), picture]
    done = subprocess.run(command, capture_output=True, text=True)
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (?:(\d+):)?(\d+):([\d.]+)", done.stderr)
    seconds = int(wall.group(1) or 0) * 3600 + int(wall.group(2)) * 60 + float(wall.group(3))
    peak_kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr).group(1))
    first = done.stdout.splitlines()[0] if done.stdout else done.stderr.splitlines()[0]
    verdict = first.split(": ", 2)[-1]
    return verdict, seconds, peak_kb


def short(verdict):
    if verdict.startswith("unique"):
        return "unique"
    if verdict.startswith("NOT unique"):
        return "not unique"
    if verdict.startswith("undecided"):
        return "undecided"
    return verdict


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        sys.exit(__doc__.strip())
    program, folder = args[0], args[1]
    limit, either, names = 10.0, 0.0, []
    rest = iter(args[2:])
    for arg in rest:
        if arg == "--time-limit":
            limit = float(next(rest))
        elif arg == "--either-time":
            either = float(next(rest))
        else:
            names.append(arg)
    if not names:
        names = sorted(n for n in os.listdir(folder) if n.endswith(".bmp"))
    print("| picture | verdict | time (s) | peak memory (MB) |")
    print("|---|---|---|---|")
    for name in names:
        verdict, seconds, peak_kb = run(program, os.path.join(folder, name), limit, either)
        late = " (late)" if seconds > limit + 0.5 else ""
        print("| %s | %s | %.2f%s | %.1f |" % (name, short(verdict), seconds, late, peak_kb / 1024), flush=True)


if __name__ == "__main__":
    main()
