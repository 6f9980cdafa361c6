#!/usr/bin/env python3
"""Repair benchmark: runs `velmora-check --repair` (and `--repair --line`)
on every picture of the repair corpus (scripts/repair-corpus.sh), one
process at a time, in a scratch copy of the corpus, and prints Markdown
tables of what it did.

    bench_repair.py --check VELMORA-CHECK --corpus DIR [--measure MEASURERUN]
                    [--time-limit S] [--modes unique,line] [--per-group N [--whole KINDS]]
                    [--only REGEX] [--scratch DIR] [--results FILE.tsv]
                    [--compare OLD.tsv]

For each picture and mode it records:

  outcome    repaired (a fair picture written and confirmed), cut short
             (written with the changes found when the time limit came),
             already fair, not repaired (no fair picture within the time
             limit), not confirmed (written, but the check below failed) or
             error
  changes    the cells whose value differs between the picture and the
             written fair picture, read from both files (and compared with
             the count the repair line gives)
  time       wall time of the whole run (check, cells that go either way,
             repair) and the time its repair line came
  memory     the run's peak resident memory (MeasureRun, or /usr/bin/time)

and confirms each written picture: velmora-check on NAME-fair.bmp must say
unique (with --line: "unique, solved by line logic alone"); each pixel not
changed must keep its colour.

Where the picture is grey or colour: the mean distance from the threshold
of the changed pixels (|red + green + blue - 384.5| / 3, in grey levels, 0
to 128) beside the mean over the cells that go either way (the `?` cells of
the check's grid): a repair that picks cells near the threshold changes
what the picture shows least. For every picture: the share of changed
cells that touch (by an edge) a cell of their new value in the fair
picture, so that a change extends a stroke or a shape rather than leaving
a lone dot (the figure that matters for line drawings).

The tables: one row per kind and size (largest side up to 20, 50, 100, 200)
and mode, then the totals per mode (repaired within the limit, median and
worst changes and time). --results writes one line per run; --compare
prints, per kind and mode, the old and new totals from such a file.
"""

import argparse
import math
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

SIZE_BUCKETS = (20, 50, 100, 200)
FIELDS = ("path", "kind", "width", "height", "bits", "mode", "outcome", "changes", "reported", "seconds",
          "repair_seconds", "peak_mb", "confirmed", "changed_distance", "either_distance", "either_cells",
          "touching", "note")


# Pictures.


