#!/usr/bin/env python3
"""velmora-check on pictures one process at a time: for each picture its
verdict, wall time and peak resident memory as /usr/bin/time -v reports
them, with the time limit given; the pictures of

    SIZED=1 python3 scripts/make-drawings.py FOLDER

(solid shapes, line drawings, thresholded photos and random grids at 100 to
2000 px). Prints a Markdown table, and flags every run that passed its
limit by more than half a second.

Usage: bench_check_sizes.py VELMORA_CHECK FOLDER [--time-limit S] [--either-time S]
                            [--pbnsolve PATH] [--picross PATH] [PICTURE...]

With --pbnsolve or --picross the public solvers run too (built as
scripts/bench-peers.sh builds them, outside the repository), each on the
picture's .non clue file (written with velmora-check --non), as does
velmora-check itself; each column then reads "verdict, seconds, MB".
"""

import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_peers  # noqa: E402


def measured(command, limit):
    """The output, wall seconds and peak memory (KB) of `command`; None for
    the output when it ran past the limit by 5 s and was stopped (with its
    children: /usr/bin/time's child, the solver, is ended too)."""
    process = subprocess.Popen(["/usr/bin/time", "-v"] + command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, start_new_session=True)
    try:
        stdout, stderr = process.communicate(timeout=limit + 5)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        return None, limit + 5, 0
    done = subprocess.CompletedProcess(command, process.returncode, stdout, stderr)
    return done, wall_seconds(stderr), int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", stderr).group(1))


def wall_seconds(report):
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (?:(\d+):)?(\d+):([\d.]+)", report)
    return int(wall.group(1) or 0) * 3600 + int(wall.group(2)) * 60 + float(wall.group(3))


PEER_WORDS = {bench_peers.UNIQUE: "unique", bench_peers.MULTIPLE: "not unique", bench_peers.NONE: "no solution",
              bench_peers.UNDECIDED: "undecided", bench_peers.ERROR: "error"}


def peer_cell(command, verdict_of, limit):
    done, seconds, peak_kb = measured(command, limit)
    if done is None:
        return "undecided (stopped), %.0f, -" % seconds
    verdict = PEER_WORDS[verdict_of(done.stdout + done.stderr)]
    if verdict == "undecided" or seconds > limit:
        verdict = "undecided"
    return "%s, %.2f, %.0f" % (verdict, seconds, peak_kb / 1024)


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
    pbnsolve = picross = None
    rest = iter(args[2:])
    for arg in rest:
        if arg == "--time-limit":
            limit = float(next(rest))
        elif arg == "--pbnsolve":
            pbnsolve = next(rest)
        elif arg == "--picross":
            picross = next(rest)
        elif arg == "--either-time":
            either = float(next(rest))
        else:
            names.append(arg)
    if not names:
        names = sorted(n for n in os.listdir(folder) if n.endswith(".bmp"))
    if pbnsolve or picross:
        peers_table(program, folder, names, limit, pbnsolve, picross)
        return
    print("| picture | verdict | time (s) | peak memory (MB) |")
    print("|---|---|---|---|")
    for name in names:
        verdict, seconds, peak_kb = run(program, os.path.join(folder, name), limit, either)
        late = " (late)" if seconds > limit + 0.5 else ""
        print("| %s | %s | %.2f%s | %.1f |" % (name, short(verdict), seconds, late, peak_kb / 1024), flush=True)


def peers_table(program, folder, names, limit, pbnsolve, picross):
    heads = ["velmora-check picture", "velmora-check .non"]
    heads += ["pbnsolve .non"] if pbnsolve else []
    heads += ["picross-solver .non"] if picross else []
    print("| picture | " + " | ".join(heads) + " |")
    print("|---|" + "---|" * len(heads))
    for name in names:
        picture = os.path.join(folder, name)
        clues = picture[:-4] + ".non"
        if not os.path.exists(clues):
            subprocess.run([program, "--non", "--time-limit", "0.01", "--either-time", "0", picture],
                           capture_output=True)
        velmora = [program, "--time-limit", str(limit), "--either-time", "0"]
        cells = [peer_cell(velmora + [picture], bench_peers.velmora_verdict, limit),
                 peer_cell(velmora + [clues], bench_peers.velmora_verdict, limit)]
        if pbnsolve:
            cells.append(peer_cell([pbnsolve, "-b", "-u", "-x%d" % limit, clues], bench_peers.pbnsolve_verdict, limit))
        if picross:
            cells.append(peer_cell([picross, "--validation", "--timeout", str(int(limit)), clues],
                                   bench_peers.picross_verdict, limit))
        print("| %s | %s |" % (name[:-4], " | ".join(cells)), flush=True)


if __name__ == "__main__":
    main()
