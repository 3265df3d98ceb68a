"""Hot keys in a KDE Plasma Wayland session: the real KWin, portal front end
and KDE back end, real key presses through KWin's fake-input protocol."""

import os
import time
import unittest

import tray
import wayland
from harness import DELETE_BUTTON, FIRST_ROW, ctrl_alt, desktop_cases, shortcuts_ini, wait_for

# Held by another program in KDE's stored assignments before the session starts.
OTHER_PROGRAM_HOLDS_CTRL_ALT_R = """[otherprogram]
_k_friendly_name=Another program
grab=Ctrl+Alt+R,Ctrl+Alt+R,Holds Ctrl+Alt+R
"""


@desktop_cases("kwin", wayland.available(), "KWin, the portals or fake_key are missing")
class PlasmaWayland(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = wayland.WaylandSession(kglobalshortcutsrc=OTHER_PROGRAM_HOLDS_CTRL_ALT_R)
        cls.addClassCleanup(cls.s.close)

    def setUp(self):
        self.s.clear_opened()

    def folder(self, name):
        path = os.path.join(self.s.root, "folders", self._testMethodName, name)
        os.makedirs(path, exist_ok=True)
        return path

    def start(self, entries, options=None, args=("tray",)):
        self.s.write_settings(shortcuts_ini(entries, options))
        proc = self.s.vantroo(*args)
        self.addCleanup(self.s.stop, proc)
        return proc

    def test_stored_shortcuts_bind_and_a_press_opens_its_folder_then_ending_leaves_kde_none_active(self):
        folders = {letter: self.folder(letter) for letter in "kjl"}
        proc = self.start([(folders[c], ctrl_alt(c)) for c in "kjl"])
        # Bound by the start, all of them: KDE's own service says so.
        for letter in "kjl":
            self.assertNotIn(self.s.kde_keys(wayland.shortcut_id(ctrl_alt(letter))), ([], [0]), letter)
        self.s.press_ctrl_alt("j")
        self.assertEqual(self.s.wait_opened(1), [folders["j"]])
        self.s.press_ctrl_alt("k")
        self.assertEqual(self.s.wait_opened(2), [folders["j"], folders["k"]])

        self.assertEqual(self.s.stop(proc), 0)
        self.assertFalse(self.s.kde_active())

    def press_until_opened(self, letter, folder):
        """Presses Ctrl+Alt+letter until a folder opens, which must be folder."""
        count = len(self.s.opened())

        def attempt():
            self.s.press_ctrl_alt(letter)
            try:
                return self.s.wait_opened(count + 1, timeout=2)
            except AssertionError:
                return None
        self.assertEqual(wait_for(attempt, interval=0, what="Ctrl+Alt+" + letter)[count], folder)

    def test_edit_and_delete_stop_the_old_key_firing_while_vantroo_runs(self):
        d, e = self.folder("d"), self.folder("e")
        proc = self.start([(d, ctrl_alt("d")), (e, ctrl_alt("e"))],
                          options={"ConfirmExit": 0, "RunOnStarup": 0, "DClickEdits": 1}, args=())
        window = self.s.wait_window("Orbelle Vantroo", proc.pid)
        self.press_until_opened("d", d)
        # The control: the portal's Activated of a key Vantroo holds is seen.
        count = len(self.s.opened())
        self.assertEqual(self.s.fires("d", "e", ctrl_alt("e"), e), [wayland.shortcut_id(ctrl_alt("d"))])
        wait_for(lambda: d in self.s.opened()[count:], what="the control's folder")

        # Edit the first row (d) to Ctrl+Alt+K: Ctrl+Alt+D fires nothing.
        dialog = tray.open_first_row(self.s, window, proc.pid)
        tray.type_key_and_ok(self.s, dialog, "ctrl+alt+k")
        wait_for(lambda: not self.s.windows("Edit Folder Shortcut - Vantroo", proc.pid), what="dialog closed")
        self.press_until_opened("k", d)
        wait_for(lambda: self.s.fires("d", "e", ctrl_alt("e"), e) == [], what="Ctrl+Alt+D to fire nothing")

        # Delete the first row (d's folder, now on K): Ctrl+Alt+K fires nothing.
        tray.click_in(self.s, window, *FIRST_ROW)
        tray.click_in(self.s, window, *DELETE_BUTTON)
        wait_for(lambda: d not in self.s.read_settings(), what="the row deleted")
        wait_for(lambda: self.s.fires("k", "e", ctrl_alt("e"), e) == [], what="Ctrl+Alt+K to fire nothing")
        self.assertIsNone(proc.poll())

    def test_a_combination_another_program_holds_is_refused_with_the_message(self):
        mine = self.folder("mine")
        proc = self.start([])
        # A request opens the New dialog with the folder; the key goes in by X.
        texts = []
        self.assertEqual(self.s.new_shortcut_refused(proc, mine, "ctrl+alt+r", texts), 0)
        self.assertNotIn(mine, self.s.read_settings())
        self.assertIn(self.s.kde_keys(wayland.shortcut_id(ctrl_alt("r"))), ([], [0]))
        # KDE's shortcut service names the program and its action.
        self.assertEqual(texts, ["Unable to register shortcut.  Ctrl+Alt+R is used by Another program for "
                                 "\u201cHolds Ctrl+Alt+R\u201d."])

    def test_a_combination_kwin_holds_is_refused_naming_its_action(self):
        # Ctrl+F2 is KWin's own; one modifier, so no question about weak keys.
        proc = self.start([], options={"WarnWeakKey": 0})
        texts = []
        self.assertEqual(self.s.new_shortcut_refused(proc, self.folder("mine"), "ctrl+F2", texts), 0)
        self.assertEqual(texts, ["Unable to register shortcut.  Ctrl+F2 is used by KWin for "
                                 "\u201cSwitch to Desktop 2\u201d."])

    def test_a_portal_restart_binds_everything_again(self):
        k = self.folder("k")
        self.start([(k, ctrl_alt("k"))])
        self.s.stop_portal()
        self.s.start_portal()

        def opened_after_a_press():
            self.s.press_ctrl_alt("k")
            time.sleep(0.2)
            return self.s.opened()
        wait_for(opened_after_a_press, interval=0, what="the folder opened after the portal came back")
        self.assertEqual(self.s.opened()[0], k)


@desktop_cases("kwin", wayland.available(), "the tests' tools are missing")
class WaylandWithoutThePortal(unittest.TestCase):
    def test_falls_back_to_x11_grabs_and_says_so_once(self):
        s = wayland.WaylandSession(portal=False)
        self.addCleanup(s.close)
        k = os.path.join(s.root, "k")
        os.makedirs(k)
        s.write_settings(shortcuts_ini([(k, ctrl_alt("k"))]))
        proc = s.vantroo("tray")
        self.addCleanup(s.stop, proc)
        box = s.wait_message_box(proc.pid)
        self.assertEqual(len(s.message_boxes(proc.pid)), 1)
        s.xdotool("windowactivate", "--sync", box)
        s.key("Return")
        wait_for(lambda: not s.message_boxes(proc.pid), what="the notice closed")
        # Grabbed on X: the key works while an X11 window has the focus.
        s.key("ctrl+alt+k")
        self.assertEqual(s.wait_opened(1), [k])


if __name__ == "__main__":
    unittest.main()
