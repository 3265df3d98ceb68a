"""Start-up, the single instance and the end of the running Vantroo."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness
import tray
from harness import SETTLE, Session, SharedSessionTest, TIMEOUT, ctrl_alt, shortcuts_ini, wait_for

# The end of the session must not hold up the log-off.
PROMPT_END = 5.0


def snapshot(path):
    with open(path, "rb") as f:
        return f.read(), os.stat(path).st_mtime_ns


class RunningInstanceTest(SharedSessionTest):
    def setUp(self):
        super().setUp()
        self.remove_saved_files()

    def remove_saved_files(self):
        for path in (self.s.settings_path(), self.s.autostart_path()):
            if os.path.exists(path):
                os.remove(path)

    def start(self, *args, **kwargs):
        proc = self.s.vantroo(*args, **kwargs)
        self.addCleanup(self.s.stop, proc)
        return proc

    def test_second_copy_tells_the_user_and_ends_writing_nothing(self):
        folder = self.folder("first")
        self.s.write_settings(shortcuts_ini([(folder, ctrl_alt("d"))]))
        first = self.start("tray")
        settings = snapshot(self.s.settings_path())

        # A copy of the executable elsewhere, with a settings file of its own
        # beside it: the exclusion is per user, not per path.
        elsewhere = os.path.join(self.s.root, "elsewhere")
        os.makedirs(elsewhere)
        copy = shutil.copy2(harness.VANTROO, os.path.join(elsewhere, "vantroo"))
        with open(os.path.join(elsewhere, "vantroo.INI"), "w") as f:
            f.write(shortcuts_ini([(folder, ctrl_alt("e"))]))
        copy_settings = snapshot(os.path.join(elsewhere, "vantroo.INI"))

        for args, executable in (((), None), (("tray",), None), (("tray",), copy)):
            with self.subTest(args=args, executable=executable):
                second = self.s.vantroo(*args, wait_ready=False, executable=executable)
                box = self.s.wait_message_box(second.pid)
                self.s.press_in_window(box, "Return")
                self.assertEqual(second.wait(timeout=TIMEOUT), 0)

        self.assertEqual(snapshot(self.s.settings_path()), settings)
        self.assertEqual(snapshot(os.path.join(elsewhere, "vantroo.INI")), copy_settings)
        self.assertFalse(os.path.exists(self.s.autostart_path()))
        # The first copy is not brought forward and still has its keys.
        self.assertEqual(self.s.windows("Orbelle Vantroo", first.pid), [])
        self.s.key("ctrl+alt+d")
        self.assertEqual(self.s.wait_opened(1), [folder])

    def test_only_a_first_argument_of_exactly_tray_hides_the_window(self):
        folder = self.folder("f")
        self.s.write_settings(shortcuts_ini([(folder, ctrl_alt("d"))]))
        for args, hidden in ((("tray",), True), (("tray", "x"), True), ((), False),
                             (("TRAY",), False), (("/tray",), False), (("x", "tray"), False)):
            with self.subTest(args=args):
                proc = self.s.vantroo(*args)
                try:
                    if hidden:
                        # A hot key answered means the event loop runs, so a
                        # window shown at start would have been mapped.
                        self.s.clear_opened()
                        self.s.key("ctrl+alt+d")
                        self.s.wait_opened(1)
                        time.sleep(SETTLE)
                        self.assertEqual(self.s.windows("Orbelle Vantroo", proc.pid), [])
                    else:
                        self.s.wait_window("Orbelle Vantroo", proc.pid)
                finally:
                    self.assertEqual(self.s.stop(proc), 0)

    def test_end_signal_saves_and_ends_promptly(self):
        folder = self.folder("f")
        for sig, stored in ((signal.SIGTERM, True), (signal.SIGHUP, True), (signal.SIGTERM, False)):
            with self.subTest(signal=sig.name, stored=stored):
                self.remove_saved_files()
                if stored:
                    self.s.write_settings(shortcuts_ini([(folder, ctrl_alt("x"))]))
                proc = self.s.vantroo("tray")
                started = time.monotonic()
                self.assertEqual(self.s.stop(proc, sig), 0)
                self.assertLess(time.monotonic() - started, PROMPT_END)

                text = self.s.read_settings()
                self.assertIn("[Options]", text)
                self.assertIn("RunOnStarup=1", text)
                with open(self.s.autostart_path()) as f:
                    self.assertIn(" tray", f.read())
                if not stored:
                    self.assertNotIn("[Shortcuts]", text)
                    continue
                self.assertIn("0Path={}\n".format(folder), text)
                self.assertIn("0ShortCut={}\n".format(ctrl_alt("x")), text)

    def test_folder_window_left_open_holds_no_instance(self):
        # A file manager outlives the Vantroo that started it; it must not
        # inherit the instance lock, or the next start would be refused.
        pids = self.s.set_lingering_folder_handler("linger")
        self.addCleanup(self.s.set_folder_handler, self.s.recorder + " %f")
        self.s.write_settings(shortcuts_ini([(self.folder("f"), ctrl_alt("d"))]))

        first = self.s.vantroo("tray")
        self.s.key("ctrl+alt+d")
        pid = int(wait_for(lambda: os.path.exists(pids) and open(pids).read(), what="handler"))
        self.addCleanup(lambda: os.path.exists("/proc/{}".format(pid)) and os.kill(pid, signal.SIGKILL))
        self.assertEqual(self.s.stop(first), 0)
        self.start("tray")  # ready: not the second copy's message

    def test_end_signal_while_a_message_is_open(self):
        self.s.write_settings(shortcuts_ini([(os.path.join(self.s.root, "gone"), ctrl_alt("d"))]))
        proc = self.start("tray")
        self.s.key("ctrl+alt+d")
        self.s.wait_message_box(proc.pid)
        started = time.monotonic()
        self.assertEqual(self.s.stop(proc), 0)
        self.assertLess(time.monotonic() - started, PROMPT_END)
        self.assertIn("[Options]", self.s.read_settings())


class WithoutATrayTest(harness.SessionTest):
    """A bare window manager, no tray: there is no icon to point at."""

    def test_silent_tray_start_then_a_second_start_shows_the_running_window(self):
        folder = self.folder("f")
        self.s.write_settings(shortcuts_ini([(folder, ctrl_alt("d"))]))
        first = self.s.vantroo("tray")
        self.addCleanup(self.s.stop, first)
        # Its hot keys work, and the window stays away.
        self.s.key("ctrl+alt+d")
        self.assertEqual(self.s.wait_opened(1), [folder])
        time.sleep(SETTLE)
        self.assertEqual(self.s.windows("Orbelle Vantroo", first.pid), [])

        for args in ((), ("tray",)):
            with self.subTest(args=args):
                second = self.s.vantroo(*args, wait_ready=False)
                self.assertEqual(second.wait(timeout=TIMEOUT), 0)
                window = self.s.wait_window("Orbelle Vantroo", first.pid)
                self.assertEqual(self.s.message_boxes(second.pid), [])
                # Its Tray button minimises it, as there is no tray.
                wait_for(lambda: any(tray.frame_extents(self.s, window)), what="the window's frame")
                # A click that reaches the window before it is in place is
                # lost: click again until the window has gone.
                def minimised():
                    if not self.s.windows("Orbelle Vantroo", first.pid):
                        return True
                    tray.click_in(self.s, window, *harness.button_centre("MainWindow.ui", "TrayButton"))
                    return False
                wait_for(minimised, interval=0.5, what="minimised")


class DisplayGoneTest(unittest.TestCase):
    def test_x_server_ending_ends_vantroo_and_saves(self):
        s = Session(window_manager=False)
        self.addCleanup(s.close)
        s.write_settings(shortcuts_ini([(s.root, ctrl_alt("d"))]))
        proc = s.vantroo("tray")
        started = time.monotonic()
        s.stop(s.xserver)
        proc.wait(timeout=TIMEOUT)
        self.assertLess(time.monotonic() - started, PROMPT_END)
        text = s.read_settings()
        self.assertIn("[Options]", text)
        self.assertIn("0ShortCut={}\n".format(ctrl_alt("d")), text)


class NoDisplayTest(unittest.TestCase):
    def test_without_a_display_one_line_and_a_failure(self):
        root = tempfile.mkdtemp(prefix="vantroo-test-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        runtime = os.path.join(root, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = {key: value for key, value in os.environ.items() if not key.startswith("XDG_")}
        env.update({"HOME": root, "XDG_CONFIG_HOME": os.path.join(root, "config"),
                    "XDG_RUNTIME_DIR": runtime, "DBUS_SESSION_BUS_ADDRESS": "disabled:"})
        for display in (None, ":65000"):
            with self.subTest(display=display):
                env.pop("DISPLAY", None)
                if display:
                    env["DISPLAY"] = display
                started = time.monotonic()
                result = subprocess.run([harness.VANTROO, "tray"], env=env, capture_output=True,
                                        text=True, timeout=TIMEOUT)
                self.assertLess(time.monotonic() - started, PROMPT_END)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn("display", result.stderr)
                self.assertEqual(result.stdout, "")
        # Nothing was written on the way out.
        self.assertFalse(os.path.exists(os.path.join(root, "config")))


if __name__ == "__main__":
    unittest.main()
