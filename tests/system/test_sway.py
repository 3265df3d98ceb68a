"""Hot keys in a sway session: the real sway 1.7, headless, its bindings
added through its IPC socket, keys pressed through a virtual keyboard."""

import os
import time
import unittest

import sway
import tray
from harness import (ALT, CTRL, DELETE_BUTTON, FIRST_ROW, NO_CONFIRM, SETTLE, SHIFT, SharedSessionTest, button_centre,
                     ctrl_alt, desktop_cases, shortcuts_ini, wait_for)

EXIT_BUTTON = button_centre("MainWindow.ui", "ExitButton")

# The user's configuration binds Ctrl+Alt+R, spelt another way, in a file it
# includes, through a variable; its command leaves a mark.
CONFIG = """xwayland disable
set $mod Mod1
include @ROOT@/sway/keys.d/*.conf
"""
KEYS = """bindsym $mod+Control+r exec printf 'config\\n' >> @ROOT@/config-binding.log
"""


SWAY_CASES = desktop_cases("sway", sway.available(), "sway, swaymsg or wtype is not installed")


@SWAY_CASES
class Sway(SharedSessionTest):
    @classmethod
    def make_session(cls):
        return sway.SwaySession(CONFIG, {"keys.d/keys.conf": KEYS})

    def start(self, entries, *args, options=None):
        self.s.write_settings(shortcuts_ini(entries, options))
        proc = self.s.vantroo(*args)
        self.addCleanup(self.s.stop, proc)
        return proc

    def press_until_opened(self, letter, count):
        """Presses until the count-th folder opens: after a reload, Vantroo
        binds again when it hears of it."""
        def opened():
            self.s.press_ctrl_alt(letter)
            try:
                return self.s.wait_opened(count, timeout=0.5)
            except AssertionError:
                return None
        return wait_for(opened, interval=0, what="a folder opened by Ctrl+Alt+" + letter.upper())

    def test_stored_keys_bound_a_press_opens_its_folder_and_exit_leaves_nothing(self):
        folders = {c: self.folder(c) for c in "kj"}
        f5 = self.folder("f5")
        proc = self.start([(folders[c], ctrl_alt(c)) for c in "kj"] + [(f5, SHIFT | CTRL | ALT | 0x74)],
                          options={"ConfirmExit": 0})
        self.s.press_ctrl_alt("j")
        self.assertEqual(self.s.wait_opened(1), [folders["j"]])
        self.s.press_ctrl_alt("F5", shift=True)
        self.assertEqual(self.s.wait_opened(2), [folders["j"], f5])
        # Held well past the keyboard's repeat delay: one press, one folder.
        self.s.press_ctrl_alt("k", hold_ms=1500)
        self.assertEqual(self.s.wait_opened(3), [folders["j"], f5, folders["k"]])
        time.sleep(SETTLE)
        self.assertEqual(len(self.s.opened()), 3)

        window = self.s.wait_window("Orbelle Vantroo", proc.pid)
        self.s.xdotool("windowactivate", "--sync", window)
        tray.click_in(self.s, window, *EXIT_BUTTON)
        self.assertEqual(proc.wait(timeout=30), 0)
        # sway keeps a binding made over IPC when its client has gone: Vantroo
        # must have taken each one away itself.
        for combination in ("ctrl+alt+k", "ctrl+alt+j", "ctrl+alt+shift+F5"):
            self.assertFalse(self.s.holds(combination), combination)

    def test_edit_and_delete_take_the_old_binding_away_at_once(self):
        d, e = self.folder("d"), self.folder("e")
        proc = self.start([(d, ctrl_alt("d")), (e, ctrl_alt("e"))], options=dict(NO_CONFIRM, DClickEdits=1))
        window = self.s.wait_window("Orbelle Vantroo", proc.pid)
        self.assertEqual(self.press_until_opened("d", 1), [d])
        # The control: a binding of Vantroo's is seen to fire (and opens its folder).
        self.assertEqual(self.s.fires("ctrl+alt+d", "d"), ["nop vantroo_{}".format(ctrl_alt("d"))])
        self.assertEqual(self.s.wait_opened(2), [d, d])

        # Edit the first row (d) to Ctrl+Alt+K: sway no longer runs
        # anything for Ctrl+Alt+D.
        dialog = tray.open_first_row(self.s, window, proc.pid)
        tray.type_key_and_ok(self.s, dialog, "ctrl+alt+k")
        wait_for(lambda: not self.s.windows("Edit Folder Shortcut - Vantroo", proc.pid), what="dialog closed")
        self.assertEqual(self.press_until_opened("k", 3), [d, d, d])
        wait_for(lambda: self.s.fires("ctrl+alt+d", "d") == [], what="sway to let Ctrl+Alt+D go")
        self.assertFalse(self.s.holds("ctrl+alt+d"))

        # Delete the first row (d's folder, now on K): Ctrl+Alt+K goes too.
        tray.click_in(self.s, window, *FIRST_ROW)
        tray.click_in(self.s, window, *DELETE_BUTTON)
        wait_for(lambda: d not in self.s.read_settings(), what="the row deleted")
        wait_for(lambda: self.s.fires("ctrl+alt+k", "k") == [], what="sway to let Ctrl+Alt+K go")
        self.assertFalse(self.s.holds("ctrl+alt+k"))
        self.assertEqual(self.press_until_opened("e", 4), [d, d, d, e])
        self.assertEqual(self.s.opened(), [d, d, d, e])
        self.assertIsNone(proc.poll())

    def test_a_combination_the_config_binds_is_refused_and_keeps_working(self):
        mine = self.folder("mine")
        proc = self.start([])
        texts = []
        self.assertEqual(self.s.new_shortcut_refused(proc, mine, "ctrl+alt+r", texts), 0)
        self.assertNotIn(mine, self.s.read_settings())
        # The message names the file and line that bind it.
        self.assertEqual(texts, ["Unable to register shortcut.  Ctrl+Alt+R is bound in sway's configuration at "
                                 + os.path.join(self.s.sway_dir, "keys.d", "keys.conf") + ", line 1."])
        # The configuration's own binding still runs its command.
        log = os.path.join(self.s.root, "config-binding.log")
        self.s.press_ctrl_alt("r")
        wait_for(lambda: os.path.exists(log), what="the configuration's binding run")
        self.assertEqual(self.s.opened(), [])

    def test_a_reload_leaves_the_keys_working_and_tells_of_those_the_config_took(self):
        k, j = self.folder("k"), self.folder("j")
        proc = self.start([(k, ctrl_alt("k")), (j, ctrl_alt("j"))])
        self.assertEqual(self.s.swaymsg("reload").returncode, 0)
        self.assertEqual(self.press_until_opened("k", 1), [k])
        self.assertEqual(self.s.message_boxes(proc.pid), [])

        # The user's configuration binds Ctrl+Alt+J now: a reload gives it to
        # the configuration, and the user is told once.
        taken = os.path.join(self.s.sway_dir, "keys.d", "taken.conf")
        with open(taken, "w") as f:
            f.write("bindsym ctrl+alt+j exec printf 'config\\n' >> {}/config-j.log\n".format(self.s.root))
        self.addCleanup(self.s.swaymsg, "reload")
        self.addCleanup(os.remove, taken)
        self.assertEqual(self.s.swaymsg("reload").returncode, 0)
        # Marked where keys are shown, with the line that took it.
        holder = "not bound: Ctrl+Alt+J is bound in sway's configuration at {}, line 1.".format(taken)
        wait_for(lambda: holder in self.s.cli("--list").stdout, what="Ctrl+Alt+J marked not bound")
        self.assertEqual(self.press_until_opened("k", 2), [k, k])
        self.s.press_ctrl_alt("j")
        wait_for(lambda: os.path.exists(os.path.join(self.s.root, "config-j.log")), what="the configuration's Ctrl+Alt+J")
        self.assertEqual(self.s.message_boxes(proc.pid), [], "told without a box")
        self.assertEqual(self.s.stop(proc), 0)  # the end of the session
        told = ("no longer work: Ctrl+Alt+J. Ctrl+Alt+J is bound in sway's configuration at "
                + taken + ", line 1.")
        self.assertEqual(proc.stderr.read().count(told), 1, "told once, with the line that took it")
        self.assertFalse(self.s.holds("ctrl+alt+k"))
        self.assertEqual(self.s.opened(), [k, k])
        # Vantroo's end left the configuration's binding alone.
        os.remove(os.path.join(self.s.root, "config-j.log"))
        self.s.press_ctrl_alt("j")
        wait_for(lambda: os.path.exists(os.path.join(self.s.root, "config-j.log")), what="Ctrl+Alt+J after the end")


@SWAY_CASES
class SwayGoingAway(unittest.TestCase):
    def test_is_told_once_and_vantroo_goes_on(self):
        s = sway.SwaySession(CONFIG, {"keys.d/keys.conf": KEYS})
        self.addCleanup(s.close)
        k = os.path.join(s.root, "k")
        os.makedirs(k)
        s.write_settings(shortcuts_ini([(k, ctrl_alt("k"))]))
        proc = s.vantroo("tray")
        self.addCleanup(s.stop, proc)
        self.assertEqual(s.message_boxes(proc.pid), [])
        s.stop_sway()
        s.wait_message_box(proc.pid)
        time.sleep(SETTLE)
        self.assertEqual(len(s.message_boxes(proc.pid)), 1)
        self.assertIsNone(proc.poll())
        self.assertEqual(s.stop(proc), 0)


if __name__ == "__main__":
    unittest.main()
