#!/usr/bin/python3
"""Draws the class cursors from their text sources into Windows .cur files: a
build step of the Windows trees (CMake's "Drawing the class cursors").

A source is a 'hotspot: X Y' line followed by 32 rows of 32 characters:
'.' transparent, '#' black, 'o' white. The file written is a standard
monochrome cursor: one 32 x 32 image, an XOR bitmap and an AND mask.
Usage: make_cursors.py SOURCE_DIR OUTPUT_DIR
"""
import argparse
import os
import struct

SIZE = 32
NAMES = ("Pencil", "ColorPicker")


def parse(path):
    with open(path, encoding="ascii") as f:
        lines = [line.rstrip("\n") for line in f if not line.startswith(";")]
    head, rows = lines[0], lines[1:]
    key, x, y = head.split()
    if key != "hotspot:":
        raise ValueError(f"{path}: first line must be 'hotspot: X Y'")
    rows = [r for r in rows if r]
    if len(rows) != SIZE or any(len(r) != SIZE for r in rows):
        raise ValueError(f"{path}: need {SIZE} rows of {SIZE} characters")
    bad = set("".join(rows)) - set(".#o")
    if bad:
        raise ValueError(f"{path}: unknown characters {sorted(bad)}")
    return (int(x), int(y)), rows


def bits(rows, on):
    """One bit a pixel, rows bottom-up, each row padded to 32 bits (4 bytes)."""
    out = bytearray()
    for row in reversed(rows):
        value = 0
        for ch in row:
            value = (value << 1) | (1 if on(ch) else 0)
        out += struct.pack(">I", value)
    return bytes(out)


def cursor_bytes(hotspot, rows):
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack("<BBBBBBBB", 0, 0, 0, 0, 255, 255, 255, 0)
    xor = bits(rows, lambda ch: ch == "o")  # white where set, black where clear
    mask = bits(rows, lambda ch: ch == ".")  # screen shows through where set
    image = header + palette + xor + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    return directory + entry + image


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source_dir", help="the folder of the sources (Pencil.txt, ColorPicker.txt)")
    parser.add_argument("output_dir", help="where the .cur files go (made when missing)")
    args = parser.parse_args()
    source_dir, output_dir = args.source_dir, args.output_dir
    missing = [name + ".txt" for name in NAMES if not os.path.isfile(os.path.join(source_dir, name + ".txt"))]
    if missing:
        parser.error("%s holds no %s" % (source_dir, " or ".join(missing)))
    os.makedirs(output_dir, exist_ok=True)
    for name in NAMES:
        hotspot, rows = parse(os.path.join(source_dir, name + ".txt"))
        if rows[hotspot[1]][hotspot[0]] == ".":
            raise ValueError(f"{name}: the hotspot lies on a transparent pixel")
        with open(os.path.join(output_dir, name + ".cur"), "wb") as f:
            f.write(cursor_bytes(hotspot, rows))


if __name__ == "__main__":
    main()
