#!/usr/bin/env python3
"""Draws velmora.ico: a small puzzle grid whose filled cells make a heart.

The icon holds 16, 24, 32, 48 and 64 pixel images as 32-bit BMP entries and
a 256 pixel image as a PNG entry, the sizes Windows asks for in its views.
Only the standard library is used. Run it from anywhere; it writes the icon
beside itself:

    python3 resources/make_icon.py
"""

import os
import struct
import zlib

# The picture of the puzzle, row by row; '#' is a filled cell.
PICTURE = [
    ".##.##.",
    "#######",
    "#######",
    "#######",
    ".#####.",
    "..###..",
    "...#...",
]

# The colours of the program's other icons (packaging/icons): cream paper,
# red cells, brown grid lines.
PAPER = (0xFF, 0xFD, 0xF6, 255)
INK = (0xC0, 0x28, 0x3C, 255)
LINE = (0x6B, 0x5A, 0x4A, 255)
CLEAR = (0, 0, 0, 0)


def draw(size):
    """Rows of (r, g, b, a), top row first."""
    cells = len(PICTURE)
    cell = max(2, (size - 2) // cells)
    grid = cell * cells
    start = (size - grid) // 2
    lines = size >= 32
    pixels = [[CLEAR] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            gx, gy = x - start, y - start
            if not (0 <= gx < grid and 0 <= gy < grid):
                continue
            cx, cy = gx // cell, gy // cell
            on_edge = gx in (0, grid - 1) or gy in (0, grid - 1)
            on_line = lines and (gx % cell == 0 or gy % cell == 0)
            if on_edge or on_line:
                pixels[y][x] = LINE
            elif PICTURE[cy][cx] == "#":
                pixels[y][x] = INK
            else:
                pixels[y][x] = PAPER
    return pixels


def bmp_entry(size, pixels):
    """A 32-bit icon image: BITMAPINFOHEADER (double height), BGRA rows
    bottom-up, then the 1-bit AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(
        bytes(c for (r, g, b, a) in pixels[y] for c in (b, g, r, a)) for y in range(size - 1, -1, -1)
    )
    mask_stride = (size + 31) // 32 * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(size):
            if pixels[y][x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + rows + bytes(mask)


def png_entry(size, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(c for p in pixels[y] for c in p) for y in range(size))
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def main():
    sizes = [16, 24, 32, 48, 64, 256]
    images = [png_entry(s, draw(s)) if s == 256 else bmp_entry(s, draw(s)) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, image in zip(sizes, images):
        side = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "velmora.ico")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
