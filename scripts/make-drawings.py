#!/usr/bin/env python3
"""Writes the pictures of docs/benchmarks.md's "Pictures people draw" into
a folder, as 1-bit BMP files (black filled, white empty):

    make-drawings.py FOLDER

  drawing-100.bmp, -200, -400  line drawings with 2-pixel strokes: rings,
                               slanted lines and waves, as puzzle makers draw
  photo-200.bmp                a thresholded photo: smooth light and shade
                               with fine noise
  random-200.bmp               200 x 200, every cell filled with chance 1/2
  dotted-2000.bmp              2000 x 2000, empty but for one dotted row and
                               a 2 x 2 checker
  random-30-01.bmp ... -40     30 x 30, every cell filled with chance 1/2:
                               the search's hardest size, for the verdicts
                               and time beside the clues alone
  dense-30-01.bmp ... -20      30 x 30, filled with chance 0.6: mostly
                               unique, some only after a long search
  lines-30.bmp                 30 x 30, 1-pixel random lines and circles
  house-30.bmp                 30 x 30, a house with 1-pixel diagonal roof
                               lines, a door and a window
  smiley-20.bmp                20 x 20, a smiley: 1-pixel ring, eyes, mouth
  photo-64.bmp                 64 x 64, a fine-grained thresholded photo
  photo-grey-64.bmp            the same photo before the threshold, 24-bit
                               grey (for changes near the threshold)

With SIZED=1 in the environment it writes instead the pictures of the
table by size: solid-N.bmp (filled discs, boxes and triangles),
drawing-N.bmp, photo-N.bmp and random-N.bmp for N = 100, 200, 400, 1000
and 2000, and dotted-2000.bmp.

Every picture comes from a fixed seed, so each run writes the same files.
"""

import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bmp  # noqa: E402

PALETTE = (0xFFFFFF, 0x000000)


def blank(size):
    return [[0] * size for _ in range(size)]


def dab(rows, x, y):
    """A 2 x 2 pen at (x, y): what a 2-pixel stroke leaves."""
    size = len(rows)
    for dy in (0, 1):
        for dx in (0, 1):
            if 0 <= x + dx < size and 0 <= y + dy < size:
                rows[y + dy][x + dx] = 1


def stroke(rows, points):
    """A 2-pixel stroke through `points`, one dab per step of half a pixel."""
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        steps = max(1, int(2 * max(abs(x1 - x0), abs(y1 - y0))))
        for i in range(steps + 1):
            t = i / steps
            dab(rows, round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t))


def ring(rows, cx, cy, radius):
    count = max(12, int(radius * 8))
    stroke(rows, [(cx + radius * math.cos(2 * math.pi * i / count), cy + radius * math.sin(2 * math.pi * i / count))
                  for i in range(count + 1)])


def wave(rows, x0, y0, length, height, turns):
    stroke(rows, [(x0 + i, y0 + height * math.sin(turns * 2 * math.pi * i / length)) for i in range(length + 1)])


