#!/usr/bin/python3
"""Checks the library graph of a build tree: no two project libraries depend on each other in a
circle, and no logic library reaches Qt Widgets, directly or through another library.

    check-layers.py --build BUILD_DIR [--cmake CMAKE]   runs cmake --graphviz on the tree first
    check-layers.py DOT_FILE                            reads a graph cmake --graphviz wrote

Exit status 0 when the graph holds, 1 with one line per problem when it does not, 2 on bad use.
"""
import argparse
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# Libraries without windows: they and everything they link must stay free of Qt Widgets.
LOGIC_LIBRARIES = [
    "tobrin_core",
    "tobrin_calendar",
    "tobrin_security",
    "tobrin_tray",
    "tobrin_export",
    "tobrin_records",
    "tobrin_interop",
    "tobrin_app_export",
    "tobrin_scan",
    "tobrin_sync",
]
WIDGETS = re.compile(r"^(Qt[56]?::Widgets|.*/libQt[56]?Widgets\.so.*)$")

NODE = re.compile(r'^\s*"([^"]+)"\s*\[\s*label\s*=\s*"([^"]*)"\s*,\s*shape\s*=\s*(\w+)')
EDGE = re.compile(r'^\s*"([^"]+)"\s*->\s*"([^"]+)"')


def read_graph(text):
    """Labels by node id, shapes by label, and the edges as label -> set of labels."""
    labels, shapes, edges = {}, {}, {}
    # Targets have quoted ids ("node3"); the legend's nodes (legendNode0) have not and are skipped.
    for line in text.splitlines():
        m = NODE.match(line)
        if m:
            labels[m.group(1)] = m.group(2)
            shapes[m.group(2)] = m.group(3)
            edges.setdefault(m.group(2), set())
            continue
        m = EDGE.match(line)
        if m and m.group(1) in labels and m.group(2) in labels:
            edges[labels[m.group(1)]].add(labels[m.group(2)])
    return shapes, edges


def is_project_target(label, shape):
    # Imported targets carry a namespace, plain files and flags are "unknown libraries".
    return "::" not in label and shape != "septagon" and not label.startswith(("/", "-"))


def cycles(shapes, edges):
    """Each group of project targets that depend on each other in a circle, once: one circle
    through it in link order, and all its members."""
    project = {n for n, s in shapes.items() if is_project_target(n, s)}
    graph = {n: sorted(m for m in edges.get(n, ()) if m in project) for n in project}
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def strongconnect(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in graph[v]:
            if w not in index:
                strongconnect(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = set()
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.add(w)
                if w == v:
                    break
            if len(component) > 1 or v in graph[v]:
                found.append((circle_through(min(component), component, graph), sorted(component)))

    for v in sorted(project):
        if v not in index:
            strongconnect(v)
    return sorted(found)


def circle_through(start, component, graph):
    """A path start -> ... -> start inside one strongly connected component."""
    previous = {start: None}
    queue = [start]
    for v in queue:
        for w in graph[v]:
            if w == start:
                path = [v]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if w in component and w not in previous:
                previous[w] = v
                queue.append(w)
    return [start, start]


def path_to_widgets(start, edges):
    """The shortest link path from start to Qt Widgets, or None."""
    previous = {start: None}
    queue = [start]
    for v in queue:
        if WIDGETS.match(v):
            path = [v]
            while previous[path[-1]] is not None:
                path.append(previous[path[-1]])
            return list(reversed(path))
        for w in sorted(edges.get(v, ())):
            if w not in previous:
                previous[w] = v
                queue.append(w)
    return None


def problems(text):
    shapes, edges = read_graph(text)
    out = []
    for circle, members in cycles(shapes, edges):
        line = "cycle: " + " -> ".join(circle)
        if len(members) + 1 > len(circle):
            line += " (all in one circle: " + ", ".join(members) + ")"
        out.append(line)
    for lib in LOGIC_LIBRARIES:
        if lib not in shapes:
            out.append(f"missing: {lib} is not in the graph (renamed? update LOGIC_LIBRARIES)")
            continue
        path = path_to_widgets(lib, edges)
        if path:
            out.append(f"widgets: {lib} links Qt Widgets: " + " -> ".join(path))
    return out


def graph_of_build_tree(build, cmake, folder):
    dot = Path(folder) / "deps.dot"
    run = subprocess.run([cmake, f"--graphviz={dot}", str(build)], capture_output=True, text=True)
    if run.returncode != 0 or not dot.is_file():
        sys.stderr.write(run.stdout + run.stderr)
        raise SystemExit(f"check-layers: cmake --graphviz failed on {build}")
    return dot.read_text(encoding="utf-8")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dot", nargs="?", help="graph written by cmake --graphviz")
    parser.add_argument("--build", help="build tree to run cmake --graphviz on")
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args(argv)
    if bool(args.dot) == bool(args.build):
        parser.print_usage(sys.stderr)
        return 2
    if args.build:
        with tempfile.TemporaryDirectory(prefix="tobrin-layers-") as folder:
            text = graph_of_build_tree(args.build, args.cmake, folder)
    else:
        text = Path(args.dot).read_text(encoding="utf-8")
    found = problems(text)
    for line in found:
        print(line)
    if found:
        return 1
    print("layers: no cycle between libraries; no logic library links Qt Widgets")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
