#!/usr/bin/env python3
"""The program as a user gets it: installed into a prefix, its files lie where the desktop looks
for them and pass the desktop's own checkers; started offscreen in a fresh session it makes its
data folder under XDG_DATA_HOME and stays up. The .deb made from the same build tree asks for the
libraries the programs link and brings no maintainer scripts (removing it leaves user data)."""
import argparse
import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
WAVES = ["Cuckoo.wav", "Notify.wav", "Del.wav"]


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def project_version():
    with open(os.path.join(ARGS.build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("CMAKE_PROJECT_VERSION:"):
                return line.split("=", 1)[1].strip()
    return None


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="tobrin-install-")
        cls.prefix = os.path.join(cls.tmp.name, "usr")
        r = run([ARGS.cmake, "--install", ARGS.build, "--prefix", cls.prefix])
        if r.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + r.stdout)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def session(self, name):
        """The environment of a user who never ran Tobrin, all in a temporary folder."""
        root = os.path.join(self.tmp.name, name)
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and k != "TOBRIN_HOME"}
        env.update(HOME=os.path.join(root, "home"), XDG_DATA_HOME=os.path.join(root, "data"),
                   XDG_CONFIG_HOME=os.path.join(root, "config"), XDG_RUNTIME_DIR=os.path.join(root, "run"),
                   QT_QPA_PLATFORM="offscreen")
        for d in ("home", "config", "run"):
            os.makedirs(os.path.join(root, d), mode=0o700)
        return env

    def test_files_in_place(self):
        for rel in ["bin/tobrin", "bin/tobrin-initdb"]:
            self.assertTrue(os.access(self.path(rel), os.X_OK), rel)
        for rel in ["share/tobrin/readme.txt"] + ["share/tobrin/wave/" + w for w in WAVES]:
            self.assertGreater(os.path.getsize(self.path(rel)), 0, rel)
        svg = self.path("share/icons/hicolor/scalable/apps/tobrin.svg")
        with open(svg, encoding="utf-8") as f:
            self.assertIn("<svg", f.read())
        for size in ICON_SIZES:
            png = self.path("share/icons/hicolor/%dx%d/apps/tobrin.png" % (size, size))
            self.assertEqual(png_size(png), (size, size), png)

    def test_desktop_entry(self):
        entry = self.path("share/applications/tobrin.desktop")
        if shutil.which("desktop-file-validate"):
            r = run(["desktop-file-validate", entry])
            self.assertEqual((r.returncode, r.stdout), (0, ""))
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(entry, encoding="utf-8")
        e = parser["Desktop Entry"]
        self.assertEqual(e["Name[zh_CN]"], "Orvane商务名片管理系统")
        self.assertEqual(e["Categories"], "Office;ContactManagement;")
        for key in ["Name", "Comment", "Keywords", "Keywords[zh_CN]"]:
            self.assertTrue(e.get(key), key)
        # What the menu runs and shows is what was installed.
        self.assertTrue(os.access(self.path("bin", e["Exec"].split()[0]), os.X_OK), e["Exec"])
        self.assertTrue(os.path.isfile(self.path("share/icons/hicolor/256x256/apps", e["Icon"] + ".png")))

    def test_metainfo(self):
        folder = self.path("share/metainfo")
        files = os.listdir(folder)
        self.assertEqual(len(files), 1, files)
        meta = os.path.join(folder, files[0])
        if shutil.which("appstreamcli"):
            r = run(["appstreamcli", "validate", "--no-net", meta])
            self.assertEqual(r.returncode, 0, r.stdout)
        with open(meta, encoding="utf-8") as f:
            text = f.read()
        self.assertIn('<release version="%s"' % project_version(), text)
        self.assertIn("<launchable type=\"desktop-id\">tobrin.desktop</launchable>", text)
        self.assertIn("<content_rating", text)
        self.assertIn("<screenshots>", text)

    def test_first_start_makes_the_data_folder(self):
        env = self.session("first-start")
        data = os.path.join(env["XDG_DATA_HOME"], "tobrin")
        db = os.path.join(data, "Tobrin.dat")
        with open(os.path.join(self.tmp.name, "first-start.log"), "w+") as log:
            program = subprocess.Popen([self.path("bin/tobrin")], env=env, cwd=env["HOME"], stdout=log,
                                       stderr=subprocess.STDOUT)
            try:
                deadline = time.monotonic() + 60
                while not os.path.isfile(db) and program.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.2)
                self.assertTrue(os.path.isfile(db), "no " + db)
                # Up a few seconds more: past the splash's wait, the first message on screen.
                time.sleep(4)
                log.seek(0)
                self.assertIsNone(program.poll(), "the program ended:\n" + log.read())
            finally:
                program.terminate()
                program.wait(30)
        for w in WAVES:
            with open(os.path.join(data, "wave", w), "rb") as got, open(self.path("share/tobrin/wave", w), "rb") as want:
                self.assertEqual(got.read(), want.read(), w)
        self.assertFalse(os.path.exists(self.path("bin/Tobrin.dat")))
        # The file is a working database in the same folder the command line finds.
        out = os.path.join(self.tmp.name, "first.ics")
        r = run([self.path("bin/tobrin"), "export", "--ical", out], env=env)
        self.assertEqual(r.returncode, 0, r.stdout)
        with open(out, encoding="utf-8") as f:
            self.assertIn("BEGIN:VCALENDAR", f.read())

    def test_portable_copy_beside_the_program(self):
        # A copy of the program with its own Tobrin.dat keeps using it and leaves XDG_DATA_HOME alone.
        env = self.session("portable")
        folder = os.path.join(self.tmp.name, "portable-copy")
        os.makedirs(folder)
        shutil.copy2(self.path("bin/tobrin"), folder)
        r = run([self.path("bin/tobrin-initdb"), "--demo", folder])
        self.assertEqual(r.returncode, 0, r.stdout)
        out = os.path.join(self.tmp.name, "portable.vcf")
        r = run([os.path.join(folder, "tobrin"), "export", "--vcard", out], env=env)
        self.assertEqual(r.returncode, 0, r.stdout)
        with open(out, encoding="utf-8") as f:
            self.assertIn("BEGIN:VCARD", f.read())
        self.assertFalse(os.path.exists(os.path.join(env["XDG_DATA_HOME"], "tobrin")))


