#!/usr/bin/env python3
"""The settings folder or file becomes read-only, or its disk fills up, while
Vantroo runs. Exit must show the error report and keep Vantroo running with its
keys; the settings file keeps its content; once the fault is gone, Exit
saves and ends.

As root the faults are real: a read-only bind mount of the settings folder
and a small tmpfs filled to the last byte, in a mount namespace of the
test's own. Otherwise the folder is made read-only by its mode, and the
full disk is skipped. The read-only file is tried as a plain user (nobody,
when the test runs as root), since root may write to any file.
"""

import os
import subprocess
import unittest

import faultlib
from faultlib import harness

MOUNTS = faultlib.in_private_mounts()
EXIT_BUTTON = faultlib.button_centre("MainWindow.ui", "ExitButton")
ROUNDS = faultlib.scale(5, 1)


def run(*argv):
    subprocess.run(argv, check=True, capture_output=True)


class UnwritableSettingsTest(unittest.TestCase):
    def setUp(self):
        self.s = harness.Session()
        self.addCleanup(self.s.close)
        self.folder = os.path.join(self.s.root, "folder")
        os.makedirs(self.folder)
        self.settings_dir = os.path.dirname(self.s.settings_path())

    def start(self):
        self.s.write_settings(harness.shortcuts_ini([(self.folder, harness.ctrl_alt("d"))],
                                                    {"ConfirmExit": 0}))
        proc = self.s.vantroo()
        self.window = self.s.wait_window("Orbelle Vantroo", proc.pid)
        # The error report is the only window titled "Vantroo".
        self.assertEqual(self.s.windows("Vantroo", proc.pid), [])
        return proc

    def click_exit(self):
        self.s.xdotool("windowactivate", "--sync", self.window)
        self.s.xdotool("mousemove", "--window", self.window, *map(str, EXIT_BUTTON), "click", "1")

    def key_opens_folder(self):
        self.s.clear_opened()
        self.s.key("ctrl+alt+d")
        return self.s.wait_opened(1) == [self.folder]

    def exit_fails_then_succeeds(self, proc, make_fault, clear_fault, what, listing=("vantroo.ini",)):
        before = self.s.read_settings()
        for round in range(ROUNDS):
            make_fault()
            self.click_exit()
            box = self.s.wait_window("Vantroo", proc.pid)
            self.assertIsNone(proc.poll(), what + ": Vantroo ended")
            self.assertTrue(self.key_opens_folder(), what + ": key dead while the error shows")
            self.s.press_in_window(box, "Return")
            harness.wait_for(lambda: not self.s.windows("Vantroo", proc.pid), what="error box closed")
            self.assertTrue(self.key_opens_folder(), what + ": key dead after the error")
            self.assertEqual(self.s.read_settings(), before, what + ": settings file changed")
            self.assertEqual(sorted(os.listdir(self.settings_dir)), sorted(listing),
                             what + ": debris left in the settings folder")
            clear_fault()
        self.click_exit()
        self.assertEqual(proc.wait(timeout=harness.TIMEOUT), 0)
        self.assertIn("RunOnStarup=1", self.s.read_settings())
        faultlib.figure("unwritable_" + what.replace(" ", "_"),
                        "{} failed Exits: error box shown, Vantroo kept running, key worked during "
                        "and after the box, file unchanged, no debris; Exit saved once the fault "
                        "was gone".format(ROUNDS))

    def test_read_only_folder(self):
        proc = self.start()
        if MOUNTS:
            run("mount", "--bind", self.settings_dir, self.settings_dir)
            self.addCleanup(subprocess.run, ["umount", "-l", self.settings_dir])
            make = lambda: run("mount", "-o", "remount,ro,bind", self.settings_dir)
            clear = lambda: run("mount", "-o", "remount,rw,bind", self.settings_dir)
        else:
            make = lambda: os.chmod(self.settings_dir, 0o500)
            clear = lambda: os.chmod(self.settings_dir, 0o700)
        self.exit_fails_then_succeeds(proc, make, clear, "read-only folder")

    def test_read_only_file_in_a_writable_folder(self):
        # The owner's "leave my settings alone": a new file renamed over it
        # would need only the folder's permission, and must not be made.
        self.s.run_as_plain_user()
        proc = self.start()
        path = self.s.settings_path()
        self.exit_fails_then_succeeds(proc, lambda: os.chmod(path, 0o444), lambda: os.chmod(path, 0o644),
                                      "read-only file")

    @unittest.skipUnless(MOUNTS, "needs root for a small tmpfs")
    def test_full_disk(self):
        # The settings folder on a 64 KiB tmpfs, every free byte of which a
        # filler file takes before each Exit.
        os.makedirs(self.settings_dir, exist_ok=True)
        run("mount", "-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", self.settings_dir)
        self.addCleanup(subprocess.run, ["umount", "-l", self.settings_dir])
        proc = self.start()
        filler = os.path.join(self.settings_dir, "filler")

        def fill():
            with open(filler, "wb", buffering=0) as f:
                try:
                    while True:
                        f.write(b"\0" * 4096)
                except OSError:
                    pass
                try:
                    while True:
                        f.write(b"\0")
                except OSError:
                    pass

        self.exit_fails_then_succeeds(proc, fill, lambda: os.unlink(filler), "full disk",
                                      listing=("filler", "vantroo.ini"))


if __name__ == "__main__":
    unittest.main()
