#!/usr/bin/env python3
"""Whole-program benchmark: runs the built velmora on generated pictures
from 0.01 to 50 megapixels (24-, 8- and 1-bit) and prints, for each, the
median wall time, the peak resident memory, the page size and two ratios
measured in the same run:

  floor ratio  the program's time over the floor: copying the picture file
               plus writing a file of the page's size in one large
               sequential write (the work no converter can avoid), as
               medians and, since this machine's writes now and then take
               several times as long for a few seconds, as the ratio of
               the fastest runs of each;
  per-pixel    the time per pixel against the smallest picture's, and
               against the 1-megapixel picture's (the cost should grow
               linearly, so large pictures stay near 1).

Usage: bench_program.py BENCHDIR [--quick] [--sizes=1,16,50] [--depths=24,8] [--repeats=N]
(BENCHDIR: the build folder holding velmora and bench/MakeBenchPicture, bench/MeasureRun)
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES_MP = [0.01, 0.1, 1, 4, 16, 50]
DEPTHS = [24, 8, 1]


def dimensions(megapixels):
    # 4:3 pictures, like a camera's.
    width = max(1, round((megapixels * 1e6 * 4 / 3) ** 0.5))
    height = max(1, round(megapixels * 1e6 / width))
    return width, height


def remove_if_there(path):
    if os.path.exists(path):
        os.remove(path)


def run_once(measure, program, picture):
    # Each run writes a new page, as a first conversion does, and starts with
    # no dirty pages waiting to be written back, so no run pays for the one
    # before (freeing a replaced page of gigabytes takes the file system a
    # while, whoever replaces it). MeasureRun times the run and reads its
    # peak memory from the kernel.
    remove_if_there(picture[:-4] + ".html")
    os.sync()
    result = subprocess.run([measure, program, picture], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"velmora failed on {picture}: status {result.returncode} {result.stderr}")
    seconds, peak = result.stdout.split()
    return float(seconds), int(peak)


def floor_once(picture, page_bytes, folder, buffer):
    for name in ("copy.bmp", "floor.html"):
        remove_if_there(os.path.join(folder, name))
    os.sync()
    start = time.perf_counter()
    shutil.copyfile(picture, os.path.join(folder, "copy.bmp"))
    descriptor = os.open(os.path.join(folder, "floor.html"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    written = 0
    view = memoryview(buffer)[:page_bytes]
    while written < page_bytes:
        written += os.write(descriptor, view[written:])
    os.close(descriptor)
    return time.perf_counter() - start


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    build = os.path.abspath(sys.argv[1])
    program = os.path.join(build, "velmora")
    maker = os.path.join(build, "bench", "MakeBenchPicture")
    measure = os.path.join(build, "bench", "MeasureRun")
    quick = "--quick" in sys.argv
    sizes = [s for s in SIZES_MP if not quick or s <= 4]
    depths = DEPTHS
    forced_repeats = None
    for argument in sys.argv[2:]:
        if argument.startswith("--sizes="):
            sizes = [float(s) if "." in s else int(s) for s in argument[8:].split(",")]
        if argument.startswith("--repeats="):
            forced_repeats = int(argument[10:])
        if argument.startswith("--depths="):
            depths = [int(d) for d in argument[9:].split(",")]
    rows = []
    with tempfile.TemporaryDirectory(prefix="velmora-bench-") as folder:
        buffer = None
        for depth in depths:
            for megapixels in sizes:
                width, height = dimensions(megapixels)
                picture = os.path.join(folder, f"p{depth}-{width}x{height}.bmp")
                os.spawnv(os.P_WAIT, maker, [maker, str(width), str(height), str(depth), picture])
                page = picture[:-4] + ".html"
                repeats = forced_repeats or (5 if megapixels >= 1 else 15)
                run_once(measure, program, picture)  # warm the page cache and the file system
                page_bytes = os.path.getsize(page)
                if buffer is None or len(buffer) < page_bytes:
                    buffer = bytearray(b"x" * page_bytes)
                times, peaks, floors = [], [], []
                for _ in range(repeats):
                    elapsed, peak = run_once(measure, program, picture)
                    times.append(elapsed)
                    peaks.append(peak)
                    floors.append(floor_once(picture, page_bytes, folder, buffer))
                for path in (page, os.path.join(folder, "copy.bmp"), os.path.join(folder, "floor.html")):
                    remove_if_there(path)
                os.remove(picture)
                rows.append({
                    "depth": depth, "mp": megapixels, "width": width, "height": height,
                    "time": statistics.median(times), "floor": statistics.median(floors),
                    "best": min(times), "best_floor": min(floors),
                    "peak": max(peaks), "page": page_bytes,
                })
                print_row(rows[-1], file=sys.stderr)
    print_table(rows)


def per_pixel(row):
    return row["time"] / (row["width"] * row["height"])


def print_row(row, file):
    print(f"  {row['depth']:>2}-bit {row['width']}x{row['height']}: {row['time'] * 1000:.1f} ms "
          f"(floor {row['floor'] * 1000:.1f} ms; fastest {row['best'] * 1000:.1f} ms, floor {row['best_floor'] * 1000:.1f} ms)",
          file=file)


def print_table(rows):
    print("| depth | picture | megapixels | median time | floor | time / floor | fastest / fastest floor | peak memory | (peak − 32 MiB) per pixel, bytes | page | time per pixel vs smallest | vs 1 MP |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        same_depth = [r for r in rows if r["depth"] == row["depth"]]
        smallest = min(same_depth, key=lambda r: r["mp"])
        one_mp = next((r for r in same_depth if r["mp"] == 1), None)
        pixels = row["width"] * row["height"]
        budget = (row["peak"] - 32 * 2**20) / pixels
        print(f"| {row['depth']} | {row['width']} × {row['height']} | {row['mp']} | {row['time'] * 1000:.1f} ms | "
              f"{row['floor'] * 1000:.1f} ms | {row['time'] / row['floor']:.2f} | {row['best'] / row['best_floor']:.2f} | "
              f"{row['peak'] / 2**20:.1f} MiB | "
              f"{max(budget, 0):.1f} | {row['page'] / 2**20:.1f} MiB | {per_pixel(row) / per_pixel(smallest):.3f} | "
              + (f"{per_pixel(row) / per_pixel(one_mp):.2f} |" if one_mp else "– |"))


if __name__ == "__main__":
    main()
