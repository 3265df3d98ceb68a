#!/usr/bin/env python3
"""Builds Vantroo's Debian package from a build folder and checks what it holds.

    python3 tests/package/test_package.py [BUILD_DIR]     (default: build)

The build folder must be configured with -DCMAKE_INSTALL_PREFIX=/usr and built.
The package is written to a temporary folder and unpacked there with dpkg -x;
nothing is installed on the machine.
"""

import configparser
import gzip
import os
import re
import select
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
import harness  # noqa: E402  (the path above first)

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "support"))
import xdisplay  # noqa: E402  (the path above first)
BUILD_DIR = os.path.abspath(os.environ.get("VANTROO_BUILD_DIR", os.path.join(SOURCE_DIR, "build")))

NAUTILUS_SCRIPT = "usr/share/vantroo/filemanager/nautilus/Add Folder Shortcut…"
DOLPHIN_MENU = "usr/share/kio/servicemenus/vantroo-add-folder-shortcut.desktop"
NEMO_ACTION = "usr/share/nemo/actions/vantroo-add-folder-shortcut.nemo_action"
THUNAR_ACTION = "usr/share/vantroo/filemanager/thunar/uca-vantroo.xml"
MENU_ENTRY = "usr/share/applications/com.example.vantroo.desktop"
MAN_PAGE = "usr/share/man/man1/vantroo.1.gz"
METAINFO = "usr/share/metainfo/com.example.vantroo.metainfo.xml"
HELP_PAGE = "usr/share/vantroo/help/help_index.html"

# Path in the package -> must it be executable?
EXPECTED_FILES = {
    "usr/bin/vantroo": True,
    "usr/libexec/vantroo/vantroo-hotkey": True,
    MENU_ENTRY: False,
    "usr/share/icons/hicolor/scalable/apps/vantroo.svg": False,
    "usr/share/icons/hicolor/16x16/apps/vantroo.png": False,
    "usr/share/icons/hicolor/32x32/apps/vantroo.png": False,
    "usr/share/icons/hicolor/48x48/apps/vantroo.png": False,
    HELP_PAGE: False,
    MAN_PAGE: False,
    METAINFO: False,
    NEMO_ACTION: False,
    # KIO wants the run bit only for service menus in the user's own folder.
    DOLPHIN_MENU: False,
    NAUTILUS_SCRIPT: True,
    THUNAR_ACTION: False,
    "usr/share/doc/vantroo/README.md": False,
    "usr/share/doc/vantroo/docs/desktops.md": False,
    "usr/share/doc/vantroo/docs/install.md": False,
    "usr/share/doc/vantroo/changelog.gz": False,
    "usr/share/doc/vantroo/copyright": False,
}


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


def read_key_file(path):
    """A Desktop Entry-style key file: {group: {key: value}}, keys case-sensitive."""
    parser = configparser.ConfigParser(interpolation=None, strict=True, delimiters=("=",),
                                       comment_prefixes=("#",))
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return {group: dict(parser[group]) for group in parser.sections()}


