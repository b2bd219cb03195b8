#!/usr/bin/python3
"""Writes the table of strong directions the page decides a paragraph's direction by.

    tools/make_direction_table.py     rewrites engine/text/DirectionTable.inc

The page has no fribidi: the table is read out of the desktop's fribidi, code point by code point,
so both find the same first strong letter. A test compares it with fribidi again.
"""
import ctypes
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
TARGET = ROOT / "engine" / "text" / "DirectionTable.inc"

fribidi = ctypes.CDLL("libfribidi.so.0")
fribidi.fribidi_get_bidi_type.restype = ctypes.c_uint32
fribidi.fribidi_get_bidi_type.argtypes = [ctypes.c_uint32]

LETTER, RTL = 0x100, 0x1


def kind(code_point):
    t = fribidi.fribidi_get_bidi_type(code_point)
    if t & LETTER:
        return "RightToLeft" if t & RTL else "LeftToRight"
    return "Neutral"


def main():
    rows, last = [], None
    for c in range(0x110000):
        k = kind(c)
        if k != last:
            rows.append(f"    {{0x{c:X}, Strong::{k}}},")
            last = k
    TARGET.write_text("// Written by tools/make_direction_table.py from fribidi: where each stretch of code points\n"
                      "// of one kind starts. Don't edit by hand.\n" + "\n".join(rows) + "\n", encoding="utf-8")
    print(f"{TARGET}: {len(rows)} stretches")


if __name__ == "__main__":
    main()
