#!/usr/bin/env python3
"""Writes the generated pictures of the repair benchmark's corpus into a
folder (scripts/repair-corpus.sh calls it; scripts/bench-repair.sh measures
the repair on them):

    make_repair_drawings.py FOLDER [--sizes 20,50,100,200] [--count 3]

Seven kinds, each at every size (square, SIZE x SIZE cells), COUNT pictures
of each, named KIND-SIZE-NN.bmp:

  solid    filled shapes: ellipses, rectangles and triangles, some
           overlapping
  thin     line drawings with 1-pixel strokes: straight lines and circles
  thick    the same with 2-pixel strokes
  photo    a thresholded photo: a smooth random field of light and shade
           (a few blurred random blobs) with a little fine noise, black
           where it is dark
  grey     the same kind of field kept as 256 grey levels (8-bit with a
           grey colour table): the threshold picks the cells, and the grey
           says how near the threshold each pixel is
  colour   24-bit colour: dark-red strokes, anti-aliased (their edges fade
           into the background), on a light blue background that darkens
           smoothly in places, with slight colour noise
  greyline 8-bit grey: dark grey 1- and 2-pixel strokes, anti-aliased, on a
           light grey smooth background

The black-and-white kinds (solid, thin, thick, photo) are written in turn as
1-bit (picture 01, 04, ...), 8-bit (02, 05, ...) and 24-bit (03, 06, ...)
files: black filled, white empty, whatever the depth.

Every picture comes from a fixed seed (the kind, the size and the number),
so each run writes the same files. Filled means what velmora's threshold
says: red + green + blue at most 384.
"""

import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bmp  # noqa: E402

KINDS = ("solid", "thin", "thick", "photo", "grey", "colour", "greyline")
WHITE, BLACK = 0xFFFFFF, 0x000000
GREYS = tuple(level * 0x010101 for level in range(256))


def seed_of(kind, size, number):
    return KINDS.index(kind) * 1_000_000 + size * 1000 + number


def blank(size, value=0):
    return [[value] * size for _ in range(size)]


# Shapes and strokes on a grid of 0/1 (1 filled).


def fill_ellipse(rows, cx, cy, rx, ry):
    size = len(rows)
    for y in range(max(0, int(cy - ry)), min(size, int(cy + ry) + 2)):
        for x in range(max(0, int(cx - rx)), min(size, int(cx + rx) + 2)):
            if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1:
                rows[y][x] = 1


def fill_rectangle(rows, x0, y0, x1, y1):
    size = len(rows)
    for y in range(max(0, y0), min(size, y1)):
        for x in range(max(0, x0), min(size, x1)):
            rows[y][x] = 1


def fill_triangle(rows, a, b, c):
    size = len(rows)

    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    for y in range(size):
        for x in range(size):
            s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
            if (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0):
                rows[y][x] = 1


