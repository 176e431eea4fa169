#!/usr/bin/env python3
"""Finds include loops among the project's own files.

A file X (X.h with its unit X.cpp, or either alone) depends on a file Y when X.h or X.cpp
includes Y.h. A loop is a chain of such dependencies that comes back to where it began: a
header that includes itself through others, and also a unit X.cpp that includes Y.h while
Y.cpp includes X.h (each half of the pair then needs the other). Exits 1 and names every loop
when there is one, 0 when there is none.

Usage: check-include-loops.py [source root]   (default: the folder above this script)
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SKIPPED_FOLDERS = {".git", "build"}


def project_files(root):
    """Every .h and .cpp under root outside build folders, by path relative to root."""
    found = []
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = sorted(
            s for s in subfolders if s not in SKIPPED_FOLDERS and not s.startswith("build")
        )
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                found.append(os.path.relpath(os.path.join(folder, name), root))
    return found


def module_of(path):
    """X.h and X.cpp of one folder are one module."""
    return os.path.splitext(path)[0]


def dependencies(root, files):
    """module -> {module it includes a header of: the including file, the included name}."""
    headers = {}
    for path in files:
        if path.endswith(".h"):
            headers.setdefault(os.path.basename(path), []).append(path)
    graph = {module_of(path): {} for path in files}
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            text = source.read()
        for name in INCLUDE.findall(text):
            same_folder = os.path.normpath(os.path.join(os.path.dirname(path), name))
            if same_folder in headers.get(os.path.basename(name), []):
                target = same_folder
            else:
                candidates = [h for h in headers.get(os.path.basename(name), []) if h.endswith(name)]
                if len(candidates) != 1:
                    continue  # not a project header (or a name several folders share)
                target = candidates[0]
            here, there = module_of(path), module_of(target)
            if here != there:
                graph[here].setdefault(there, (path, name))
    return graph


def loops(graph):
    """The strongly connected parts of more than one module (Tarjan's algorithm, iterative)."""
    index, low, on_stack, stack, parts = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    part.append(member)
                    if member == node:
                        break
                if len(part) > 1:
                    parts.append(sorted(part))
    return parts


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    files = project_files(root)
    graph = dependencies(root, files)
    found = loops(graph)
    for part in found:
        print("Include loop among: " + ", ".join(part))
        members = set(part)
        for module in part:
            for other, (path, name) in sorted(graph[module].items()):
                if other in members:
                    print(f'  {path} includes "{name}"')
    if found:
        return 1
    print(f"No include loops among the {len(files)} headers and units of the project.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
