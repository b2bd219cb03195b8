#!/usr/bin/env python3
"""Tells what a screenshot shows, roughly: PNG files of the game (8-bit RGB or RGBA, no
interlace) are read with the standard library alone.

    tools/png_check.py FILE                 size, colours, the share of the commonest colour
    tools/png_check.py --differ A B         the share of pixels that differ between two shots
    tools/png_check.py --accent FILE        "X Y": the middle of the commonest strong colour (on the
                                            menu, the play button), in the shot's pixels
Exit status 1 when a file is blank (one colour over 98% of it), with --differ when less than 1%
of the pixels differ, with --accent when no strong colour is there.
"""
import struct
import sys
import zlib
from collections import Counter


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    at, chunks, info = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            info = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = info
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlace is read here")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    pixels = [row[x * channels:x * channels + 3] for row in rows for x in range(width)]
    return width, height, pixels


def main():
    args = sys.argv[1:]
    if args and args[0] == "--differ":
        wa, ha, a = read_png(args[1])
        wb, hb, b = read_png(args[2])
        if (wa, ha) != (wb, hb):
            print(f"sizes differ: {wa}x{ha} and {wb}x{hb}")
            return 0
        share = sum(x != y for x, y in zip(a, b)) / len(a)
        print(f"{share:.1%} of the pixels differ")
        return 0 if share >= 0.01 else 1
    if args and args[0] == "--accent":
        width, _, pixels = read_png(args[1])
        strong = Counter(p for p in pixels if max(p) - min(p) > 80)
        if not strong:
            return 1
        colour = strong.most_common(1)[0][0]
        at = [i for i, p in enumerate(pixels) if p == colour]
        print(sum(i % width for i in at) // len(at), sum(i // width for i in at) // len(at))
        return 0
    width, height, pixels = read_png(args[0])
    counts = Counter(pixels)
    colour, n = counts.most_common(1)[0]
    share = n / len(pixels)
    print(f"{width}x{height}, {len(counts)} colours, the commonest #{colour.hex()} covers {share:.0%}")
    return 1 if share > 0.98 else 0


if __name__ == "__main__":
    sys.exit(main())
