#!/usr/bin/env python3
"""Side-by-side benchmark: velmora-check and public nonogram solvers on the
same puzzles, in one run, with the same time limit.

For each puzzle (a .non file) every solver runs as its own process, one
after the other; a run under a second is repeated (--repeat, default 3) and
the fastest counts. Times are wall times from the start of the process:
for velmora-check, to its verdict line (it prints the verdict the moment
it is known; --either-time 0 skips the analysis after it); for the others,
to their exit (they print their verdict at the end).

Prints a table per puzzle (verdict and time of each solver, "!" where the
decided verdicts disagree with each other or with a known verdict) and the
totals: puzzles decided; the geometric mean of the time ratio (peer time /
velmora-check time) over the puzzles on which some solver needed 10 ms or
more (a solver that did not decide counts as the time limit); the worst
ratio of velmora-check's time to the fastest peer's.

Usage: bench_peers.py --velmora PATH [--pbnsolve PATH] [--picross PATH]
                      [--nonogrid PATH] [--time-limit S] [--random N]
                      [--repeat N] [--workdir DIR] [--known-unique DIR]...
                      PUZZLE.non...

--random N adds N random 30 x 30 puzzles (half the cells filled, a fixed
seed), the kind of puzzle Wolter's survey timed in thousands; most have
several solutions. Puzzles under a --known-unique folder are known to be
unique (their collection says so); a solver that says otherwise is wrong.
"""

import argparse
import math
import os
import random
import re
import subprocess
import sys
import time

UNIQUE, MULTIPLE, NONE, UNDECIDED, ERROR = "unique", "multiple", "none", "-", "error"
SLOW_ENOUGH = 0.010  # seconds: the puzzles the ratios are taken over


