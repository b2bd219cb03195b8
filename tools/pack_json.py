#!/usr/bin/env python3
"""Writes JSON files without the whitespace that makes them readable: the scenes and templates as
the installed game ships them. Each value stays as it was (numbers keep their kind, keys their
order); a file that isn't JSON or writes a key twice stops the build with its name.

    tools/pack_json.py SOURCE_DIR OUT_DIR FILE...      FILE relative to SOURCE_DIR
"""
import json
import sys
from pathlib import Path


def refuse_twice(pairs):
    seen = set()
    for key, _ in pairs:
        if key in seen:
            raise ValueError(f"the key {key!r} is written twice")
        seen.add(key)
    return dict(pairs)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source, out = Path(sys.argv[1]), Path(sys.argv[2])
    for name in sys.argv[3:]:
        path = source / name
        try:
            value = json.loads(path.read_text(encoding="utf-8"), object_pairs_hook=refuse_twice)
        except (OSError, ValueError) as error:
            sys.exit(f"pack_json: {path}: {error}")
        target = out / name
        target.parent.mkdir(parents=True, exist_ok=True)
        text = json.dumps(value, ensure_ascii=False, separators=(",", ":"), allow_nan=False)
        target.write_text(text + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