def read_bmp(path):
    """(width, height, bits, rows of 0xRRGGBB) of an uncompressed 1-, 4-, 8-,
    24- or 32-bit BMP file, top row first."""
    with open(path, "rb") as picture:
        data = picture.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    header_size = struct.unpack_from("<I", data, 14)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if compression not in (0, 3):
        raise ValueError("%s: compressed BMP" % path)
    colours = struct.unpack_from("<I", data, 46)[0] or (1 << bits if bits <= 8 else 0)
    palette = [struct.unpack_from("<I", data, 14 + header_size + 4 * i)[0] & 0xFFFFFF for i in range(colours)]
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for r in range(abs(height)):
        start = offset + (abs(height) - 1 - r if height > 0 else r) * stride
        line = data[start:start + stride]
        if bits == 24:
            rows.append([line[3 * x + 2] << 16 | line[3 * x + 1] << 8 | line[3 * x] for x in range(width)])
        elif bits == 32:
            rows.append([struct.unpack_from("<I", line, 4 * x)[0] & 0xFFFFFF for x in range(width)])
        else:
            per_byte = 8 // bits
            mask = (1 << bits) - 1
            rows.append([palette[(line[x // per_byte] >> (8 - bits * (x % per_byte + 1))) & mask] for x in range(width)])
    return width, abs(height), bits, rows


def brightness(pixel):
    return (pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)


def filled(pixel):
    # velmora's threshold (puzzle/Grids.h, IsFilledPixel).
    return brightness(pixel) <= 384


def distance(pixel):
    return abs(brightness(pixel) - 384.5) / 3


def has_shades(rows):
    """Whether a picture has pixels other than black and white: a grey or
    colour picture, whose pixels lie nearer the threshold or farther."""
    return any(pixel not in (0, 0xFFFFFF) for row in rows for pixel in row)


# The corpus.


def size_bucket(width, height):
    side = max(width, height)
    for bucket in SIZE_BUCKETS:
        if side <= bucket:
            return bucket
    return side


def corpus_pictures(corpus):
    """[(relative path, kind, width, height, bits)] from manifest.tsv, or
    from the folder's BMP files (the kind the name before its first dash)."""
    manifest = os.path.join(corpus, "manifest.tsv")
    pictures = []
    if os.path.exists(manifest):
        with open(manifest) as lines:
            next(lines)
            for line in lines:
                path, kind, width, height, bits = line.rstrip("\n").split("\t")[:5]
                pictures.append((path, kind, int(width), int(height), int(bits)))
        return pictures
    for folder, _, names in sorted(os.walk(corpus)):
        for name in sorted(names):
            if name.lower().endswith(".bmp") and not name.lower().endswith("-fair.bmp"):
                path = os.path.join(folder, name)
                width, height, bits, _ = read_bmp(path)
                pictures.append((os.path.relpath(path, corpus), name.split("-")[0], width, height, bits))
    return pictures


def pick(pictures, per_group, only, whole=()):
    """At most `per_group` pictures of each kind and size (every one of the
    kinds `whole`), spread evenly over the group in name order; those
    matching `only`."""
    if only:
        pictures = [p for p in pictures if re.search(only, p[0])]
    if not per_group:
        return pictures
    groups = {}
    chosen = [p for p in pictures if p[1] in whole]
    for picture in sorted(p for p in pictures if p[1] not in whole):
        groups.setdefault((picture[1], size_bucket(picture[2], picture[3])), []).append(picture)
    for members in groups.values():
        if len(members) <= per_group:
            chosen += members
        else:
            step = len(members) / per_group
            chosen += [members[int(i * step)] for i in range(per_group)]
    return sorted(chosen)


# Running velmora-check.


def run_measured(command, measure, limit):
    """Runs `command`; returns (stdout lines with the seconds each came,
    seconds, peak bytes or None, exit status)."""
    report = None
    if measure:
        command = [measure] + command
    else:
        report = tempfile.NamedTemporaryFile(prefix="bench-repair-", suffix=".time", delete=False).name
        command = ["/usr/bin/time", "-f", "%e %M", "-o", report] + command
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    # A run that overstays its limit by far is stopped (and shows as an
    # error): the repair and its check each have the limit.
    watchdog = threading.Timer(3 * limit + 60, process.kill)
    watchdog.start()
    lines = []
    for line in process.stdout:
        lines.append((line.rstrip("\n"), time.monotonic() - start))
    status = process.wait()
    watchdog.cancel()
    seconds = time.monotonic() - start
    peak = None
    if measure and lines:
        words = lines[-1][0].split()
        if len(words) == 2 and re.match(r"^[\d.]+$", words[0]) and words[1].isdigit():
            seconds, peak = float(words[0]), int(words[1])
            lines.pop()
    elif report:
        with open(report) as text:
            words = text.read().split()
        os.remove(report)
        if len(words) >= 2 and words[-1].isdigit():
            peak = int(words[-1]) * 1024
    return lines, seconds, peak, status


def either_grid(lines, name, width, height):
    """The check's grid of cells that go either way: rows of # . ? +, or
    None when it printed none."""
    rows = []
    for text, _ in lines:
        if text.startswith("  ") and len(text) == width + 2 and re.match(r"^[#.?+]+$", text[2:]):
            rows.append(text[2:])
            if len(rows) == height:
                return rows
        elif rows:
            rows = []
    return None


def repair_line(lines, name):
    for text, seconds in lines:
        if ": repair: " in text and text.split(": repair: ")[0].endswith(os.path.basename(name)):
            return text.split(": repair: ", 1)[1], seconds
    return None, None


def confirm(check, fair_path, line_mode, limit):
    """Whether velmora-check calls the written picture fair."""
    result = subprocess.run([check, "-j", "1", "--time-limit", str(max(limit, 10)), "--either-time", "0", fair_path],
                            capture_output=True, text=True)
    first = result.stdout.split("\n", 1)[0]
    if line_mode:
        return ": unique, solved by line logic alone" in first
    return ": unique" in first


def compare_pictures(original, fair):
    """(changed cells as (y, x), pixels not changed that lost their colour)."""
    _, _, _, before = read_bmp(original)
    _, _, _, after = read_bmp(fair)
    changed, recoloured = [], 0
    for y, (row, new_row) in enumerate(zip(before, after)):
        for x, (pixel, new_pixel) in enumerate(zip(row, new_row)):
            if filled(pixel) != filled(new_pixel):
                changed.append((y, x))
            elif pixel != new_pixel:
                recoloured += 1
    return changed, recoloured, before, after


def touching_share(changed, after):
    """The share of changed cells with an edge neighbour of their new value
    in the fair picture."""
    if not changed:
        return None
    height, width = len(after), len(after[0])
    count = 0
    for y, x in changed:
        value = filled(after[y][x])
        if any(0 <= y + dy < height and 0 <= x + dx < width and filled(after[y + dy][x + dx]) == value
               for dy, dx in ((0, 1), (1, 0), (0, -1), (-1, 0))):
            count += 1
    return count / len(changed)


def run_one(options, picture, mode, scratch):
    path, kind, width, height, bits = picture
    copy = os.path.join(scratch, mode, path)
    os.makedirs(os.path.dirname(copy), exist_ok=True)
    shutil.copyfile(os.path.join(options.corpus, path), copy)
    fair = copy[:-4] + "-fair.bmp"
    command = [options.check, "-j", "1", "--time-limit", str(options.time_limit), "--repair"]
    if mode == "line":
        command.append("--line")
    lines, seconds, peak, status = run_measured(command + ["--", copy], options.measure, options.time_limit)
    said, said_at = repair_line(lines, copy)
    row = dict(path=path, kind=kind, width=width, height=height, bits=bits, mode=mode, seconds="%.3f" % seconds,
               repair_seconds="" if said_at is None else "%.3f" % said_at,
               peak_mb="" if peak is None else "%.1f" % (peak / 2**20), outcome="error", changes="", reported="",
               confirmed="", changed_distance="", either_distance="", either_cells="", touching="", note="")
    grid = either_grid(lines, copy, width, height)
    _, _, _, original_rows = read_bmp(copy)
    shaded = has_shades(original_rows)
    if grid and shaded:
        either = [original_rows[y][x] for y in range(height) for x in range(width) if grid[y][x] == "?"]
        row["either_cells"] = str(len(either))
        if either:
            row["either_distance"] = "%.1f" % statistics.mean(distance(p) for p in either)
    if said is None:
        row["note"] = "no repair line (exit status %d)" % status
        return row
    reported = re.match(r"changed (\d+) cells?", said)
    if said.startswith("already fair"):
        row["outcome"] = "already fair"
        row["changes"] = "0"
        return row
    if not reported:
        row["outcome"] = "not repaired"
        return row
    row["reported"] = reported.group(1)
    if not os.path.exists(fair):
        row["note"] = "repair line says changed, no file written"
        return row
    changed, recoloured, before, after = compare_pictures(copy, fair)
    row["changes"] = str(len(changed))
    ok = confirm(options.check, fair, mode == "line", options.time_limit)
    row["confirmed"] = "yes" if ok else "no"
    if recoloured:
        row["note"] = "%d unchanged pixels recoloured" % recoloured
    if str(len(changed)) != row["reported"]:
        row["note"] += " reported %s changes, files differ in %d" % (row["reported"], len(changed))
    row["outcome"] = ("cut short" if "time limit" in said else "repaired") if ok else "not confirmed"
    if changed and shaded:
        row["changed_distance"] = "%.1f" % statistics.mean(distance(before[y][x]) for y, x in changed)
    if changed:
        row["touching"] = "%.2f" % touching_share(changed, after)
    return row


# Tables.


def median(values):
    return statistics.median(values) if values else None


def text(value, form="%g"):
    return "–" if value is None else form % value


def repaired(row):
    return row["outcome"] in ("repaired", "cut short")


def summary(rows):
    done = [r for r in rows if repaired(r)]
    changes = [int(r["changes"]) for r in done]
    times = [float(r["seconds"]) for r in rows]
    peaks = [float(r["peak_mb"]) for r in rows if r["peak_mb"]]
    near = [(float(r["changed_distance"]), float(r["either_distance"])) for r in done
            if r["changed_distance"] and r["either_distance"]]
    touching = [float(r["touching"]) for r in done if r["touching"]]
    return {
        "pictures": len(rows),
        "repaired": len(done),
        "cut": sum(1 for r in rows if r["outcome"] == "cut short"),
        "already": sum(1 for r in rows if r["outcome"] == "already fair"),
        "failed": sum(1 for r in rows if r["outcome"] in ("not confirmed", "error")),
        "median_changes": median(changes),
        "worst_changes": max(changes) if changes else None,
        "total_changes": sum(changes),
        "median_time": median(times),
        "worst_time": max(times) if times else None,
        "peak": max(peaks) if peaks else None,
        "changed_distance": statistics.mean(c for c, _ in near) if near else None,
        "either_distance": statistics.mean(e for _, e in near) if near else None,
        "touching": statistics.mean(touching) if touching else None,
    }


def table_row(label, s):
    distance_text = "–" if s["changed_distance"] is None else "%.1f / %.1f" % (s["changed_distance"],
                                                                             s["either_distance"])
    return "| %s | %d | %d%s | %s | %s | %s | %s | %s | %s | %s |" % (
        label, s["pictures"], s["repaired"], " (%d cut short)" % s["cut"] if s["cut"] else "",
        text(s["median_changes"]), text(s["worst_changes"]), text(s["median_time"], "%.2f s"),
        text(s["worst_time"], "%.2f s"), text(s["peak"], "%.0f MB"), distance_text,
        text(s["touching"], "%.2f"))


HEADER = ("| %s | pictures | repaired | median changes | worst changes | median time | worst time | peak memory "
          "| changed / either-way distance | touching |\n|---|---|---|---|---|---|---|---|---|---|")


def print_tables(rows, modes):
    for mode in modes:
        mine = [r for r in rows if r["mode"] == mode]
        if not mine:
            continue
        print("\n### `--repair%s`\n" % (" --line" if mode == "line" else ""))
        print(HEADER % "kind, size")
        groups = {}
        for r in mine:
            groups.setdefault((r["kind"], size_bucket(int(r["width"]), int(r["height"]))), []).append(r)
        for (kind, bucket), members in sorted(groups.items()):
            print(table_row("%s ≤%d" % (kind, bucket), summary(members)))
        folders = {}
        for r in mine:
            folders.setdefault(r["path"].split("/")[0], []).append(r)
        if len(folders) > 1:
            for folder, members in sorted(folders.items()):
                print(table_row("*%s/*" % folder, summary(members)))
        print(table_row("**all**", summary(mine)))
        problems = [r for r in mine if r["outcome"] in ("not confirmed", "error") or r["note"]]
        for r in problems:
            print("\n- %s: %s %s" % (r["path"], r["outcome"], r["note"]))


def read_results(path):
    with open(path) as lines:
        header = next(lines).rstrip("\n").split("\t")
        return [dict(zip(header, line.rstrip("\n").split("\t"))) for line in lines]


def print_comparison(old_rows, rows, modes):
    """Per kind and mode, old against new, on the pictures both runs have."""
    print("\n### Against %s\n" % "the earlier run")
    print("| kind | mode | pictures | repaired (old → new) | total changes on pictures both repaired (old → new) "
          "| median time (old → new) |\n|---|---|---|---|---|---|")
    old = {(r["path"], r["mode"]): r for r in old_rows}
    kinds = sorted({r["kind"] for r in rows})
    for mode in modes:
        for kind in kinds + ["all"]:
            pairs = [(old[(r["path"], mode)], r) for r in rows
                     if r["mode"] == mode and (kind == "all" or r["kind"] == kind) and (r["path"], mode) in old]
            if not pairs:
                continue
            both = [(o, n) for o, n in pairs if repaired(o) and repaired(n)]
            print("| %s | %s | %d | %d → %d | %d → %d | %.2f → %.2f s |" % (
                kind, mode, len(pairs), sum(repaired(o) for o, _ in pairs), sum(repaired(n) for _, n in pairs),
                sum(int(o["changes"]) for o, _ in both), sum(int(n["changes"]) for _, n in both),
                statistics.median(float(o["seconds"]) for o, _ in pairs),
                statistics.median(float(n["seconds"]) for _, n in pairs)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", help="the velmora-check to measure")
    parser.add_argument("--corpus")
    parser.add_argument("--measure", help="bench/MeasureRun (otherwise /usr/bin/time)")
    parser.add_argument("--time-limit", type=float, default=10)
    parser.add_argument("--modes", default="unique,line", help="unique (--repair), line (--repair --line)")
    parser.add_argument("--per-group", type=int, default=0, help="at most N pictures of each kind and size")
    parser.add_argument("--whole", default="", help="kinds (comma-separated) --per-group takes every picture of")
    parser.add_argument("--only", help="pictures whose path matches this regular expression")
    parser.add_argument("--scratch", help="folder for the copies (default: a new temporary folder, removed after)")
    parser.add_argument("--results", help="write one line per run to this file (tab-separated)")
    parser.add_argument("--compare", help="an earlier --results file to set beside this run")
    parser.add_argument("--from", dest="replay", help="print the tables of a --results file, running nothing")
    options = parser.parse_args()
    modes = [m for m in options.modes.split(",") if m]
    if any(m not in ("unique", "line") for m in modes):
        sys.exit("bench_repair.py: --modes takes unique and line")
    if options.replay:
        rows = read_results(options.replay)
        print_tables(rows, modes)
        if options.compare:
            print_comparison(read_results(options.compare), rows, modes)
        return
    if not options.check or not options.corpus:
        sys.exit("bench_repair.py: --check and --corpus are needed (or --from)")
    corpus = os.path.realpath(options.corpus)
    scratch = options.scratch or tempfile.mkdtemp(prefix="bench-repair-")
    if os.path.realpath(scratch).startswith(corpus + os.sep) or os.path.realpath(scratch) == corpus:
        sys.exit("bench_repair.py: the scratch folder must lie outside the corpus")
    pictures = pick(corpus_pictures(options.corpus), options.per_group, options.only,
                    options.whole.split(","))
    print("%d pictures, modes %s, time limit %g s, %s; load average before: %s" % (
        len(pictures), ", ".join(modes), options.time_limit, options.check,
        " ".join(open("/proc/loadavg").read().split()[:3])), file=sys.stderr)
    rows = []
    out = open(options.results, "w") if options.results else None
    if out:
        out.write("\t".join(FIELDS) + "\n")
    started = time.monotonic()
    try:
        for index, picture in enumerate(pictures):
            for mode in modes:
                row = run_one(options, picture, mode, scratch)
                rows.append(row)
                if out:
                    out.write("\t".join(str(row[f]) for f in FIELDS) + "\n")
                    out.flush()
                print("[%d/%d] %s %s: %s, %s changes, %s s" % (index + 1, len(pictures), picture[0], mode,
                                                              row["outcome"], row["changes"] or "–", row["seconds"]),
                      file=sys.stderr)
    finally:
        if out:
            out.close()
        if not options.scratch:
            shutil.rmtree(scratch, ignore_errors=True)
    print("%d runs in %.0f s; load average after: %s" % (len(rows), time.monotonic() - started,
                                                         " ".join(open("/proc/loadavg").read().split()[:3])),
          file=sys.stderr)
    print_tables(rows, modes)
    if options.compare:
        print_comparison(read_results(options.compare), rows, modes)


if __name__ == "__main__":
    main()