def run_timed(command, limit, first_line=False):
    """Runs `command`; returns (output, seconds). With first_line, the time
    is taken when the first line of output arrives."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    seconds = None
    output = []
    try:
        if first_line:
            line = process.stdout.readline()
            seconds = time.monotonic() - start
            output.append(line)
        output.append(process.communicate(timeout=limit + 2)[0])
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return "timeout", limit
    if seconds is None:
        seconds = time.monotonic() - start
    return "".join(output), seconds


def velmora_verdict(output):
    first = output.split("\n", 1)[0]
    if ": unique" in first:
        return UNIQUE
    if ": NOT unique" in first:
        return MULTIPLE
    if ": no solution" in first:
        return NONE
    if ": undecided" in first:
        return UNDECIDED
    return ERROR


def timed_out(output):
    return output == "timeout"


def pbnsolve_verdict(output):
    words = re.findall(r"\b(unique|multiple|contradiction|timeout|stalled|solvable)\b", output)
    if not words:
        return ERROR
    return {"unique": UNIQUE, "multiple": MULTIPLE, "contradiction": NONE}.get(words[-1], UNDECIDED)


def picross_verdict(output):
    for line in output.splitlines():
        fields = line.split(",")
        if len(fields) >= 4 and fields[3] in ("OK", "MULT", "ZERO", "ERR"):
            return {"OK": UNIQUE, "MULT": MULTIPLE, "ZERO": NONE}.get(fields[3], UNDECIDED)
    return ERROR


def nonogrid_verdict(output):
    # nonogrid prints the board, then "Backtracking found N solutions:" when
    # it had to search (--max-solutions 2 stops at the second); a board
    # solved by line logic alone is printed without that line. (Written from
    # its source; not run here, where it could not be built.)
    found = re.search(r"Backtracking found (\d+) solutions", output)
    if found:
        return MULTIPLE if int(found.group(1)) >= 2 else UNIQUE
    if "panicked" in output or "rror" in output:
        return ERROR
    return UNIQUE if output.strip() else ERROR


def solvers(options):
    limit = options.time_limit
    found = []
    if options.velmora:
        found.append(("velmora-check", lambda p: [options.velmora, "--time-limit", str(limit), "--either-time", "0", p],
                      velmora_verdict, True))
    if options.pbnsolve:
        found.append(("pbnsolve", lambda p: [options.pbnsolve, "-b", "-u", "-x%d" % limit, p], pbnsolve_verdict, False))
    if options.picross:
        found.append(("picross-solver", lambda p: [options.picross, "--validation", "--timeout", str(limit), p],
                      picross_verdict, False))
    if options.nonogrid:
        found.append(("nonogrid", lambda p: [options.nonogrid, "--max-solutions", "2", "--timeout", str(limit), p],
                      nonogrid_verdict, False))
    return found


def runs_of(line):
    runs, count = [], 0
    for cell in line + [0]:
        if cell:
            count += 1
        elif count:
            runs.append(count)
            count = 0
    return runs


def write_random_puzzles(count, folder):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(30)
    paths = []
    for index in range(count):
        grid = [[1 if rng.random() < 0.5 else 0 for _ in range(30)] for _ in range(30)]
        text = "width 30\nheight 30\n\nrows\n"
        for row in grid:
            text += ",".join(map(str, runs_of(row))) or "0"
            text += "\n"
        text += "\ncolumns\n"
        for x in range(30):
            text += ",".join(map(str, runs_of([grid[y][x] for y in range(30)]))) or "0"
            text += "\n"
        path = os.path.join(folder, "random30-%03d.non" % index)
        with open(path, "w") as out:
            out.write(text)
        paths.append(path)
    return paths


def size_of(path):
    width = height = "?"
    with open(path, errors="replace") as text:
        for line in text:
            words = line.split()
            if len(words) == 2 and words[0] in ("width", "height"):
                if words[0] == "width":
                    width = words[1]
                else:
                    height = words[1]
    return "%sx%s" % (width, height)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--pbnsolve")
    parser.add_argument("--picross")
    parser.add_argument("--nonogrid")
    parser.add_argument("--time-limit", type=int, default=10)
    parser.add_argument("--random", type=int, default=0)
    parser.add_argument("--workdir", default="build/bench-peers")
    parser.add_argument("--known-unique", action="append", default=[])
    parser.add_argument("--repeat", type=int, default=3,
                        help="runs of each solver on each puzzle that takes under a second; the fastest counts")
    parser.add_argument("puzzles", nargs="*")
    options = parser.parse_args()

    # The same puzzle in two collections runs once.
    puzzles, seen = [], set()
    for path in options.puzzles:
        with open(path, "rb") as text:
            key = b" ".join(text.read().split())
        if key not in seen:
            seen.add(key)
            puzzles.append(path)
    if options.random:
        puzzles += write_random_puzzles(options.random, os.path.join(options.workdir, "random"))
    known = [os.path.realpath(folder) + os.sep for folder in options.known_unique]
    entrants = solvers(options)
    names = [name for name, _, _, _ in entrants]
    limit = options.time_limit

    print("Time limit %d s; times in seconds (velmora-check: to its verdict line); '-' = not decided." % limit)
    print()
    print("| puzzle | size | known | " + " | ".join(names) + " | |")
    print("|---|---|---|" + "---|" * len(names) + "---|")
    results = []
    for path in puzzles:
        expected = UNIQUE if any(os.path.realpath(path).startswith(folder) for folder in known) else ""
        row = {}
        for name, command, verdict_of, first_line in entrants:
            output, seconds = run_timed(command(path), limit, first_line)
            # Short runs again: on a shared machine one run can be held up.
            for _ in range(options.repeat - 1 if seconds < 1 else 0):
                again, again_seconds = run_timed(command(path), limit, first_line)
                if verdict_of(again) == verdict_of(output):
                    seconds = min(seconds, again_seconds)
            verdict = UNDECIDED if timed_out(output) else verdict_of(output)
            # A search cut short by a peer's own timeout can look finished.
            if name == "nonogrid" and seconds >= 0.95 * limit:
                verdict = UNDECIDED
            if verdict in (UNDECIDED, ERROR):
                seconds = float(limit)
            row[name] = (verdict, seconds)
        decided = {v for v, _ in row.values() if v in (UNIQUE, MULTIPLE, NONE)}
        clash = len(decided) > 1 or (expected and decided - {expected})
        results.append((path, row))
        cells = ["%s %.3f" % row[name] if row[name][0] != UNDECIDED else "- (>%d)" % limit for name in names]
        print("| %s | %s | %s | %s | %s |" % (os.path.basename(path), size_of(path), expected or "", " | ".join(cells),
                                             "! verdicts differ" if clash else ""))
        sys.stdout.flush()

    print()
    print("| solver | decided | geometric mean of (its time / velmora-check's), puzzles of 10 ms or more |")
    print("|---|---|---|")
    slow = [(p, r) for p, r in results if max(s for _, s in r.values()) >= SLOW_ENOUGH]
    ours = names[0]
    for name in names:
        decided = sum(1 for _, r in results if r[name][0] in (UNIQUE, MULTIPLE, NONE))
        if name == ours:
            print("| %s | %d of %d | |" % (name, decided, len(results)))
            continue
        logs = [math.log(max(r[name][1], 1e-4) / max(r[ours][1], 1e-4)) for _, r in slow]
        mean = math.exp(sum(logs) / len(logs)) if logs else float("nan")
        print("| %s | %d of %d | %.2f (%d puzzles) |" % (name, decided, len(results), mean, len(logs)))
    worst = None
    for path, r in slow:
        peers = [r[name][1] for name in names[1:]]
        if peers:
            ratio = max(r[ours][1], 1e-4) / max(min(peers), 1e-4)
            if worst is None or ratio > worst[0]:
                worst = (ratio, os.path.basename(path))
    if worst:
        print()
        print("Worst ratio of velmora-check's time to the fastest peer's: %.2f (%s)." % worst)
    disagreements = 0
    for path, r in results:
        decided = {v for v, _ in r.values() if v in (UNIQUE, MULTIPLE, NONE)}
        if len(decided) > 1:
            disagreements += 1
    print("Puzzles on which decided verdicts differ: %d." % disagreements)


if __name__ == "__main__":
    main()
