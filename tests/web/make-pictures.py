#!/usr/bin/env python3
"""Writes the pictures of the browser test and its measurements into a
folder, with scripts/bmp.py, the scripts' one BMP writer:

    make-pictures.py FOLDER [drawing SIZE...]

Without sizes, the test's table: every bit depth the writer makes, odd
sizes, a top-down file, a picture whose puzzle is not unique, a name in
Japanese, and two files velmora cannot read. With "drawing SIZE...", the
line drawings of bench/BenchRepair.cpp (a ring, a bar, a triangle and a few
short slanted strokes) of those sizes, drawing-SIZE.bmp, 24-bit.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import bmp  # noqa: E402

BLACK = 0x000000
WHITE = 0xFFFFFF


def shapes(size):
    """bench/BenchGrids.h ShapesCells: a ring, a bar and a triangle."""
    cells = [[0] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            dx, dy = x - size // 3, y - size // 2
            r2 = dx * dx + dy * dy
            ring = (size // 4) ** 2 >= r2 >= (size // 8) ** 2
            bar = size * 2 // 3 < x < size * 2 // 3 + 4 and 2 < y < size - 3
            triangle = y > size * 3 // 4 and x > size // 2 and x - size // 2 < y - size * 3 // 4
            cells[y][x] = 1 if ring or bar or triangle else 0
    return cells


def line_drawing(size):
    """bench/BenchRepair.cpp LineDrawingCells: the shapes and a slanted
    stroke for every 30 cells of side, at most three."""
    cells = shapes(size)
    spots = [(0.05, 0.05), (0.75, 0.45), (0.35, 0.08)]
    strokes = min(max(size // 30, 1), 3)
    length = min(10, size // 3)
    for k in range(strokes):
        x0, y0 = int(spots[k][0] * size), int(spots[k][1] * size)
        for i in range(length):
            x, y = x0 + i, y0 + i // 4
            if 0 <= x < size and 0 <= y < size:
                cells[y][x] = 1
    return cells


def colours(cells, filled=BLACK, empty=WHITE):
    return [[filled if cell else empty for cell in row] for row in cells]


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def table(folder):
    # 1-bit, 13 x 7: a palette whose first entry is white, so that index 1
    # is the filled one.
    mono = [[1 if (x * 3 + y * 5) % 7 < 3 or x == 6 else 0 for x in range(13)] for y in range(7)]
    write(folder, "mono-1bit-13x7.bmp", bmp.picture(1, mono, palette=[WHITE, BLACK]))

    # 4-bit, 17 x 9: sixteen colours, some dark enough to fill.
    palette16 = [(i * 17) << 16 | (255 - i * 17) << 8 | (i * 9) for i in range(16)]
    rows4 = [[(x + 2 * y) % 16 for x in range(17)] for y in range(9)]
    write(folder, "colours-4bit-17x9.bmp", bmp.picture(4, rows4, palette=palette16))

    # 8-bit, 31 x 17: a grey ramp across the threshold (r + g + b <= 384
    # fills, grey 128 and below) under a ring.
    greys = [v << 16 | v << 8 | v for v in range(256)]
    ring = shapes(31)
    rows8 = [[0 if ring[y][x] else (x * 8 + y * 3) % 256 for x in range(31)] for y in range(17)]
    write(folder, "grey-8bit-31x17.bmp", bmp.picture(8, rows8, palette=greys))

    # 24-bit, 45 x 33: the line drawing in two colours near the threshold.
    drawing = line_drawing(45)[:33]
    write(folder, "drawing-24bit-45x33.bmp", bmp.picture(24, colours(drawing, 0x7F7F80, 0x808081)))

    # 24-bit, top-down, 21 x 15.
    heart = [[1 if (x - 10) ** 2 + (y - 7) ** 2 * 2 < 60 and not (x == 10 and y < 4) else 0 for x in range(21)]
             for y in range(15)]
    write(folder, "topdown-24bit-21x15.bmp", bmp.picture(24, colours(heart, 0x102030), top_down=True))

    # 32-bit, 19 x 11.
    rows32 = [[0x00203040 if (x // 3 + y // 2) % 3 == 0 else 0x00F0E0D0 for x in range(19)] for y in range(11)]
    write(folder, "rgb-32bit-19x11.bmp", bmp.picture(32, rows32))

    # Not unique: diagonal pairs whose two cells can swap with the other
    # diagonal's.
    swaps = [[0] * 16 for _ in range(16)]
    for y0, x0 in ((1, 1), (5, 9), (11, 3), (12, 12)):
        swaps[y0][x0] = swaps[y0 + 1][x0 + 1] = 1
    for x in range(16):
        swaps[8][x] = 1
    write(folder, "not-unique-16x16.bmp", bmp.picture(24, colours(swaps)))

    # A name in Japanese.
    write(folder, "ねこ.bmp", bmp.picture(24, colours(line_drawing(24))))

    # Two files velmora cannot read: a picture cut short in its header, and
    # text with a picture's name.
    whole = bmp.picture(24, colours(shapes(12)))
    write(folder, "broken-cut-short.bmp", whole[:30])
    write(folder, "broken-not-a-picture.bmp", "これは画像ではありません\nnot a picture\n".encode("utf-8"))


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: make-pictures.py FOLDER [drawing SIZE...]")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    if len(sys.argv) > 2 and sys.argv[2] == "drawing":
        for size in sys.argv[3:]:
            write(folder, f"drawing-{size}.bmp", bmp.picture(24, colours(line_drawing(int(size)))))
    else:
        table(folder)


if __name__ == "__main__":
    main()
