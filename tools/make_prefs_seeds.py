#!/usr/bin/env python3
"""Writes seed inputs for the preference-store fuzzer into a folder.

Each seed is: one byte (bit 0: a journal exists, bit 1: a snapshot exists, bit 2: compact at
once), two bytes little-endian where the journal ends, the journal's bytes, the snapshot's bytes.
The files are encoded here from the format the store's header describes, independently of the
store's own writer.
"""
import struct
import sys
import zlib
from pathlib import Path

INT, FLOAT, STRING = 1, 2, 3


def record(generation, values):
    payload = struct.pack("<QI", generation, len(values))
    for key in sorted(values, key=lambda k: k.encode()):
        kind, value = values[key]
        k = key.encode()
        payload += struct.pack("<BI", kind, len(k)) + k
        if kind == INT:
            payload += struct.pack("<i", value)
        elif kind == FLOAT:
            payload += struct.pack("<f", value)
        else:
            v = value.encode()
            payload += struct.pack("<I", len(v)) + v
    length = struct.pack("<I", len(payload))
    crc = zlib.crc32(payload, zlib.crc32(length)) & 0xFFFFFFFF
    return b"KVPR" + length + struct.pack("<I", crc) + payload


def header(magic):
    return magic + struct.pack("<I", 1)


def seed(flags, journal=b"", snapshot=b""):
    return bytes([flags]) + struct.pack("<H", len(journal)) + journal + snapshot


def main(out):
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    player = {
        "HighScore": (INT, 23456), "Cash": (INT, 1234), "DifficultLevel": (INT, 2048),
        "_language": (STRING, "pt"), "_language_index": (INT, 5), "CanPlayMusic": (INT, 1),
    }
    later = dict(player, Cash=(INT, 1240), HighScore=(INT, 23500))
    mixed = {"a": (INT, -1), "b": (STRING, "h\u00e4st"), "f": (FLOAT, 2.5), "k0": (STRING, "")}
    journal = header(b"KVPJ") + record(1, player) + record(2, later)
    seeds = {
        "journal": seed(1, journal),
        "snapshot": seed(2, b"", header(b"KVPS") + record(2, later)),
        "both": seed(3, header(b"KVPJ") + record(3, later), header(b"KVPS") + record(2, player)),
        "compact": seed(7, journal + record(3, mixed), header(b"KVPS") + record(1, player)),
        "torn-tail": seed(1, journal + record(3, mixed)[:17]),
        "zeros-then-record": seed(1, header(b"KVPJ") + b"\0" * 40 + record(4, mixed)),
        "empty": seed(3),
    }
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "corpus/prefs")