def first_group(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("["):
                return line.strip()
    return None


def cache_value(name):
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return None


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(os.path.join(BUILD_DIR, "CPackConfig.cmake")):
            raise RuntimeError(f"{BUILD_DIR} is not a configured build folder")
        cls.work = tempfile.mkdtemp(prefix="vantroo-package-")
        out = os.path.join(cls.work, "out")
        built = run(["cpack", "-G", "DEB", "-B", out], cwd=BUILD_DIR)
        if built.returncode != 0:
            raise RuntimeError("cpack failed:\n" + built.stdout + built.stderr)
        cls.version = cache_value("CMAKE_PROJECT_VERSION")
        cls.arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        cls.debs = sorted(n for n in os.listdir(out) if n.endswith(".deb"))
        if len(cls.debs) != 1:
            raise RuntimeError(f"expected one package, cpack made {cls.debs}")
        cls.deb = os.path.join(out, cls.debs[0])
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True)

        listing = run(["dpkg-deb", "-c", cls.deb]).stdout
        # "-rwxr-xr-x root/root 123 2024-01-01 00:00 ./usr/bin/vantroo"
        cls.modes = {}
        for line in listing.splitlines():
            fields = line.split(None, 5)
            name = fields[5].split(" -> ")[0]
            cls.modes[name[2:] if name.startswith("./") else name] = fields[0]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()

    def path(self, relative):
        return os.path.join(self.root, relative)

    # ---- the package itself ------------------------------------------------

    def test_file_name_and_control_fields(self):
        self.assertEqual(self.version, "1.3.1.2")
        self.assertEqual(self.debs, [f"vantroo_{self.version}_{self.arch}.deb"])
        expected = {
            "Package": "vantroo",
            "Version": self.version,
            "Architecture": self.arch,
            "Maintainer": "Orbelle Software <vantroo@example.com>",
            "Section": "utils",
            "Recommends": "xdg-utils",
        }
        for name, value in expected.items():
            with self.subTest(field=name):
                self.assertEqual(self.field(name), value)
        description = [line.strip() for line in self.field("Description").splitlines()]
        self.assertEqual(description[0], "hot keys for your folders, from the tray")
        self.assertTrue(description[1].startswith("Vantroo binds system-wide hot keys"), description)

    def test_files_are_where_the_desktop_looks_for_them(self):
        for relative, executable in EXPECTED_FILES.items():
            with self.subTest(path=relative):
                self.assertIn(relative, self.modes)
                self.assertTrue(self.modes[relative].startswith("-"), "a regular file")
                self.assertEqual(self.modes[relative][3] == "x", executable, self.modes[relative])
        # A Debian package keeps out of /usr/local and owns files as root.
        for relative in self.modes:
            self.assertTrue(relative == "" or relative.startswith("usr"), relative)
        listing = run(["dpkg-deb", "-c", self.deb]).stdout
        self.assertNotIn("/usr/local", listing)
        self.assertEqual({line.split()[1] for line in listing.splitlines()}, {"root/root"})

    def test_depends_are_computed_from_the_linked_libraries(self):
        depends = {re.split(r"[ (]", alternative.strip())[0]
                   for item in self.field("Depends").split(",")
                   for alternative in item.split("|")}
        # qt6-qpa-plugins is loaded at run time, so only named by hand. Debian
        # renames libraries on an ABI change: ICU by its version, and those
        # with a 64-bit time_t gain "t64" (Debian 13).
        for package in ["libqt6widgets6", "libqt6gui6", "libqt6core6", "libqt6dbus6", "libxcb1",
                        "libxcb-keysyms1", "libxcb-xkb1", r"libicu\d+", r"libglib2\.0-0", "libc6",
                        "qt6-qpa-plugins"]:
            with self.subTest(package=package):
                self.assertTrue(any(re.fullmatch(package + "(t64)?", d) for d in depends), depends)
        # And every library the executable names is provided by a dependency.
        dynamic = run(["readelf", "-d", self.path("usr/bin/vantroo")]).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic)
        self.assertIn("libQt6Widgets.so.6", needed)
        known = run(["ldconfig", "-p"]).stdout
        for soname in needed:
            with self.subTest(library=soname):
                found = re.search(r"^\s*" + re.escape(soname) + r" \(.*?\) => (\S+)$", known, re.M)
                self.assertIsNotNone(found, f"{soname} not known to ldconfig")
                self.assertIn(self.owner(found.group(1)), depends)

    def owner(self, library_path):
        real = os.path.realpath(library_path)
        candidates = [library_path, real]
        for p in list(candidates):  # merged /usr: dpkg may know either spelling
            candidates.append(p[4:] if p.startswith("/usr/") else "/usr" + p)
        for candidate in candidates:
            answer = run(["dpkg", "-S", candidate])
            if answer.returncode == 0:
                return answer.stdout.split(":")[0].strip()
        self.fail(f"no package owns {library_path}")

    # ---- the installed program -------------------------------------------------

    def test_installed_executable_runs_from_the_package(self):
        env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "DISPLAY")}
        result = run([self.path("usr/bin/vantroo"), "--version"], env=env, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines()[0], f"Orbelle Vantroo {self.version}")
        self.assertEqual(result.stderr, "")
        # Stripped, and no search path into the build folder.
        dynamic = run(["readelf", "-d", self.path("usr/bin/vantroo")]).stdout
        self.assertNotRegex(dynamic, r"R(UN)?PATH")
        self.assertNotIn(".debug_info", run(["readelf", "-S", self.path("usr/bin/vantroo")]).stdout)

    def test_unpacked_anywhere_the_help_button_opens_the_packaged_help_page(self):
        # The unpacked tree is an installation under a prefix of its own
        # (<work>/root/usr): the executable must find its help page there.
        with open(self.path(HELP_PAGE), encoding="utf-8") as f:
            self.assertIn("<title>Orbelle Vantroo Help</title>", f.read())
        with open(self.path("usr/bin/vantroo"), "rb") as f:
            self.assertNotIn(b"/usr/share/vantroo", f.read(), "a prefix built into the executable")
        s = harness.Session(tray=False)
        self.addCleanup(s.close)
        s.set_folder_handler(s.recorder + " %f", mime_types=("text/html",))
        s.write_settings("[Options]\nConfirmExit=0\nRunOnStarup=0\n")
        proc = s.vantroo(executable=self.path("usr/bin/vantroo"))
        window = s.wait_window("Orbelle Vantroo", proc.pid)
        s.xdotool("windowactivate", "--sync", window)
        s.xdotool("mousemove", "--window", window, str(245 + 32), str(249 + 12), "click", "1")  # Help
        self.assertEqual(s.wait_opened(1), [self.path(HELP_PAGE)])
        self.assertEqual(s.stop(proc), 0)

    # ---- Debian policy and software centres ------------------------------------

    def test_lintian_finds_no_error_and_no_warning(self):
        checked = run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit", self.deb],
                      timeout=600)
        complaints = [line for line in checked.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(complaints, [])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_appstream_metadata_validates_and_names_release_and_screenshot(self):
        for argv in (["validate", "--no-net", "--pedantic", self.path(METAINFO)],
                     ["validate-tree", "--no-net", self.root]):
            with self.subTest(check=argv[0]):
                checked = run(["appstreamcli", *argv])
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        component = ET.parse(self.path(METAINFO)).getroot()
        self.assertEqual(component.findtext("id"), "com.example.vantroo")
        self.assertEqual(component.findtext("launchable"), "com.example.vantroo.desktop")
        self.assertTrue(os.path.isfile(self.path("usr/share/applications/" + component.findtext("launchable"))))
        self.assertEqual([r.get("version") for r in component.iter("release")], ["1.3"])
        images = [i.text for i in component.iter("image")]
        self.assertTrue(images and all(i.startswith("https://") and i.endswith(".png") for i in images), images)

    def test_autostart_entry_starts_the_executable_that_wrote_it(self):
        home = os.path.join(self.work, "home")
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        xvfb, display = xdisplay.start_xvfb("800x600x24")
        try:
            env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "LD_LIBRARY_PATH"))}
            env.update(DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       XDG_RUNTIME_DIR=runtime, DBUS_SESSION_BUS_ADDRESS="disabled:")
            executable = self.path("usr/bin/vantroo")
            log_path = os.path.join(self.work, "vantroo.log")
            with open(log_path, "w") as log:
                vantroo = subprocess.Popen([executable, "tray"], env=env, stdout=log,
                                           stderr=subprocess.STDOUT)
            # Ready once it listens for requests, the last step before the loop.
            socket_path = os.path.join(runtime, "vantroo", "requests.sock")
            deadline = time.monotonic() + 60
            while not os.path.exists(socket_path) and vantroo.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            ready = vantroo.poll() is None and os.path.exists(socket_path)
            # The end of the session saves the options, and with them the entry.
            vantroo.send_signal(signal.SIGTERM)
            vantroo.wait(timeout=30)
            with open(log_path) as log:
                output = log.read()
            self.assertTrue(ready, "Vantroo did not get ready:\n" + output)
            self.assertEqual(vantroo.returncode, 0, output)
        finally:
            xdisplay.stop_xvfb(xvfb)

        self.assertTrue(os.path.isfile(os.path.join(home, ".config", "vantroo", "vantroo.ini")))
        entry = os.path.join(home, ".config", "autostart", "com.example.vantroo.desktop")
        self.assertEqual(read_key_file(entry)["Desktop Entry"]["Exec"], f'"{executable}" tray')
        validation = run(["desktop-file-validate", entry])
        self.assertEqual(validation.returncode, 0, validation.stdout + validation.stderr)

    # ---- desktop integration files -----------------------------------------

    def test_menu_entry_validates_and_starts_vantroo(self):
        validation = run(["desktop-file-validate", self.path(MENU_ENTRY)])
        self.assertEqual((validation.returncode, validation.stdout + validation.stderr), (0, ""))
        entry = read_key_file(self.path(MENU_ENTRY))["Desktop Entry"]
        self.assertEqual(
            {k: entry.get(k) for k in ["Type", "Exec", "Icon", "Categories", "StartupNotify"]},
            {"Type": "Application", "Exec": "vantroo", "Icon": "vantroo", "Categories": "Utility;",
             "StartupNotify": "false"})
        self.assertIn("hotkey;", entry.get("Keywords", ""))

    def test_dolphin_service_menu(self):
        # Dolphin's service menus are Type=Service, which the Desktop Entry
        # rules do not define, so desktop-file-validate says MimeType and
        # Actions belong to applications only. Those two complaints are
        # expected; any other problem fails, and the keys Dolphin reads are
        # checked here instead.
        path = self.path(DOLPHIN_MENU)
        validation = run(["desktop-file-validate", path])
        expected = {
            f'{path}: error: key "{key}" is present in group "Desktop Entry", but the type is '
            f'"Service" while this key is only valid for type "Application"'
            for key in ("MimeType", "Actions")}
        self.assertEqual(set((validation.stdout + validation.stderr).splitlines()), expected)

        groups = read_key_file(path)
        entry = groups["Desktop Entry"]
        self.assertEqual(entry["Type"], "Service")
        self.assertIn("inode/directory", entry["MimeType"].split(";"))
        self.assertEqual(entry.get("X-KDE-ServiceTypes"), "KonqPopupMenu/Plugin")
        actions = [a for a in entry["Actions"].split(";") if a]
        self.assertTrue(actions)
        for action in actions:
            group = groups[f"Desktop Action {action}"]
            self.assertTrue(group.get("Name"))
            self.assertEqual(group.get("Exec"), "vantroo --new-shortcut %f")

    def test_nemo_action(self):
        # A Nemo action is a key file of its own ("[Nemo Action]"), not a
        # Desktop Entry: desktop-file-validate does not apply, so its keys are
        # checked against the ones Nemo knows.
        path = self.path(NEMO_ACTION)
        self.assertEqual(first_group(path), "[Nemo Action]")
        groups = read_key_file(path)
        self.assertEqual(list(groups), ["Nemo Action"])
        action = groups["Nemo Action"]
        known = {"Active", "Name", "Comment", "Exec", "Icon-Name", "Stock-Id", "Selection",
                 "Extensions", "Mimetypes", "Separator", "Quote", "Dependencies", "Conditions",
                 "EscapeSpaces", "Run-in-terminal", "UriScheme"}
        self.assertLessEqual(set(action), known)
        self.assertEqual(action["Exec"], "vantroo --new-shortcut %F")
        self.assertEqual(action["Selection"].lower(), "s")
        self.assertIn("dir", action["Extensions"].split(";"))
        self.assertIn("vantroo", action["Dependencies"].split(";"))

    def test_thunar_action(self):
        root = ET.parse(self.path(THUNAR_ACTION)).getroot()
        self.assertEqual(root.tag, "actions")
        action = root.find("action")
        self.assertEqual(action.findtext("command"), "vantroo --new-shortcut %f")
        self.assertEqual(action.findtext("unique-id"), "vantroo-add-folder-shortcut")
        self.assertIsNotNone(action.find("directories"))

    def test_nautilus_script_is_valid_shell(self):
        checked = run(["sh", "-n", self.path(NAUTILUS_SCRIPT)])
        self.assertEqual(checked.returncode, 0, checked.stderr)
        with open(self.path(NAUTILUS_SCRIPT), encoding="utf-8") as f:
            self.assertEqual(f.readline(), "#!/bin/sh\n")

    def test_icons_have_their_sizes(self):
        for size in (16, 32, 48):
            with self.subTest(size=size):
                with open(self.path(f"usr/share/icons/hicolor/{size}x{size}/apps/vantroo.png"), "rb") as f:
                    header = f.read(24)
                self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", header[16:24]), (size, size))
        svg = ET.parse(self.path("usr/share/icons/hicolor/scalable/apps/vantroo.svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")

    def test_man_page_renders_without_warnings(self):
        with gzip.open(self.path(MAN_PAGE), "rt", encoding="utf-8") as f:
            source = f.read()
        rendered = run(["groff", "-man", "-Tutf8", "-ww"], input=source,
                       env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertEqual(rendered.stderr, "")
        text = re.sub(r".\x08", "", rendered.stdout)  # overstrike bold and underline
        for needle in ["NAME", "SYNOPSIS", "FILES", "EXIT STATUS", "tray", "--new-shortcut",
                       "--version", "vantroo.ini", "help_index.html"]:
            with self.subTest(text=needle):
                self.assertIn(needle, text)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        BUILD_DIR = os.path.abspath(sys.argv.pop(1))
    program = unittest.main(exit=False, verbosity=2)
    result = program.result
    # Subtests fail one by one; count each test once.
    failed = {getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors}
    passed = max(0, result.testsRun - len(failed) - len(result.skipped))
    print(f"package: {passed} passed, {len(failed)} failed")
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)