def solid(size, rng):
    rows = blank(size)
    for _ in range(max(2, size // 12)):
        kind = rng.randrange(3)
        cx, cy = rng.uniform(0, size), rng.uniform(0, size)
        extent = rng.uniform(size / 12, size / 4)
        if kind == 0:
            fill_ellipse(rows, cx, cy, max(1.5, extent), max(1.5, extent * rng.uniform(0.4, 1.2)))
        elif kind == 1:
            w, h = int(extent * rng.uniform(0.6, 1.6)) + 1, int(extent * rng.uniform(0.6, 1.6)) + 1
            fill_rectangle(rows, int(cx - w / 2), int(cy - h / 2), int(cx + w / 2), int(cy + h / 2))
        else:
            points = [(cx + rng.uniform(-extent, extent) * 1.5, cy + rng.uniform(-extent, extent) * 1.5) for _ in range(3)]
            fill_triangle(rows, *points)
    return rows


def pen(rows, x, y, width):
    size = len(rows)
    for dy in range(width):
        for dx in range(width):
            if 0 <= x + dx < size and 0 <= y + dy < size:
                rows[y + dy][x + dx] = 1


def segment(rows, x0, y0, x1, y1, width):
    """A stroke `width` pixels wide, one pen mark per step of half a pixel."""
    steps = max(1, int(2 * max(abs(x1 - x0), abs(y1 - y0))))
    for i in range(steps + 1):
        t = i / steps
        pen(rows, round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t), width)


def circle(rows, cx, cy, radius, width):
    count = max(12, int(radius * 8))
    points = [(cx + radius * math.cos(2 * math.pi * i / count), cy + radius * math.sin(2 * math.pi * i / count))
              for i in range(count + 1)]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        segment(rows, x0, y0, x1, y1, width)


def line_drawing(size, rng, width):
    """Straight lines and circles, about one of each per 20 pixels of side."""
    rows = blank(size)
    for _ in range(max(3, size // 10)):
        x, y = rng.uniform(0, size), rng.uniform(0, size)
        if rng.random() < 0.5:
            circle(rows, x, y, rng.uniform(2.5, max(3, size / 6)), width)
        else:
            length = rng.uniform(size / 8, size / 2)
            angle = rng.uniform(0, math.pi)
            segment(rows, x, y, x + length * math.cos(angle), y + length * math.sin(angle), width)
    return rows


# Smooth fields: a sum of random blobs, scaled to 0..1.


def smooth_field(size, rng, noise):
    blobs = [(rng.uniform(0, size), rng.uniform(0, size), rng.uniform(size / 12, size / 4), rng.uniform(-1, 1))
             for _ in range(12)]
    field = []
    for y in range(size):
        row = []
        for x in range(size):
            value = sum(w * math.exp(-((x - bx) ** 2 + (y - by) ** 2) / (2 * r * r)) for bx, by, r, w in blobs)
            row.append(value + rng.gauss(0, noise))
        field.append(row)
    low = min(min(row) for row in field)
    high = max(max(row) for row in field)
    span = high - low or 1.0
    return [[(value - low) / span for value in row] for row in field]


def photo(size, rng):
    field = smooth_field(size, rng, 0.03)
    middle = sorted(v for row in field for v in row)[len(field) * len(field) // 2]
    return [[1 if value < middle else 0 for value in row] for row in field]


def grey(size, rng):
    """Grey levels 0..255 whose median sits at the threshold, with the
    contrast of a photo: most pixels well away from mid grey, the ones
    between light and shade near it."""
    field = smooth_field(size, rng, 0.012)
    middle = sorted(v for row in field for v in row)[len(field) * len(field) // 2]
    spread = max(max(abs(v - middle) for v in row) for row in field) or 1.0
    return [[max(0, min(255, round(128 + 127 * math.tanh(4 * (value - middle) / spread)))) for value in row]
            for row in field]


def coverage(size, rng, widths):
    """How much of each pixel strokes cover, 0..1: the strokes drawn at four
    times the size with the same pen and averaged over 4 x 4 blocks."""
    big = blank(size * 4)
    for _ in range(max(3, size // 10)):
        x, y = rng.uniform(0, size * 4), rng.uniform(0, size * 4)
        width = 4 * rng.choice(widths)
        if rng.random() < 0.5:
            circle(big, x, y, rng.uniform(10, max(12, size * 4 / 6)), width)
        else:
            length = rng.uniform(size / 2, size * 2)
            angle = rng.uniform(0, math.pi)
            segment(big, x, y, x + length * math.cos(angle), y + length * math.sin(angle), width)
    return [[sum(big[4 * y + dy][4 * x + dx] for dy in range(4) for dx in range(4)) / 16 for x in range(size)]
            for y in range(size)]


def mix(a, b, t):
    return round(a + (b - a) * t)


def colour(size, rng):
    """Dark red strokes on light blue; the background darkens in places."""
    ink = coverage(size, rng, (1, 2))
    shade = smooth_field(size, rng, 0.0)
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            darken = 0.45 * max(0.0, shade[y][x] - 0.4)
            back = (mix(170, 40, darken), mix(205, 60, darken), mix(240, 120, darken))
            red = (140, 20, 25)
            r, g, b = (mix(back[i], red[i], ink[y][x]) for i in range(3))
            r, g, b = (max(0, min(255, v + rng.randint(-6, 6))) for v in (r, g, b))
            row.append(r << 16 | g << 8 | b)
        pixels.append(row)
    return pixels


def greyline(size, rng):
    """Dark grey strokes on a light grey background that varies slowly."""
    ink = coverage(size, rng, (1, 2))
    shade = smooth_field(size, rng, 0.0)
    return [[max(0, min(255, mix(mix(200, 150, shade[y][x]), 40, ink[y][x]) + rng.randint(-4, 4)))
             for x in range(size)] for y in range(size)]


def black_and_white_file(rows, number):
    """A 0/1 grid as a 1-, 8- or 24-bit file, by the picture's number."""
    depth = (1, 8, 24)[(number - 1) % 3]
    if depth == 1:
        return bmp.picture(1, rows, (WHITE, BLACK))
    if depth == 8:
        return bmp.picture(8, [[0 if v else 255 for v in row] for row in rows], GREYS)
    return bmp.picture(24, [[BLACK if v else WHITE for v in row] for row in rows])


def picture_file(kind, size, number):
    rng = random.Random(seed_of(kind, size, number))
    if kind == "solid":
        return black_and_white_file(solid(size, rng), number)
    if kind == "thin":
        return black_and_white_file(line_drawing(size, rng, 1), number)
    if kind == "thick":
        return black_and_white_file(line_drawing(size, rng, 2), number)
    if kind == "photo":
        return black_and_white_file(photo(size, rng), number)
    if kind == "grey":
        return bmp.picture(8, grey(size, rng), GREYS)
    if kind == "greyline":
        return bmp.picture(8, greyline(size, rng), GREYS)
    return bmp.picture(24, colour(size, rng))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("--sizes", default="20,50,100,200")
    parser.add_argument("--count", type=int, default=3)
    parser.add_argument("--kinds", default=",".join(KINDS))
    options = parser.parse_args()
    os.makedirs(options.folder, exist_ok=True)
    for kind in options.kinds.split(","):
        if kind not in KINDS:
            sys.exit("make_repair_drawings.py: no kind %r (the kinds: %s)" % (kind, ", ".join(KINDS)))
        for size in (int(s) for s in options.sizes.split(",")):
            for number in range(1, options.count + 1):
                name = "%s-%d-%02d.bmp" % (kind, size, number)
                with open(os.path.join(options.folder, name), "wb") as out:
                    out.write(picture_file(kind, size, number))


if __name__ == "__main__":
    main()
