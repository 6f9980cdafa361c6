#!/usr/bin/env python3
"""Draws the bundled example pictures (examples/*.bmp) from the little
character maps below: '#' is a dark pixel, anything else a light one.
Run it from the repository's top folder; the pictures are committed, so
this is only needed to change them."""

import struct

HEART = """
...............
..###.....###..
.#####...#####.
###############
###############
###############
.#############.
..###########..
...#########...
....#######....
.....#####.....
......###......
.......#.......
"""

CAT = """
....................
.#................#.
.##..............##.
.###............###.
.####..........####.
.##################.
.#................#.
.#................#.
.#...##......##...#.
.#...##......##...#.
.#................#.
.#.......##.......#.
##......####......##
.#.......##.......#.
##....#......#....##
.#.....######.....#.
.#................#.
..#..............#..
...##############...
....................
"""


def rows_of(drawing):
    rows = [line for line in drawing.strip("\n").split("\n")]
    width = max(len(r) for r in rows)
    return [r.ljust(width, ".") for r in rows], width


def write_bmp24(path, drawing, dark=(40, 20, 20), light=(250, 240, 235)):
    rows, width = rows_of(drawing)
    stride = (width * 3 + 3) // 4 * 4
    pixels = b""
    for row in reversed(rows):  # bottom row first
        line = b"".join(bytes(reversed(dark if c == "#" else light)) for c in row)
        pixels += line + b"\0" * (stride - len(line))
    write_file(path, width, len(rows), 24, b"", pixels)


def write_bmp8(path, drawing, dark=(60, 45, 30), light=(255, 250, 220)):
    rows, width = rows_of(drawing)
    palette = bytes([light[2], light[1], light[0], 0, dark[2], dark[1], dark[0], 0])
    stride = (width + 3) // 4 * 4
    pixels = b""
    for row in reversed(rows):
        line = bytes(1 if c == "#" else 0 for c in row)
        pixels += line + b"\0" * (stride - len(line))
    write_file(path, width, len(rows), 8, palette, pixels, colors=2)


def write_file(path, width, height, depth, palette, pixels, colors=0):
    offset = 14 + 40 + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, 0, len(pixels), 2835, 2835, colors, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + pixels)


if __name__ == "__main__":
    write_bmp24("examples/heart.bmp", HEART)
    write_bmp8("examples/cat.bmp", CAT)
