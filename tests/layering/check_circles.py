#!/usr/bin/env python3
"""Checks that no include circle joins two units of the source tree.

A unit is a header and its source taken as one (src/a/b.hpp and src/a/b.cpp are the unit a/b):
a unit depends on every unit whose header one of its files includes with quotes. Units that
depend on each other, directly or through others, cannot be understood, tested or changed one at
a time; each such circle is printed with its members.

Usage: check_circles.py SRC_DIR      (exit 1 and one line per circle)
       check_circles.py --self-test  (the check finds what it must, on a tree of its own)
"""

import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".hpp", ".cpp", ".h", ".cc")


def unit_of(path):
    return os.path.splitext(path)[0]


def dependencies(src):
    """The units of `src` and, for each, the units it includes."""
    depends = {}
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            unit = unit_of(os.path.relpath(path, src))
            targets = depends.setdefault(unit, set())
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    match = INCLUDE.match(line)
                    if match and unit_of(match.group(1)) != unit:
                        targets.add(unit_of(match.group(1)))
    # Includes of generated or outside headers lead to no unit of the tree.
    return {unit: {t for t in targets if t in depends} for unit, targets in depends.items()}


def circles(depends):
    """The strongly connected sets of more than one unit (Tarjan's algorithm, without
    recursion, so that a long chain of includes cannot exhaust the stack)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(depends):
        if start in index:
            continue
        work = [(start, iter(sorted(depends[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, targets = work[-1]
            advanced = False
            for target in targets:
                if target not in index:
                    index[target] = low[target] = counter
                    counter += 1
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(depends[target]))))
                    advanced = True
                    break
                if target in on_stack:
                    low[unit] = min(low[unit], index[target])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[unit])
            if low[unit] == index[unit]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == unit:
                        break
                if len(members) > 1:
                    found.append(sorted(members))
    return sorted(found)


def self_test():
    tree = {
        # a -> b -> c -> a: one circle of three, even when only sources close it.
        "room/a.hpp": '#include "room/b.hpp"\n',
        "room/b.cpp": '#include "room/c.hpp"\n',
        "room/c.hpp": "",
        "room/c.cpp": '#include "room/a.hpp"\n',
        # d includes e, e includes nothing of d: no circle.
        "other/d.cpp": '#include "other/e.hpp"\n#include <gtk/gtk.h>\n',
        "other/e.hpp": '#include "generated/version.hpp"\n',
        # A header and its own source are one unit, never a circle.
        "other/f.hpp": "",
        "other/f.cpp": '#include "other/f.hpp"\n',
    }
    with tempfile.TemporaryDirectory() as src:
        for relative, text in tree.items():
            path = os.path.join(src, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        found = circles(dependencies(src))
    expected = [["room/a", "room/b", "room/c"]]
    if found != expected:
        print(f"the circle check found {found}, not {expected}")
        return 1
    print("the circle check finds the one circle of its fixture, and nothing else")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = circles(dependencies(argv[1]))
    for members in found:
        print(f"include circle of {len(members)} units: " + ", ".join(members))
    if not found:
        print("no include circle joins two units of the tree")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
