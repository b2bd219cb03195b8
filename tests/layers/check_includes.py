#!/usr/bin/env python3
"""Fails when an #include "..." points up or sideways between the project's layers.

Layers, bottom first: engine, platform, game, app (server, android/native and app/ sit on top).
Inside the engine the folders form a graph of their own that must have no cycle, and the
backends (engine/backends/NAME) never include each other.

    check_includes.py SOURCE_ROOT
    check_includes.py --self-test
"""
import os
import re
import sys

LAYERS = ["engine", "platform", "game", "app"]
# Everything above the game; none of them includes another.
TOPS = {"app", "server", "android"}
ROOTS = ["engine", "platform", "game", "app", "server", "android/native"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(root, including_file, included):
    """The project folder (relative to root) an include names, or None when it names none."""
    if "/" in included:
        target = included
    else:
        # Next to the including file, as the compiler looks first.
        target = os.path.relpath(os.path.join(os.path.dirname(including_file), included), root)
    if not os.path.exists(os.path.join(root, target)):
        return None  # generated (BuildSettings.h) or a library's header
    return os.path.dirname(target)


def layer_of(folder):
    top = folder.split("/")[0]
    return top if top in LAYERS or top in TOPS else None


def backend_of(folder):
    parts = folder.split("/")
    return parts[2] if len(parts) >= 3 and parts[:2] == ["engine", "backends"] else None


def engine_unit(folder):
    """The engine folder an include counts against: one per backend, else the folder itself."""
    parts = folder.split("/")
    return "/".join(parts[:3]) if parts[:2] == ["engine", "backends"] else "/".join(parts[:2])


def rank(layer):
    return len(LAYERS) if layer in TOPS else LAYERS.index(layer)


def check(root):
    problems = []
    engine_edges = {}  # (from, to) -> first "file includes x" that made it
    for start in ROOTS:
        for base, _, names in os.walk(os.path.join(root, start)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp", ".hpp", ".cc")):
                    continue
                path = os.path.join(base, name)
                rel = os.path.relpath(path, root)
                src = os.path.dirname(rel)
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
                for number, line in enumerate(lines, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = folder_of(root, path, m.group(1))
                    if target is None:
                        continue
                    where = f'{rel}:{number}: #include "{m.group(1)}"'
                    a, b = layer_of(src), layer_of(target)
                    if a is None or b is None:
                        continue
                    if a != b:
                        if a in TOPS and b in TOPS:
                            problems.append(f"{where}: {a}/ includes {b}/, another program on top of the game")
                        elif rank(b) > rank(a):
                            problems.append(f"{where}: {a}/ includes {b}/, a layer above it")
                        continue
                    if a != "engine":
                        continue
                    ba, bb = backend_of(src), backend_of(target)
                    if ba and bb and ba != bb:
                        problems.append(f"{where}: backend {ba} includes backend {bb}")
                        continue
                    if bb and not ba:
                        problems.append(f"{where}: the engine includes backend {bb}")
                        continue
                    ua, ub = engine_unit(src), engine_unit(target)
                    if ua != ub:
                        engine_edges.setdefault((ua, ub), where)
    problems += cycles(engine_edges)
    return problems


def cycles(edges):
    """One problem per cycle among the engine's folders, naming each include on it."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, []).append(b)
    for targets in graph.values():
        targets.sort()
    found, reported = [], set()
    state = {}  # 1 on the path, 2 done
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == 1:
                loop = path[path.index(nxt):] + [nxt]
                key = frozenset(zip(loop, loop[1:]))
                if key not in reported:
                    reported.add(key)
                    steps = "; ".join(edges[(x, y)] for x, y in zip(loop, loop[1:]))
                    found.append(f"cycle {' -> '.join(loop)}: {steps}")
            elif state.get(nxt) is None:
                visit(nxt)
        path.pop()
        state[node] = 2

    for node in sorted(graph):
        if state.get(node) is None:
            visit(node)
    return found


def self_test():
    """Each rule on a small tree of its own: the fault is reported, the clean tree passes."""
    import tempfile
    cases = {
        "clean": ({"engine/core/A.h": "", "engine/ui/B.h": '#include "engine/core/A.h"',
                   "game/G.h": '#include "engine/ui/B.h"', "app/M.cpp": '#include "game/G.h"'}, None),
        "cycle": ({"engine/core/A.h": '#include "engine/prefs/B.h"', "engine/prefs/B.h": '#include "engine/core/A.h"'},
                  "cycle engine/core -> engine/prefs -> engine/core"),
        "engine up": ({"engine/core/A.h": '#include "platform/P.h"', "platform/P.h": ""}, "a layer above it"),
        "platform up": ({"platform/P.h": '#include "game/G.h"', "game/G.h": ""}, "a layer above it"),
        "game up": ({"game/G.h": '#include "app/M.h"', "app/M.h": ""}, "a layer above it"),
        "sideways": ({"engine/backends/web/W.cpp": '#include "engine/backends/sdl/S.h"', "engine/backends/sdl/S.h": ""},
                     "backend web includes backend sdl"),
        "engine into backend": ({"engine/core/A.cpp": '#include "engine/backends/sdl/S.h"', "engine/backends/sdl/S.h": ""},
                                "the engine includes backend sdl"),
        "server into app": ({"server/S.cpp": '#include "app/M.h"', "app/M.h": ""}, "another program"),
    }
    failed = 0
    for name, (files, expected) in cases.items():
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w") as f:
                    f.write(text + "\n")
            problems = check(root)
        ok = (not problems) if expected is None else any(expected in p for p in problems)
        if not ok:
            failed += 1
            print(f"{name}: expected {expected or 'no problem'}, got {problems}")
    print("self-test", "failed" if failed else "passed")
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print("usage: check_includes.py SOURCE_ROOT", file=sys.stderr)
        return 2
    problems = check(sys.argv[1])
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layers", file=sys.stderr)
        return 1
    print("every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
