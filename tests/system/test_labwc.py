"""Hot keys on labwc, which lets no program bind keys: the user's key
bindings in labwc's rc.xml run `vantroo --open KEY`, which opens the folder
of that key through the running Vantroo. The real labwc, headless, keys
pressed through a virtual keyboard."""

import os
import unittest

import labwc
from harness import DesktopKeysTest, ctrl_alt, wait_for

REQUIRED = os.environ.get("VANTROO_REQUIRE_DESKTOPS") == "1"
if REQUIRED and not labwc.available():
    raise RuntimeError("labwc or wtype is missing")

# labwc's key -> the key as the binding's command writes it (spelt unlike
# the list on purpose: letter case, order and blanks do not count).
BINDINGS = [("C-A-d", ["--open", "Ctrl+Alt+D"]), ("C-A-e", ["--open", "alt + ctrl + e"]),
            ("C-A-f", ["--open", "Ctrl+Alt+F"])]


@unittest.skipUnless(labwc.available(), "labwc or wtype is not installed (the sid root has them)")
class LabwcKeyBindings(DesktopKeysTest):
    def setUp(self):
        self.s = labwc.LabwcSession(BINDINGS)
        self.addCleanup(self.s.close)

    def wait_said(self, letter, text):
        """Presses Ctrl+Alt+letter until its command has said text (a busy
        server may drop a press)."""
        def said():
            if text in self.s.said():
                return True
            self.s.press_ctrl_alt(letter)
            try:
                return wait_for(lambda: text in self.s.said(), timeout=2)
            except AssertionError:
                return False
        wait_for(said, interval=0, what="Ctrl+Alt+{}'s command to say {!r} (said {!r})".format(
            letter.upper(), text, self.s.said()))

    def test_the_desktops_bindings_open_the_folders_vantroo_gives_their_keys(self):
        folders = {c: self.folder(c) for c in "def"}
        self.start([(folders["d"], ctrl_alt("d")), (folders["e"], ctrl_alt("e"))], "tray")
        self.press_until_opened("d", folders["d"])
        self.press_until_opened("e", folders["e"])
        # A key no shortcut has opens nothing, and its command says why.
        self.assert_opens_nothing("f")
        self.wait_said("f", "vantroo: No shortcut has the hot key Ctrl+Alt+F.\n")

        # The bindings follow Vantroo's shortcuts as they change.
        self.assertEqual(self.s.command("--remove", folders["d"]).returncode, 0)
        self.assertEqual(self.s.command("--add", folders["f"], "Ctrl+Alt+F").returncode, 0)
        self.press_until_opened("f", folders["f"])
        self.assert_opens_nothing("d")
        self.wait_said("d", "vantroo: No shortcut has the hot key Ctrl+Alt+D.\n")
        self.press_until_opened("e", folders["e"])

    def test_without_vantroo_a_binding_says_so_and_starts_nothing(self):
        self.wait_said("d", "vantroo: Vantroo is not running.\n")
        self.assertEqual(self.s.opened(), [])
        self.assertFalse(os.path.exists(self.s.request_socket()))


if __name__ == "__main__":
    unittest.main()
