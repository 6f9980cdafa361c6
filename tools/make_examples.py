#!/usr/bin/env python3
"""Draws the bundled example pictures (examples/*.bmp) from the little
character maps below: '#' is a dark pixel, anything else a light one.
Run it from the repository's top folder; the pictures are committed, so
this is only needed to change them."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import bmp  # noqa: E402  (the scripts' BMP writer)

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


def rgb(colour):
    red, green, blue = colour
    return (red << 16) | (green << 8) | blue


def write_bmp24(path, drawing, dark=(40, 20, 20), light=(250, 240, 235)):
    rows, _ = rows_of(drawing)
    write_file(path, bmp.picture(24, [[rgb(dark if c == "#" else light) for c in row] for row in rows]))


def write_bmp8(path, drawing, dark=(60, 45, 30), light=(255, 250, 220)):
    rows, _ = rows_of(drawing)
    indexes = [[1 if c == "#" else 0 for c in row] for row in rows]
    write_file(path, bmp.picture(8, indexes, palette=(rgb(light), rgb(dark))))


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    write_bmp24("examples/heart.bmp", HEART)
    write_bmp8("examples/cat.bmp", CAT)
