#!/usr/bin/env python3
"""Writes BMP files: the one BMP writer of the scripts. Every file has the
40-byte header, uncompressed (BI_RGB), 72 dpi, a colour table of 0xRRGGBB
entries as long as given, and rows padded to 4 bytes.

The Python scripts import it (tools/make_examples.py, tests/wine); the
Node.js browser test runs it as a program:

    bmp.py < PICTURE.json > PICTURE.bmp

where PICTURE.json is {"bitCount": 24, "rows": [[0xRRGGBB, ...], ...]}, top
row first, with "palette": [...] and "topDown": true where wanted (rows of
colour table indexes for 1, 4 and 8 bits).
"""

import json
import struct
import sys


def row_bytes(width, bit_count):
    """The length of a stored row: whole 4-byte words."""
    return (width * bit_count + 31) // 32 * 4


def pad_rows(width, bit_count, stored_rows):
    """The pixel data of rows' bytes as stored (first stored row first),
    each padded with zeros to its full length."""
    stride = row_bytes(width, bit_count)
    return b"".join(row + b"\0" * (stride - len(row)) for row in stored_rows)


def pack_row(bit_count, row):
    """One row of values as a BMP stores it, unpadded: indexes for 1, 4 and
    8 bits (the first pixel in the top bits), 0xRRGGBB for 24 bits, raw values
    for 32 bits."""
    if bit_count in (1, 4, 8):
        per_byte = 8 // bit_count
        packed = bytearray((len(row) + per_byte - 1) // per_byte)
        for x, index in enumerate(row):
            packed[x // per_byte] |= (index & ((1 << bit_count) - 1)) << (8 - bit_count * (x % per_byte + 1))
        return bytes(packed)
    if bit_count == 24:
        return b"".join(struct.pack("<BBB", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF) for v in row)
    if bit_count == 32:
        return b"".join(struct.pack("<I", v) for v in row)
    raise ValueError(f"unsupported bit count {bit_count}")


def bmp_file(width, height, bit_count, pixel_data, palette=()):
    """A whole file around `pixel_data` (the stored rows, padded); a negative
    `height` makes a top-down picture."""
    offset = 14 + 40 + 4 * len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixel_data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, 0, len(pixel_data), 2835, 2835,
                       len(palette), 0)
    table = b"".join(struct.pack("<I", entry) for entry in palette)
    return header + info + table + pixel_data


def picture(bit_count, rows, palette=(), top_down=False):
    """A file of rows of values (top row first), stored bottom row first
    unless `top_down`."""
    width = len(rows[0]) if rows else 0
    stored = rows if top_down else list(reversed(rows))
    pixel_data = pad_rows(width, bit_count, (pack_row(bit_count, row) for row in stored))
    return bmp_file(width, -len(rows) if top_down else len(rows), bit_count, pixel_data, palette)


def picture24(width, height, pixels):
    """A 24-bit file of `width` × `height` 0xRRGGBB values, top row first."""
    return picture(24, [pixels[y * width:(y + 1) * width] for y in range(height)])


def main():
    description = json.load(sys.stdin)
    sys.stdout.buffer.write(picture(description["bitCount"], description["rows"], description.get("palette", ()),
                                    description.get("topDown", False)))


if __name__ == "__main__":
    main()
