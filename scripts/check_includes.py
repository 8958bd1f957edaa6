#!/usr/bin/env python3
"""Checks that every in-tree include names a header its target may use, and that the link graph has no cycle.

Usage: check_includes.py BUILD_DIR

Every target gets the repository root as an include path, so the compiler accepts any in-tree include. This
check stands in for the refusal the compiler cannot give: a file of target T may include a header only when
the header belongs to T itself or to a library in T's link closure. Everything comes from CMake, nothing from
folder names:
  - targets, their sources and their include folders from the File API (codemodel-v2) of BUILD_DIR;
  - the link graph from `cmake --graphviz`.
A header belongs to the targets that list it among their sources (the component helper lists a library's
headers); a header nobody lists belongs to the targets that compile its sibling .cpp. A header that belongs
to no target is private to the programs whose sources sit in its folder, and is checked as part of each.
Exits 0 when clean, 1 with one line per finding, 2 when CMake cannot be read.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

COMPILED = {".c", ".cc", ".cpp", ".cxx"}
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
QUERY = Path(".cmake/api/v1/query/client-check_includes/query.json")


def fail_setup(message):
    print(f"check_includes: {message}", file=sys.stderr)
    sys.exit(2)


def refresh(build):
    """Re-runs CMake on the build folder with the File API query in place and returns the graphviz text."""
    query = build / QUERY
    query.parent.mkdir(parents=True, exist_ok=True)
    query.write_text(json.dumps({"requests": [{"kind": "codemodel", "version": 2}]}))
    with tempfile.TemporaryDirectory() as tmp:
        dot = Path(tmp) / "graph.dot"
        run = subprocess.run(["cmake", f"--graphviz={dot}", str(build)], capture_output=True, text=True)
        if run.returncode != 0:
            fail_setup(f"cmake could not re-read {build}; configure it first:\n{run.stdout}{run.stderr}")
        return dot.read_text()


def read_codemodel(build):
    reply = build / ".cmake/api/v1/reply"
    indexes = sorted(reply.glob("index-*.json"))
    if not indexes:
        fail_setup(f"no File API reply in {reply}")
    index = json.loads(indexes[-1].read_text())
    answer = index.get("reply", {}).get("client-check_includes", {}).get("query.json", {}).get("responses", [])
    codemodel = next((r for r in answer if r.get("kind") == "codemodel"), None)
    if codemodel is None:
        fail_setup(f"the File API reply in {reply} has no codemodel")
    model = json.loads((reply / codemodel["jsonFile"]).read_text())
    source_root = Path(model["paths"]["source"]).resolve()
    targets = {}
    for entry in model["configurations"][0]["targets"]:
        data = json.loads((reply / entry["jsonFile"]).read_text())
        files = []
        for source in data.get("sources", []):
            path = Path(source["path"])
            files.append((path if path.is_absolute() else source_root / path).resolve())
        includes = []
        for group in data.get("compileGroups", []):
            for inc in group.get("includes", []):
                folder = Path(inc["path"]).resolve()
                if folder not in includes:
                    includes.append(folder)
        targets[data["name"]] = {"type": data["type"], "files": files, "includes": includes}
    return source_root, targets


def read_graph(dot_text):
    """Returns {name: set of names it links directly}, from the graphviz output."""
    labels = {}
    edges = {}
    for line in dot_text.splitlines():
        node = re.match(r'\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)"', line)
        if node:
            labels[node.group(1)] = node.group(2)
            continue
        edge = re.match(r'\s*"(node\d+)"\s*->\s*"(node\d+)"', line)
        if edge:
            edges.setdefault(edge.group(1), set()).add(edge.group(2))
    graph = {name: set() for name in labels.values()}
    for src, dsts in edges.items():
        graph[labels[src]].update(labels[d] for d in dsts)
    return graph


def find_cycles(graph):
    """Strongly connected components of more than one node, or a node linking itself (Tarjan)."""
    index, low, on_stack, stack, cycles = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1 or v in graph.get(v, ()):
                cycles.append(sorted(component))

    sys.setrecursionlimit(max(1000, 4 * len(graph)))
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return cycles


def closure(graph, name):
    seen, todo = set(), [name]
    while todo:
        for dep in graph.get(todo.pop(), ()):
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    seen.discard(name)
    return seen


def is_inside(path, folder):
    return path == folder or folder in path.parents


def main():
    if len(sys.argv) != 2:
        fail_setup("usage: check_includes.py BUILD_DIR")
    build = Path(sys.argv[1]).resolve()
    if not (build / "CMakeCache.txt").exists():
        fail_setup(f"{build} is not a configured CMake build folder")
    graph = read_graph(refresh(build))
    source_root, targets = read_codemodel(build)
    targets = {n: t for n, t in targets.items() if t["type"] != "UTILITY"}

    def in_tree(path):
        return is_inside(path, source_root) and not is_inside(path, build)

    def rel(path):
        return path.relative_to(source_root).as_posix()

    findings_early = set()
    # Who owns which file: listed headers first, then the sibling of a compiled source.
    listed, compiled_by, library_folders = {}, {}, set()
    for name, target in targets.items():
        target["compiled"] = [f for f in target["files"] if f.suffix in COMPILED and in_tree(f)]
        target["headers"] = [f for f in target["files"] if f.suffix not in COMPILED and in_tree(f)]
        for f in target["headers"]:
            listed.setdefault(f, set()).add(name)
        for f in target["compiled"]:
            compiled_by.setdefault(f.with_suffix(""), set()).add(name)
        target["folders"] = {f.parent for f in target["compiled"]}
        if target["type"] != "EXECUTABLE":
            library_folders.update(target["folders"])
        target["closure"] = closure(graph, name)

    for header, names in listed.items():
        if len(names) > 1:
            findings_early.add(f"{rel(header)}: listed as a header of {' and '.join(sorted(names))}; "
                               f"a header belongs to one library")

    def owners(header):
        return listed.get(header) or compiled_by.get(header.with_suffix(""), set())

    findings = set(findings_early)
    for cycle in find_cycles(graph):
        findings.add(f"link cycle: {' -> '.join(cycle + cycle[:1])}")

    file_lines = {}

    def includes_of(path):
        if path not in file_lines:
            try:
                text = path.read_text(errors="replace").splitlines()
            except OSError:
                text = []
            file_lines[path] = [(n, m.group(1), m.group(2)) for n, line in enumerate(text, 1)
                                if (m := INCLUDE_LINE.match(line))]
        return file_lines[path]

    def resolve(path, quote, name, target):
        folders = ([path.parent] if quote == '"' else []) + target["includes"]
        for folder in folders:
            candidate = (folder / name).resolve()
            if candidate.is_file():
                return candidate
        return None

    for name, target in sorted(targets.items()):
        todo = list(target["compiled"]) + list(target["headers"])
        seen = set(todo)
        while todo:
            path = todo.pop()
            for line, quote, included in includes_of(path):
                header = resolve(path, quote, included, target)
                if header is None or not in_tree(header):
                    continue
                owned_by = owners(header)
                if owned_by:
                    if name in owned_by:
                        walk = True
                    elif owned_by & target["closure"]:
                        walk = False
                    else:
                        findings.add(f"{rel(path)}:{line}: #include \"{included}\" names a header of "
                                     f"{' or '.join(sorted(owned_by))}, which {name} does not link")
                        walk = False
                elif target["type"] == "EXECUTABLE" and (header.parent in target["folders"]
                                                         or header.parent not in library_folders):
                    walk = True  # a program's own header, or a fixture shared by test programs
                else:
                    findings.add(f"{rel(path)}:{line}: #include \"{included}\" names a header of no library "
                                 f"(list it in a library's headers, or an INTERFACE library, that {name} links)")
                    walk = False
                if walk and header not in seen:
                    seen.add(header)
                    todo.append(header)

    for finding in sorted(findings):
        print(finding)
    if findings:
        print(f"check_includes: {len(findings)} finding(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
