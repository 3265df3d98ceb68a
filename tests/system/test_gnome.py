"""End to end on a headless GNOME Shell 43 under Wayland, which has no
GlobalShortcuts portal: Vantroo's hot keys are GNOME custom shortcuts, run by
the real gsd-media-keys, with keys pressed through mutter."""

import os
import signal
import subprocess
import unittest

import gnome
import tray
from harness import DELETE_BUTTON, FIRST_ROW, TIMEOUT, button_centre, ctrl_alt, desktop_cases, shortcuts_ini, wait_for

EXIT_BUTTON = button_centre("MainWindow.ui", "ExitButton")

NO_CONFIRM = {"ConfirmExit": 0, "RunOnStarup": 0}


def hotkey_client(executable):
    """The light client built beside the executable."""
    return os.path.join(os.path.dirname(executable), "vantroo-hotkey")


@desktop_cases("gnome", gnome.available(), "gnome-shell and gnome-settings-daemon are not installed "
                "(scripts/install-deps.sh wayland)")
class GnomeCustomShortcutsTest(unittest.TestCase):
    """One GNOME session for every case (it takes seconds to start); each case
    starts from the user's own two custom shortcuts."""

    @classmethod
    def setUpClass(cls):
        cls.s = gnome.GnomeSession()
        cls.addClassCleanup(cls.s.close)

    def setUp(self):
        s = self.s
        s.clear_opened()
        self.terminal_log = os.path.join(s.root, "terminal-{}.log".format(self._testMethodName))
        # The user's own shortcuts: one on Ctrl+Alt+T that leaves a trace,
        # one on a key Vantroo cannot hold; their text must survive as it is.
        self.user_paths = [gnome.FOLDER + "custom0/", gnome.FOLDER + "custom1/"]
        s.set_custom_list(self.user_paths)
        s.set_custom_entry(self.user_paths[0], name="Terminal",
                           command="sh -c 'echo t >> \"{}\"'".format(self.terminal_log),
                           binding="<Control><Alt>t")
        s.set_custom_entry(self.user_paths[1], name="Notes «ü»", command="gedit --new-window",
                           binding="<Super>n")
        self.user_entries = [s.custom_entry(p) for p in self.user_paths]

    def folder(self, name):
        path = os.path.join(self.s.root, "folders", self._testMethodName, name)
        os.makedirs(path, exist_ok=True)
        return path

    def start(self, *args):
        proc = self.s.vantroo(*args)
        self.addCleanup(self.s.stop, proc)
        return proc

    def assert_user_entries_untouched(self):
        listed = self.s.custom_list()
        self.assertEqual([p for p in listed if not p.startswith(gnome.FOLDER + "vantroo-")], self.user_paths)
        self.assertEqual([self.s.custom_entry(p) for p in self.user_paths], self.user_entries)

    def assert_nothing_of_vantroo_left(self, codes):
        self.assertEqual(self.s.vantroo_entries(), [])
        self.assert_entries_gone(codes)

    def assert_entries_gone(self, codes):
        for code in codes:
            self.assertEqual(self.s.custom_entry(gnome.FOLDER + "vantroo-{}/".format(code)),
                             {"name": "", "command": "", "binding": ""})

    def press_until_opened(self, letter, count):
        """Presses Ctrl+Alt+letter until the count-th folder has been opened:
        gsd takes a moment to grab a binding that has just been written."""
        def attempt():
            self.s.press_ctrl_alt(letter)
            try:
                return self.s.wait_opened(count, timeout=2)
            except AssertionError:
                return None
        return wait_for(attempt, interval=0, what="Ctrl+Alt+{} to open a folder".format(letter))

    def wait_custom_list(self, expected):
        """dconf takes Vantroo's writes a moment after it has started."""
        wait_for(lambda: self.s.custom_list() == expected, what="custom-keybindings {}".format(expected))

    def entries_of(self, codes):
        return [gnome.FOLDER + "vantroo-{}/".format(code) for code in codes]

    def test_stored_keys_bound_pressed_and_gone_after_exit(self):
        docs, work = self.folder("Documents"), self.folder("work")
        codes = [ctrl_alt("d"), ctrl_alt("e")]
        self.s.write_settings(shortcuts_ini([(docs, codes[0]), (work, codes[1])], NO_CONFIRM))
        proc = self.s.vantroo()
        window = self.s.wait_window("Orbelle Vantroo", proc.pid)

        # Vantroo's entries come after the user's, which stay as they were.
        self.wait_custom_list(self.user_paths + self.entries_of(codes))
        self.assert_user_entries_untouched()
        self.assertEqual(self.s.custom_entry(self.entries_of(codes)[0]), {
            "name": "Vantroo: Documents",
            "command": "'{}' {}".format(hotkey_client(self.s.executable), codes[0]),
            "binding": "<Control><Alt>d"})

        self.assertEqual(self.press_until_opened("d", 1), [docs])
        self.s.press_ctrl_alt("e")
        self.assertEqual(self.s.wait_opened(2), [docs, work])
        # A code that no shortcut holds: refused, nothing opened.
        result = subprocess.run([hotkey_client(self.s.executable), str(ctrl_alt("q"))], env=self.s.env,
                                capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual((result.returncode, result.stderr), (
            1, "vantroo: the running Vantroo has no hot key with the code {}.\n".format(ctrl_alt("q"))))

        # Exit: every entry of Vantroo's goes, the user's stay.
        wait_for(lambda: any(tray.frame_extents(self.s, window)), what="the window's frame")
        tray.click_in(self.s, window, *EXIT_BUTTON)
        self.assertEqual(proc.wait(timeout=TIMEOUT), 0)
        self.assert_nothing_of_vantroo_left(codes)
        self.assert_user_entries_untouched()

    def test_taken_combinations_refused_while_gnome_keeps_them(self):
        docs = self.folder("docs")
        # Ctrl+Alt+T is the user's, Ctrl+Alt+Delete GNOME's own (log out).
        stored = [(docs, ctrl_alt("d")), (self.folder("t"), ctrl_alt("t")),
                  (self.folder("del"), 0x4000 | 0x8000 | 0x2E)]
        self.s.write_settings(shortcuts_ini(stored, NO_CONFIRM))
        proc = self.start()
        self.s.wait_window("Orbelle Vantroo", proc.pid)
        # Refused at start without a word; only the free one is bound.
        self.wait_custom_list(self.user_paths + self.entries_of([ctrl_alt("d")]))
        self.assert_user_entries_untouched()

        # GNOME's binding still runs the user's command, and opens nothing.
        def user_command_ran():
            self.s.press_ctrl_alt("t")
            try:
                return wait_for(lambda: os.path.exists(self.terminal_log), timeout=2)
            except AssertionError:
                return False
        wait_for(user_command_ran, interval=0, what="the user's Ctrl+Alt+T")
        self.assertEqual(self.press_until_opened("d", 1), [docs])

        # A new shortcut on the user's combination, then on GNOME's own: each
        # refusal names the holder.
        texts = []
        self.assertEqual(self.s.new_shortcut_refused(proc, self.folder("new"), "ctrl+alt+t", texts), 0)
        self.assertEqual(self.s.new_shortcut_refused(proc, self.folder("new"), "ctrl+alt+Down", texts), 0)
        self.assertEqual(texts, [
            "Unable to register shortcut.  Ctrl+Alt+T is used by your GNOME custom shortcut \u201cTerminal\u201d.",
            "Unable to register shortcut.  Ctrl+Alt+Down is used by GNOME for \u201cSwitch to workspace below\u201d."])
        self.assertEqual(self.s.vantroo_entries(), self.entries_of([ctrl_alt("d")]))
        self.assert_user_entries_untouched()

    def test_gnomes_own_key_is_named_in_the_users_language(self):
        env = self.s.env
        self.s.env = dict(env, LANGUAGE="de", LC_ALL="C.UTF-8")
        try:
            proc = self.start("tray")
        finally:
            self.s.env = env
        texts = []
        self.assertEqual(self.s.new_shortcut_refused(proc, self.folder("new"), "ctrl+alt+Down", texts), 0)
        # GNOME's summary in German; Vantroo's own words stay as they are.
        self.assertEqual(texts, ["Unable to register shortcut.  Ctrl+Alt+Down is used by GNOME for "
                                 "\u201cZur Arbeitsfl\u00e4che unterhalb der aktuellen wechseln\u201d."])

    def test_edit_and_delete_move_only_vantroos_entries(self):
        docs, work = self.folder("docs"), self.folder("work")
        options = dict(NO_CONFIRM, DClickEdits=1)
        self.s.write_settings(shortcuts_ini([(docs, ctrl_alt("d")), (work, ctrl_alt("e"))], options))
        proc = self.start()
        window = self.s.wait_window("Orbelle Vantroo", proc.pid)
        self.wait_custom_list(self.user_paths + self.entries_of([ctrl_alt("d"), ctrl_alt("e")]))

        # Edit the first row (docs) to Ctrl+Alt+K: its entry follows the key.
        dialog = tray.open_first_row(self.s, window, proc.pid)
        tray.type_key_and_ok(self.s, dialog, "ctrl+alt+k")
        self.wait_custom_list(self.user_paths + self.entries_of([ctrl_alt("e"), ctrl_alt("k")]))
        self.assertEqual(self.press_until_opened("k", 1), [docs])
        self.assert_user_entries_untouched()

        # Delete the first row (docs again): its entry goes, work's stays.
        tray.click_in(self.s, window, *FIRST_ROW)
        tray.click_in(self.s, window, *DELETE_BUTTON)
        self.wait_custom_list(self.user_paths + self.entries_of([ctrl_alt("e")]))
        self.assert_entries_gone([ctrl_alt("d"), ctrl_alt("k")])
        self.assertNotIn(docs, self.s.read_settings())
        self.assert_user_entries_untouched()

    def test_killed_copy_leftovers_cleaned_up_never_doubled(self):
        docs = self.folder("docs")
        codes = [ctrl_alt("d")]
        self.s.write_settings(shortcuts_ini([(docs, codes[0])], NO_CONFIRM))
        killed = self.s.vantroo("tray")
        self.wait_custom_list(self.user_paths + self.entries_of(codes))
        self.assertEqual(self.s.stop(killed, signal.SIGKILL), -signal.SIGKILL)
        self.assertEqual(self.s.vantroo_entries(), self.entries_of(codes))

        proc = self.s.vantroo("tray")
        self.wait_custom_list(self.user_paths + self.entries_of(codes))
        self.assertEqual(self.press_until_opened("d", 1), [docs])
        # The end of the session removes them as Exit does.
        self.assertEqual(self.s.stop(proc), 0)
        self.assert_nothing_of_vantroo_left(codes)
        self.assert_user_entries_untouched()

    def test_entry_edited_or_removed_in_gnome_settings(self):
        docs = self.folder("docs")
        code = ctrl_alt("d")
        path = self.entries_of([code])[0]
        self.s.write_settings(shortcuts_ini([(docs, code)], NO_CONFIRM))
        proc = self.start("tray")
        self.wait_custom_list(self.user_paths + [path])

        # Another key chosen in GNOME Settings: kept, and it opens the folder.
        self.s.set_custom_entry(path, binding="<Control><Alt>j")
        self.assertEqual(self.press_until_opened("j", 1), [docs])
        self.assertEqual(self.s.custom_entry(path)["binding"], "<Control><Alt>j")

        # The entry removed there: made again while Vantroo holds the key.
        self.s.set_custom_list(self.user_paths)
        wait_for(lambda: self.s.vantroo_entries() == [path], what="the entry made again")
        wait_for(lambda: self.s.custom_entry(path)["command"], what="the entry's command")
        self.assertIsNone(proc.poll())
        self.assert_user_entries_untouched()

    def test_second_start_without_a_tray_shows_the_running_window(self):
        docs = self.folder("docs")
        self.s.write_settings(shortcuts_ini([(docs, ctrl_alt("d"))], NO_CONFIRM))
        first = self.start("tray")
        # Started for a tray that GNOME does not have: silent.
        self.assertEqual(self.press_until_opened("d", 1), [docs])
        self.assertEqual(self.s.windows("Orbelle Vantroo", first.pid), [])

        second = self.s.vantroo(wait_ready=False)
        self.assertEqual(second.wait(timeout=TIMEOUT), 0)
        self.s.wait_window("Orbelle Vantroo", first.pid)
        self.assertEqual(self.s.message_boxes(second.pid), [])

    def test_hotkey_commands_without_a_running_copy(self):
        code = str(ctrl_alt("d"))
        for argv in ([self.s.executable, "--hotkey", code], [hotkey_client(self.s.executable), code]):
            with self.subTest(argv=argv[1:]):
                result = subprocess.run(argv, env=self.s.env, capture_output=True, text=True, timeout=TIMEOUT)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, "vantroo: Vantroo is not running.\n")
                self.assertEqual(result.stdout, "")
        result = subprocess.run([hotkey_client(self.s.executable), "49220x"], env=self.s.env,
                                capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(result.returncode, 2)
        self.assertIn("shortcut code", result.stderr)
        self.assertFalse(os.path.exists(self.s.request_socket()))
        self.assertEqual(self.s.vantroo_entries(), [])
        self.assertEqual(self.s.opened(), [])


if __name__ == "__main__":
    unittest.main()
