#!/usr/bin/env python3
"""Checks the include graph of src/ against the layer table of the README: a folder may
include only itself and the folders its row's "may include" column names ("the above": every
folder above it; "nothing of ours": none), which all stand above it, and no two units (a
.h/.cpp pair) may include each other, directly or around a longer loop. Includes are found
as the compiler finds them: beside the including file, then in the include folders that
src/CMakeLists.txt gives. Prints each fault and exits 1 when there is one.
    check_layers.py [REPOSITORY]   (this repository by default)"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")


def layer_table():
    """The folders of the README's layer table, lowest first, each with the set of folders
    it may include, and the faults of the table itself."""
    rows, faults, inside = [], [], False
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        for line in readme:
            if line.startswith("### Layers"):
                inside = True
            elif inside and line.startswith("#"):
                break
            elif inside:
                match = re.match(r"\|\s*`([a-z0-9_]+)/?`\s*\|.*\|\s*([^|]*?)\s*\|\s*$", line)
                if match:
                    rows.append((match.group(1), match.group(2)))
    order = [folder for folder, _ in rows]
    allowed = {}
    for position, (folder, column) in enumerate(rows):
        above = order[:position]
        if column == "the above":
            allowed[folder] = set(above)
        elif column == "nothing of ours":
            allowed[folder] = set()
        else:
            allowed[folder] = {name.strip().rstrip("/") for name in column.split(",")}
            for name in sorted(allowed[folder] - set(above)):
                faults.append(f"README's layer table: {folder}/ may include {name}/, "
                              "which is not above it")
    return order, allowed, faults


def include_folders():
    """src/ and the folders of src/ that src/CMakeLists.txt adds to the include path."""
    with open(os.path.join(SRC, "CMakeLists.txt"), encoding="utf-8") as cmake:
        text = cmake.read()
    folders = [SRC]
    for call in re.findall(r"target_include_directories\(([^)]*)\)", text):
        for sub in re.findall(r"\$\{CMAKE_CURRENT_SOURCE_DIR\}([/\w]*)", call):
            folder = os.path.normpath(SRC + sub)
            if folder not in folders:
                folders.append(folder)
    return folders


def includes():
    """(file, included file) pairs of our own headers, as paths relative to src/."""
    folders = include_folders()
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
                    for base in [folder] + folders:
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
    global ROOT, SRC
    if len(sys.argv) > 1:
        ROOT = os.path.abspath(sys.argv[1])
        SRC = os.path.join(ROOT, "src")
    order, allowed, faults = layer_table()
    if not order:
        print("README.md has no layer table under '### Layers'")
        return 1
    edges = {}
    for source, target in includes():
        upper, lower = source.split(os.sep)[0], target.split(os.sep)[0]
        for folder in (upper, lower):
            if folder not in allowed:
                faults.append(f"src/{folder}/ is not in the README's layer table")
                allowed[folder] = set()
        if upper != lower and lower not in allowed[upper]:
            faults.append(f"src/{source} includes src/{target}: {upper}/ may not include "
                          f"{lower}/")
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
