#!/usr/bin/env python3
"""Checks the include graph of src/ against the layer table of the README: a folder may
include only itself and the folders above it in the table, and no two units (a .h/.cpp
pair) may include each other, directly or around a longer loop. Prints each fault and
exits 1 when there is one."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")


def layer_order():
    """The folders of the README's layer table, lowest first."""
    order, inside = [], False
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        for line in readme:
            if line.startswith("### Layers"):
                inside = True
            elif inside and line.startswith("#"):
                break
            elif inside:
                match = re.match(r"\|\s*`([a-z0-9_]+)/?`\s*\|", line)
                if match:
                    order.append(match.group(1))
    return order


def includes():
    """(file, included file) pairs of our own headers, as paths relative to src/."""
    for folder, _, names in os.walk(SRC):
        for name in names:
            if not name.endswith((".h", ".cpp", ".c")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as source:
                for line in source:
                    match = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if not match:
                        continue
                    for base in (folder, SRC):
                        target = os.path.normpath(os.path.join(base, match.group(1)))
                        if os.path.isfile(target):
                            yield os.path.relpath(path, SRC), os.path.relpath(target, SRC)
                            break


def unit_loops(edges):
    """Groups of units that reach each other through includes (Tarjan's algorithm)."""
    index, low, stack, on_stack, loops = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in sorted(edges.get(unit, ())):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == unit:
                    break
            if len(group) > 1:
                loops.append(sorted(group))

    for unit in sorted(edges):
        if unit not in index:
            visit(unit)
    return loops


def main():
    order = layer_order()
    if not order:
        print("README.md has no layer table under '### Layers'")
        return 1
    rank = {folder: i for i, folder in enumerate(order)}
    faults, edges = [], {}
    for source, target in includes():
        upper, lower = source.split(os.sep)[0], target.split(os.sep)[0]
        for folder in (upper, lower):
            if folder not in rank:
                faults.append(f"src/{folder}/ is not in the README's layer table")
                rank[folder] = -1
        if upper != lower and rank[lower] > rank[upper]:
            faults.append(f"src/{source} includes src/{target}: {lower}/ is above {upper}/")
        unit, other = os.path.splitext(source)[0], os.path.splitext(target)[0]
        if unit != other:
            edges.setdefault(unit, set()).add(other)
    for loop in unit_loops(edges):
        faults.append("units include each other: " + ", ".join(loop))
    for fault in sorted(set(faults)):
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
