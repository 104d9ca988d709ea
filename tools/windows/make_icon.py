#!/usr/bin/env python3
"""Renders the pixel source (icon.txt) to a Windows .ico: 32-bit images with an alpha channel at
16, 32 and 48 pixels, each source pixel a square of 1, 2 or 3.

    make_icon.py icon.txt zorvad.ico
"""
import struct
import sys

SCALES = (1, 2, 3)


def read_source(path):
    palette, rows = {}, []
    with open(path, encoding="utf-8") as source:
        for line in source:
            line = line.rstrip("\n")
            if line.startswith("#") or not line:
                continue
            elif len(line) > 1 and line[1] == " ":
                key, value = line[0], line[2:]
                palette[key] = (0, 0, 0, 0) if value == "transparent" else \
                    tuple(int(value[i:i + 2], 16) for i in (0, 2, 4)) + (255,)
            else:
                rows.append(line)
    width = len(rows[0])
    if any(len(r) != width for r in rows) or width != len(rows):
        sys.exit("make_icon.py: the picture must be square")
    for row in rows:
        for c in row:
            if c not in palette:
                sys.exit("make_icon.py: no colour for %r" % c)
    return palette, rows


def image(palette, rows, scale):
    size = len(rows) * scale
    # A DIB is stored bottom row first; its height counts the AND mask too.
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            r, g, b, a = palette[rows[y // scale][x // scale]]
            pixels += bytes((b, g, r, a))
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):
        bits = bytearray(stride)
        for x in range(size):
            if palette[rows[y // scale][x // scale]][3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return size, header + bytes(pixels) + bytes(mask)


def main():
    palette, rows = read_source(sys.argv[1])
    images = [image(palette, rows, s) for s in SCALES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(sys.argv[2], "wb") as ico:
        ico.write(out)


if __name__ == "__main__":
    main()
