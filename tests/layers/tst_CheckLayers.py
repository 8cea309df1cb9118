"""scripts/check-layers.py on small build trees made with the real cmake, and on hand-written graphs
for what a build tree cannot show."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

SCRIPT = Path(os.environ.get("TOBRIN_CHECK_LAYERS", Path(__file__).resolve().parents[2] / "scripts/check-layers.py"))
CMAKE = os.environ.get("TOBRIN_CMAKE", "cmake")

LOGIC = ["tobrin_core", "tobrin_calendar", "tobrin_security", "tobrin_tray", "tobrin_export", "tobrin_records",
         "tobrin_interop", "tobrin_app_export", "tobrin_scan", "tobrin_sync"]
# The shape of the real tree: logic on core, windows on their logic and on Qt Widgets.
GOOD = [
    ("tobrin_calendar", "tobrin_core"),
    ("tobrin_security", "tobrin_core"),
    ("tobrin_tray", "tobrin_calendar"),
    ("tobrin_export", "tobrin_core"),
    ("tobrin_records", "tobrin_core"),
    ("tobrin_interop", "tobrin_records"),
    ("tobrin_interop", "tobrin_calendar"),
    ("tobrin_app_export", "tobrin_interop"),
    ("tobrin_app_export", "tobrin_export"),
    ("tobrin_scan", "tobrin_core"),
    ("tobrin_sync", "tobrin_interop"),
    ("tobrin_core_ui", "tobrin_core"),
    ("tobrin_core_ui", "Qt6::Widgets"),
    ("tobrin_ui_main", "tobrin_core_ui"),
    ("tobrin_ui_lists", "tobrin_ui_main"),
    ("tobrin_ui_company", "tobrin_ui_lists"),
    ("tobrin_ui_contact", "tobrin_ui_company"),
    ("tobrin_ui_queries", "tobrin_ui_contact"),
]


def run_check(*args):
    run = subprocess.run([sys.executable, str(SCRIPT), *args], capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def build_tree(folder, links):
    """Configures a project of empty static libraries linked as `links`; Qt6::Widgets is an
    imported stand-in. Returns the build folder."""
    src, build = Path(folder) / "src", Path(folder) / "build"
    src.mkdir()
    (src / "empty.cpp").write_text("")
    names = sorted({n for link in links for n in link if "::" not in n} | set(LOGIC))
    lines = ["cmake_minimum_required(VERSION 3.25)", "project(Layers LANGUAGES CXX)",
             "add_library(Qt6::Widgets INTERFACE IMPORTED)"]
    lines += [f"add_library({n} STATIC empty.cpp)" for n in names]
    lines += [f"target_link_libraries({a} PUBLIC {b})" for a, b in links]
    (src / "CMakeLists.txt").write_text("\n".join(lines) + "\n")
    made = subprocess.run([CMAKE, "-S", str(src), "-B", str(build)], capture_output=True, text=True)
    if made.returncode != 0:
        raise AssertionError(made.stdout + made.stderr)
    return build


class BuildTrees(unittest.TestCase):
    """The check as CI runs it: cmake --graphviz on a configured build tree."""

    CASES = [
        # name, extra links, expected lines (empty: the check passes)
        ("layered as intended", [], []),
        ("two window libraries in a circle", [("tobrin_ui_lists", "tobrin_ui_company")],
         ["cycle: tobrin_ui_company -> tobrin_ui_lists -> tobrin_ui_company"]),
        ("circle through three libraries", [("tobrin_ui_lists", "tobrin_ui_contact")],
         ["cycle: tobrin_ui_company -> tobrin_ui_lists -> tobrin_ui_contact -> tobrin_ui_company"]),
        ("logic library in a circle with core", [("tobrin_core", "tobrin_records")],
         ["cycle: tobrin_core -> tobrin_records -> tobrin_core"]),
        ("logic library links Widgets itself", [("tobrin_export", "Qt6::Widgets")],
         ["widgets: tobrin_export links Qt Widgets: tobrin_export -> Qt6::Widgets",
          "widgets: tobrin_app_export links Qt Widgets: tobrin_app_export -> tobrin_export -> Qt6::Widgets"]),
        ("logic library reaches Widgets through window libraries", [("tobrin_tray", "tobrin_ui_main")],
         ["widgets: tobrin_tray links Qt Widgets: tobrin_tray -> tobrin_ui_main -> tobrin_core_ui -> Qt6::Widgets"]),
        ("core reaching Widgets taints every logic library", [("tobrin_core", "tobrin_core_ui")],
         ["cycle: tobrin_core -> tobrin_core_ui -> tobrin_core"]
         + [f"widgets: {lib} links Qt Widgets" for lib in LOGIC]),
    ]

    def test_cases(self):
        for name, extra, expected in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                build = build_tree(folder, GOOD + extra)
                status, output = run_check("--build", str(build), "--cmake", CMAKE)
                lines = output.splitlines()
                if not expected:
                    self.assertEqual(status, 0, output)
                    continue
                self.assertEqual(status, 1, output)
                for want in expected:
                    self.assertTrue(any(line.startswith(want) for line in lines), f"{want!r} not in:\n{output}")
                self.assertEqual(len(lines), len(expected), output)


def dot(nodes, edges):
    """A graph in the form cmake --graphviz writes, legend included."""
    ids = {name: f"node{i}" for i, (name, _) in enumerate(nodes)}
    body = [f'    "{ids[n]}" [ label = "{n}", shape = {shape} ];' for n, shape in nodes]
    body += [f'    "{ids[a]}" -> "{ids[b]}"  // {a} -> {b}' for a, b in edges]
    legend = textwrap.dedent("""\
        subgraph clusterLegend {
          label = "Legend";
          legendNode0 [ label = "Executable", shape = egg ];
          legendNode1 [ label = "Static Library", shape = octagon ];
          legendNode0 -> legendNode1 [ style = solid ];
          legendNode1 -> legendNode0 [ style = solid ];
        }""")
    return 'digraph "Tobrin" {\nnode [\n  fontsize = "12"\n];\n' + legend + "\n" + "\n".join(body) + "\n}\n"


class HandWrittenGraphs(unittest.TestCase):
    def check(self, text):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "deps.dot"
            path.write_text(text)
            return run_check(str(path))

    def test_missing_logic_library_fails(self):
        # A renamed logic library must not make the Widgets check pass unseen.
        nodes = [(n, "octagon") for n in LOGIC if n != "tobrin_tray"]
        status, output = self.check(dot(nodes, []))
        self.assertEqual(status, 1, output)
        self.assertEqual(output.splitlines(), ["missing: tobrin_tray is not in the graph (renamed? update LOGIC_LIBRARIES)"])

    def test_legend_imported_and_file_nodes_are_ignored(self):
        # Circles outside the project (legend, imported targets, plain files) are not ours to judge.
        nodes = [(n, "octagon") for n in LOGIC] + [("Qt6::Gui", "doubleoctagon"), ("Qt6::Core", "doubleoctagon"),
                                                   ("/usr/lib/libx.so", "septagon"), ("/usr/lib/liby.so", "septagon")]
        edges = [("tobrin_core", "Qt6::Core"), ("Qt6::Core", "Qt6::Gui"), ("Qt6::Gui", "Qt6::Core"),
                 ("/usr/lib/libx.so", "/usr/lib/liby.so"), ("/usr/lib/liby.so", "/usr/lib/libx.so")]
        status, output = self.check(dot(nodes, edges))
        self.assertEqual(status, 0, output)

    def test_widgets_as_a_plain_file_counts(self):
        nodes = [(n, "octagon") for n in LOGIC] + [("/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6", "septagon")]
        status, output = self.check(dot(nodes, [("tobrin_calendar", "/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6")]))
        self.assertEqual(status, 1, output)
        self.assertIn("widgets: tobrin_calendar links Qt Widgets", output)

    def test_bad_use(self):
        self.assertEqual(run_check()[0], 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
