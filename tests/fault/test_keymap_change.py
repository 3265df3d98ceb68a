#!/usr/bin/env python3
"""The keyboard mapping changed under a running Vantroo (setxkbmap to
another layout and back, xmodmap moving one key): its hot keys follow the
key to its new keycode. xdotool types by keysym, so each press goes to the
keycode the current mapping gives the letter."""

import os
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
        self.s.clear_opened()
        self.s.key("ctrl+alt+d")
        self.assertEqual(self.s.wait_opened(1), [folder], what)

    def remap(self, *argv):
        before = self.keycode_of("d")
        self.s.x(*argv)
        return before

    def test_keys_follow_layout_and_keycode_changes(self):
        folder = os.path.join(self.s.root, "folder")
        os.makedirs(folder)
        self.s.write_settings(harness.shortcuts_ini([(folder, harness.ctrl_alt("d"))]))
        proc = self.s.vantroo("tray")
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
                        "the hot key opened its folder after every change".format(ROUNDS))


if __name__ == "__main__":
    unittest.main()
