#!/usr/bin/python3
"""Checks that the test programs without windows (the build tree's logic-tests.txt) and the test
support they link stay free of Qt Widgets, as the logic libraries do: a test that needs a widget is
a window test, and what drives windows belongs in tobrin_test_gui.

    tst_LogicTests.py --build BUILD_DIR [--cmake CMAKE] [--check-layers SCRIPT]

Exit status 0 when none reaches Qt Widgets, 1 with one line per program that does or that the
graph does not hold.
"""
import argparse
import runpy
import sys
import tempfile
from pathlib import Path
from types import SimpleNamespace

SUPPORT = "tobrin_test_support"


def load(script):
    """scripts/check-layers.py as a module: the graph is read and searched the same way."""
    return SimpleNamespace(**runpy.run_path(script, run_name="check_layers"))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--check-layers", default=str(Path(__file__).resolve().parents[2] / "scripts/check-layers.py"))
    args = parser.parse_args(argv)
    layers = load(args.check_layers)
    listed = Path(args.build) / "logic-tests.txt"
    programs = [line.strip() for line in listed.read_text(encoding="utf-8").splitlines() if line.strip()]
    with tempfile.TemporaryDirectory(prefix="tobrin-logic-tests-") as folder:
        shapes, edges = layers.read_graph(layers.graph_of_build_tree(args.build, args.cmake, folder))
    found = []
    for name in [SUPPORT] + programs:
        if name not in shapes:
            found.append(f"missing: {name} is not in the graph")
            continue
        path = layers.path_to_widgets(name, edges)
        if path:
            found.append(f"widgets: {name} links Qt Widgets: " + " -> ".join(path))
    for line in found:
        print(line)
    if found:
        return 1
    print(f"logic tests: {len(programs)} programs and {SUPPORT} without Qt Widgets")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