def drawing(size, seed):
    """Rings, slanted lines and waves, one shape per 20 pixels of side."""
    rng = random.Random(seed)
    rows = blank(size)
    shapes = max(4, size // 20)
    for _ in range(shapes):
        kind = rng.randrange(3)
        x, y = rng.randrange(size), rng.randrange(size)
        if kind == 0:
            ring(rows, x, y, rng.randrange(4, max(5, size // 8)))
        elif kind == 1:
            stroke(rows, [(x, y), (x + rng.randrange(-size // 4, size // 4), y + rng.randrange(-size // 4, size // 4))])
        else:
            wave(rows, x, y, rng.randrange(10, max(11, size // 3)), rng.randrange(2, 8), rng.randrange(1, 4))
    return rows


def photo(size, seed):
    """Smooth light and shade (a few waves of light) with fine noise,
    thresholded at mid grey."""
    rng = random.Random(seed)
    waves = [(rng.uniform(0.01, 0.08), rng.uniform(0.01, 0.08), rng.uniform(0, 6.3)) for _ in range(5)]
    rows = blank(size)
    for y in range(size):
        for x in range(size):
            light = sum(math.sin(a * x + b * y + c) for a, b, c in waves) + rng.gauss(0, 0.6)
            rows[y][x] = 1 if light < 0 else 0
    return rows


def random_grid(size, seed):
    rng = random.Random(seed)
    return [[rng.randrange(2) for _ in range(size)] for _ in range(size)]


def dense_grid(size, seed, filled):
    rng = random.Random(seed)
    return [[1 if rng.random() < filled else 0 for _ in range(size)] for _ in range(size)]


def dotted(size):
    """One dotted row (every other cell) and a 2 x 2 checker far from it."""
    rows = blank(size)
    for x in range(0, size, 2):
        rows[size // 3][x] = 1
    rows[2 * size // 3][size // 2] = 1
    rows[2 * size // 3 + 1][size // 2 + 1] = 1
    return rows


SIZES = (100, 200, 400, 1000, 2000)


def solid_shapes(size, seed):
    """Filled discs, boxes and triangles, one per 50 pixels of side, as a
    logo or a silhouette."""
    rng = random.Random(seed)
    rows = blank(size)
    for _ in range(max(3, size // 50)):
        kind = rng.randrange(3)
        cx, cy, r = rng.randrange(size), rng.randrange(size), rng.randrange(size // 20 + 2, size // 6 + 3)
        for y in range(max(0, cy - r), min(size, cy + r + 1)):
            for x in range(max(0, cx - r), min(size, cx + r + 1)):
                dx, dy = x - cx, y - cy
                inside = (dx * dx + dy * dy <= r * r if kind == 0 else
                          True if kind == 1 else abs(dx) <= (dy + r) // 2)
                if inside:
                    rows[y][x] = 1
    return rows


def sized_pictures():
    """The pictures of docs/benchmarks.md's table by size: solid shapes, a
    line drawing, a thresholded photo and a random grid half filled at each
    of SIZES, and the 2000 x 2000 dotted row."""
    pictures = {}
    for size in SIZES:
        pictures["solid-%d.bmp" % size] = solid_shapes(size, 3000 + size)
        pictures["drawing-%d.bmp" % size] = drawing(size, size)
        pictures["photo-%d.bmp" % size] = photo(size, 7 + size)
        pictures["random-%d.bmp" % size] = random_grid(size, 11 + size)
    pictures["dotted-2000.bmp"] = dotted(2000)
    return pictures


def pixel_line(rows, x0, y0, x1, y1):
    """A 1-pixel line (Bresenham): what a 1-pixel pen leaves."""
    size = len(rows)
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    error = dx + dy
    while True:
        if 0 <= x0 < size and 0 <= y0 < size:
            rows[y0][x0] = 1
        if x0 == x1 and y0 == y1:
            return
        doubled = 2 * error
        if doubled >= dy:
            error += dy
            x0 += sx
        if doubled <= dx:
            error += dx
            y0 += sy


def pixel_circle(rows, cx, cy, radius):
    """A 1-pixel circle, 8-connected."""
    size = len(rows)
    for step in range(max(16, int(radius * 8))):
        angle = 2 * math.pi * step / max(16, int(radius * 8))
        x, y = round(cx + radius * math.cos(angle)), round(cy + radius * math.sin(angle))
        if 0 <= x < size and 0 <= y < size:
            rows[y][x] = 1


def thin_lines(size, seed):
    """1-pixel random lines and circles, four of each."""
    rng = random.Random(seed)
    rows = blank(size)
    for _ in range(4):
        pixel_line(rows, rng.randrange(size), rng.randrange(size), rng.randrange(size), rng.randrange(size))
        pixel_circle(rows, rng.randrange(size), rng.randrange(size), rng.randrange(3, size // 4))
    return rows


def house(size):
    """A house: walls, a roof of two 1-pixel diagonals, a door, a window."""
    rows = blank(size)
    left, right, eaves, ground = size // 6, size - 1 - size // 6, size // 2, size - 3
    top = eaves - (right - left) // 2
    pixel_line(rows, left, eaves, (left + right) // 2, top)
    pixel_line(rows, (left + right) // 2, top, right, eaves)
    pixel_line(rows, left, eaves, right, eaves)
    pixel_line(rows, left, eaves, left, ground)
    pixel_line(rows, right, eaves, right, ground)
    pixel_line(rows, left, ground, right, ground)
    door = left + (right - left) // 4
    pixel_line(rows, door, ground, door, ground - 6)
    pixel_line(rows, door + 3, ground, door + 3, ground - 6)
    pixel_line(rows, door, ground - 6, door + 3, ground - 6)
    window = right - (right - left) // 4
    for x in range(window - 3, window + 1):
        pixel_line(rows, x, eaves + 3, x, eaves + 6)
    return rows


def smiley(size):
    """A smiley: a 1-pixel ring, two eyes, a curved mouth."""
    rows = blank(size)
    middle = (size - 1) / 2
    pixel_circle(rows, middle, middle, size / 2 - 1.5)
    for eye in (middle - size / 6, middle + size / 6):
        pixel_line(rows, round(eye), round(middle - size / 6), round(eye), round(middle - size / 10))
    for step in range(-4, 5):
        x = middle + step * size / 20
        rows[round(middle + size / 6 - abs(step) ** 1.5 * size / 120)][round(x)] = 1
    return rows


def photo_light(size, seed):
    """The light of a fine-grained photo, 0 (black) to 255 (white): small
    waves of light and shade with noise."""
    rng = random.Random(seed)
    waves = [(rng.uniform(0.05, 0.3), rng.uniform(0.05, 0.3), rng.uniform(0, 6.3)) for _ in range(6)]
    return [[max(0, min(255, round(128 + 40 * sum(math.sin(a * x + b * y + c) for a, b, c in waves)
                                    + rng.gauss(0, 30)))) for x in range(size)] for y in range(size)]


def grey_rows(light):
    return [[v * 0x010101 for v in row] for row in light]


def threshold_rows(light):
    """Filled where the grey's three bytes add up to at most 384, as velmora
    reads it."""
    return [[1 if 3 * v <= 384 else 0 for v in row] for row in light]


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        sys.exit(0 if len(sys.argv) == 2 else 2)
    folder = sys.argv[1]
    if folder.startswith("-"):
        sys.exit("make-drawings.py: %s is not a folder name; --help says how to use it" % folder)
    os.makedirs(folder, exist_ok=True)
    if os.environ.get("SIZED") == "1":
        write_all(folder, sized_pictures())
        return
    pictures = {
        "drawing-100.bmp": drawing(100, 100),
        "drawing-200.bmp": drawing(200, 200),
        "drawing-400.bmp": drawing(400, 400),
        "photo-200.bmp": photo(200, 7),
        "random-200.bmp": random_grid(200, 11),
        "dotted-2000.bmp": dotted(2000),
    }
    for k in range(1, 41):
        pictures["random-30-%02d.bmp" % k] = random_grid(30, 1000 + k)
    for k in range(1, 21):
        pictures["dense-30-%02d.bmp" % k] = dense_grid(30, 2000 + k, 0.6)
    light = photo_light(64, 64)
    pictures["lines-30.bmp"] = thin_lines(30, 30)
    pictures["house-30.bmp"] = house(30)
    pictures["smiley-20.bmp"] = smiley(20)
    pictures["photo-64.bmp"] = threshold_rows(light)
    write_all(folder, pictures)
    with open(os.path.join(folder, "photo-grey-64.bmp"), "wb") as out:
        out.write(bmp.picture(24, grey_rows(light)))


def write_all(folder, pictures):
    for name, rows in pictures.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(bmp.picture(1, rows, PALETTE))


if __name__ == "__main__":
    main()
