#!/usr/bin/env python3
"""Writes one fuzzing seed for the settings reader per case of the
settings-reader table (tests/data/ini/ini-cases.tsv):

    ini-case-files.py TABLE FOLDER

Each seed has the layout fuzz/FuzzIniPosix.cpp reads: the key's length, an
options byte (0: the first default, section "Settings"), the key, then the
case's file bytes with the table's escapes decoded (\\\\ \\t \\n \\r \\0
\\xHH, and \\*{N} for the byte before it N times in all). Cases without a
file are skipped."""

import os
import re
import sys

ESCAPE = re.compile(r"\\(\\|t|n|r|0|x[0-9A-Fa-f]{2}|\*\{[0-9]+\})")
SIMPLE = {"\\": b"\\", "t": b"\t", "n": b"\n", "r": b"\r", "0": b"\0"}


def decode(text):
    out = bytearray()
    position = 0
    for match in ESCAPE.finditer(text):
        out += text[position:match.start()].encode("utf-8")
        code = match.group(1)
        if code in SIMPLE:
            out += SIMPLE[code]
        elif code[0] == "x":
            out.append(int(code[1:], 16))
        else:
            count = int(code[2:-1])
            if not out or count < 1:
                raise ValueError("\\*{N} with nothing to repeat")
            out += bytes([out[-1]]) * (count - 1)
        position = match.end()
    out += text[position:].encode("utf-8")
    return bytes(out)


def main():
    table, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    with open(table, encoding="utf-8") as f:
        lines = f.read().splitlines()
    columns = lines[0].split("\t")
    name_at, bytes_at, key_at = columns.index("case"), columns.index("ini_bytes"), columns.index("key")
    written = 0
    for line in lines[1:]:
        fields = line.split("\t")
        if fields[bytes_at] == "(no file)":
            continue
        key = fields[key_at].encode("ascii")[:31]
        seed = bytes([len(key), 0]) + key + decode(fields[bytes_at])
        with open(os.path.join(folder, fields[name_at] + ".seed"), "wb") as f:
            f.write(seed)
        written += 1
    print("%d settings seeds" % written)


if __name__ == "__main__":
    main()
