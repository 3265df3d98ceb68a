#!/usr/bin/env python3
"""The keyboard mapping changed under a running Vantroo (setxkbmap to
another layout and back, xmodmap moving one key): its hot keys follow the
key to its new keycode. xdotool types by keysym, so each press goes to the
keycode the current mapping gives the letter."""

import os
import time
import unittest

import faultlib
from faultlib import harness

ROUNDS = faultlib.scale(10, 1)


class KeymapChangeTest(unittest.TestCase):
    def setUp(self):
        self.s = harness.Session()
        self.addCleanup(self.s.close)

    def keycode_of(self, keysym):
        for line in self.s.x("xmodmap", "-pke").splitlines():
            left, _, right = line.partition("=")
            if keysym in right.split():
                return int(left.split()[1])
        return None

    def press_opens(self, folder, what):
        """Presses the key until it opens the folder: Vantroo grabs the new
        keycode once it has read the change, and a press that comes before
        goes to the focused window, as it would for a user."""
        self.s.clear_opened()
        started = time.monotonic()
        presses = 0
        while not self.s.opened():
            self.assertLess(time.monotonic() - started, harness.TIMEOUT, what + ": the key does nothing")
            self.s.key("ctrl+alt+d")
            presses += 1
            try:
                harness.wait_for(self.s.opened, timeout=1)
            except AssertionError:
                pass
        time.sleep(0.2)
        self.assertEqual(self.s.opened(), [folder], what)
        self.latency = max(self.latency, time.monotonic() - started)
        self.extra_presses = max(self.extra_presses, presses - 1)

    def test_keys_follow_layout_and_keycode_changes(self):
        folder = os.path.join(self.s.root, "folder")
        os.makedirs(folder)
        self.s.write_settings(harness.shortcuts_ini([(folder, harness.ctrl_alt("d"))]))
        proc = self.s.vantroo("tray")
        self.latency = 0
        self.extra_presses = 0
        self.press_opens(folder, "before any change")
        us = self.keycode_of("d")

        for round in range(ROUNDS):
            # Dvorak puts "d" on another key.
            self.s.x("setxkbmap", "-layout", "us", "-variant", "dvorak")
            harness.wait_for(lambda: self.keycode_of("d") not in (None, us), what="Dvorak layout")
            self.press_opens(folder, "after setxkbmap dvorak")
            self.s.x("setxkbmap", "-layout", "us")
            harness.wait_for(lambda: self.keycode_of("d") == us, what="US layout again")
            self.press_opens(folder, "after setxkbmap us")

            # One key moved by xmodmap: "d" to a keycode without symbols, and
            # its old keycode emptied.
            pke = self.s.x("xmodmap", "-pke")
            spare = next(code for code in range(200, 250)
                         if "keycode {} = ".format(code) not in pke)
            self.s.x("xmodmap", "-e", "keycode {} = d D".format(spare), "-e", "keycode {} =".format(us))
            harness.wait_for(lambda: self.keycode_of("d") == spare, what="d moved by xmodmap")
            self.press_opens(folder, "after xmodmap moved d to keycode {}".format(spare))
            self.s.x("setxkbmap", "-layout", "us")
            harness.wait_for(lambda: self.keycode_of("d") == us, what="US layout restored")
            self.press_opens(folder, "after restoring the layout")
        self.assertIsNone(proc.poll())
        faultlib.figure("keymap_change", "{} rounds of setxkbmap dvorak/us and xmodmap moving the key: "
                        "the hot key opened its folder after every change, within {:.2f} s of the "
                        "change being visible, at most {} press(es) lost in between".format(
                            ROUNDS, self.latency, self.extra_presses))


if __name__ == "__main__":
    unittest.main()