@unittest.skipUnless(shutil.which("dpkg-shlibdeps") and shutil.which("dpkg-deb"), "dpkg-dev is not installed")
class DebPackage(unittest.TestCase):
    def test_control_and_contents(self):
        with tempfile.TemporaryDirectory(prefix="tobrin-deb-") as out:
            r = run([ARGS.cpack, "-G", "DEB", "-B", out], cwd=ARGS.build)
            self.assertEqual(r.returncode, 0, r.stdout)
            debs = [f for f in os.listdir(out) if f.startswith("tobrin_") and f.endswith(".deb")]
            self.assertEqual(len(debs), 1, os.listdir(out))
            deb = os.path.join(out, debs[0])
            depends = run(["dpkg-deb", "--field", deb, "Depends"]).stdout
            for lib in ["libsqlcipher0", "libqt6core6", "libqt6widgets6", "libqt6multimedia6", "libicu"]:
                self.assertIn(lib, depends)
            control = run(["dpkg-deb", "--info", deb]).stdout
            for script in ["preinst", "postinst", "prerm", "postrm"]:
                self.assertNotIn(" %s " % script, control)
            files = run(["dpkg-deb", "--contents", deb]).stdout
            for rel in ["./usr/bin/tobrin", "./usr/share/applications/tobrin.desktop",
                        "./usr/share/tobrin/wave/Notify.wav", "./usr/share/icons/hicolor/48x48/apps/tobrin.png"]:
                self.assertIn(rel + "\n", files)


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--cmake", default="cmake")
    p.add_argument("--cpack", default="cpack")
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
