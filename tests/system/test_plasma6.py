"""Hot keys on KDE Plasma 6 (KWin 6, kglobalacceld, xdg-desktop-portal with
KDE's back end), headless, as the Debian 13 root (Plasma 6.3) and the sid
root (Plasma 6.7, whose back end asks the user at a first bind) run it
(scripts/test-debian-root.sh): Vantroo as its package installs it, on KWin's
own Xwayland, keys through KWin's fake-input protocol."""

import signal
import time
import unittest

import tray
import wayland
from harness import (DELETE_BUTTON, FIRST_ROW, NO_CONFIRM, OK_BUTTON, QT_PORTAL_LOGGING, QT_PORTAL_REFUSALS, SETTLE,
                     TIMEOUT, DesktopKeysTest, ctrl_alt, desktop_cases, wait_for)

PLASMA6 = wayland.available() and wayland.kwin_major_version() >= 6
PLASMA6_CASES = desktop_cases("plasma6", PLASMA6,
                              "KWin 6 and its portal are not installed (the Debian 13 root has them)")



# Long enough for KDE to show a dialog that a bind would bring.
QUIET = max(3 * SETTLE, 3.0)


class PlasmaCase(DesktopKeysTest):
    """A session for the cases of a class; where KDE asks the user (6.7),
    it accepts every dialog, as a user who wants the keys does, and counts
    them."""
    session_options = {}

    @classmethod
    def setUpClass(cls):
        cls.s = wayland.WaylandSession(accept_dialogs=True, **cls.session_options)
        cls.addClassCleanup(cls.s.close)

    def setUp(self):
        self.s.clear_opened()

    def assert_no_new_dialog(self, before):
        time.sleep(QUIET)
        self.assertEqual(self.s.dialogs_seen(), before)


@PLASMA6_CASES
class Plasma6Keys(PlasmaCase):
    """Vantroo on KWin's Xwayland, a keyboard plugged in from the start."""
    session_options = {"xwayland": True, "hold_keyboard": True}

    def test_every_key_works_at_the_first_and_the_second_start(self):
        folders = {c: self.folder(c) for c in "def"}
        entries = [(folders[c], ctrl_alt(c)) for c in "def"]
        self.s.env["QT_LOGGING_RULES"] = QT_PORTAL_LOGGING
        self.addCleanup(self.s.env.pop, "QT_LOGGING_RULES")
        for start in ("first", "second"):
            with self.subTest(start=start):
                before = self.s.dialogs_seen()
                proc = self.start(entries, "tray")
                for c in "def":
                    self.press_until_opened(c, folders[c])
                if start == "second":
                    # The set is known: no dialog (6.3 shows none at all).
                    self.assert_no_new_dialog(before)
                self.assertEqual(self.s.stop(proc), 0)
                # Qt registers Vantroo with the portal by its desktop file.
                said = proc.stderr.read()
                for refusal in QT_PORTAL_REFUSALS:
                    self.assertNotIn(refusal, said)

    def test_a_portal_restart_binds_the_whole_set_again(self):
        folders = {c: self.folder(c) for c in "de"}
        self.start([(folders[c], ctrl_alt(c)) for c in "de"], "tray")
        self.press_until_opened("d", folders["d"])
        before = self.s.dialogs_seen()
        self.s.stop_portal()
        self.s.start_portal()
        for c in "de":
            self.press_until_opened(c, folders[c])
        self.assert_no_new_dialog(before)


@PLASMA6_CASES
class Plasma6ChangesToTheSet(PlasmaCase):
    """New, Edit and Delete bind the whole set again; Vantroo's windows on
    the session's Xvfb, where the tests click them."""
    session_options = {"hold_keyboard": True}

    def test_new_edit_and_delete_keep_every_other_key(self):
        folders = {c: self.folder(c) for c in "defk"}
        proc = self.start([(folders["d"], ctrl_alt("d")), (folders["e"], ctrl_alt("e"))],
                          options=dict(NO_CONFIRM, DClickEdits=1))
        window = self.s.wait_window("Orbelle Vantroo", proc.pid)
        self.press_until_opened("d", folders["d"])
        # The control: the portal's Activated of a key Vantroo holds is seen.
        count = len(self.s.opened())
        self.assertEqual(self.s.fires("d", "e", ctrl_alt("e"), folders["e"]),
                         [wayland.shortcut_id(ctrl_alt("d"))])
        wait_for(lambda: folders["d"] in self.s.opened()[count:], what="the control's folder")

        # New, through a request: Ctrl+Alt+F.
        client = self.s.vantroo("--new-shortcut", folders["f"], wait_ready=False)
        dialog = self.s.wait_window("New Folder Shortcut - Vantroo", proc.pid)
        self.s.press_in_window(dialog, "ctrl+alt+f")
        tray.click_in(self.s, dialog, *OK_BUTTON)
        self.assertEqual(client.wait(timeout=TIMEOUT), 0)
        for c in "fde":
            self.press_until_opened(c, folders[c])

        # Edit the first row (d, sorted first) to Ctrl+Alt+K.
        dialog = tray.open_first_row(self.s, window, proc.pid)
        tray.type_key_and_ok(self.s, dialog, "ctrl+alt+k")
        wait_for(lambda: not self.s.windows("Edit Folder Shortcut - Vantroo", proc.pid), what="dialog closed")
        for c, folder in (("k", folders["d"]), ("e", folders["e"]), ("f", folders["f"])):
            self.press_until_opened(c, folder)
        # The old key no longer reaches Vantroo at all, not only opens nothing.
        wait_for(lambda: self.s.fires("d", "e", ctrl_alt("e"), folders["e"]) == [],
                 what="Ctrl+Alt+D to fire nothing")
        self.assert_opens_nothing("d")

        # Delete the first row (d's folder, now on K): the others stay.
        tray.click_in(self.s, window, *FIRST_ROW)
        tray.click_in(self.s, window, *DELETE_BUTTON)
        wait_for(lambda: folders["d"] not in self.s.read_settings(), what="the row deleted")
        for c in "ef":
            self.press_until_opened(c, folders[c])
        wait_for(lambda: self.s.fires("k", "e", ctrl_alt("e"), folders["e"]) == [],
                 what="Ctrl+Alt+K to fire nothing")
        self.assert_opens_nothing("k")


@PLASMA6_CASES
class Plasma6FirstKeyboard(PlasmaCase):
    """The seat gets its first keyboard while Vantroo is connected to
    Xwayland, as when one is plugged in: Qt 6.8's X11 plugin crashed there."""
    session_options = {"xwayland": True, "hold_keyboard": False}

    def test_vantroo_stays_up_and_its_keys_work(self):
        d = self.folder("d")
        proc = self.start([(d, ctrl_alt("d"))], "tray")
        self.s.plug_keyboard()
        self.press_until_opened("d", d)
        # The crash came a moment after the first key.
        time.sleep(SETTLE)
        self.assertIsNone(proc.poll(), proc.stderr.read() if proc.poll() is not None else "")
        self.assertNotEqual(proc.returncode, -signal.SIGSEGV)
        self.press_until_opened("d", d)
        self.assertEqual(self.s.stop(proc), 0)


@PLASMA6_CASES
@unittest.skipUnless(PLASMA6 and wayland.asks_approval(), "KDE's back end asks nothing here (Plasma 6.7 in the sid root does)")
class Plasma67CancelledApproval(DesktopKeysTest):
    """The user cancels KDE's dialog at Vantroo's first start: the keys stay
    unbound, the list says so, and nothing asks again by itself."""

    def setUp(self):
        self.s = wayland.WaylandSession(xwayland=True, hold_keyboard=True)
        self.addCleanup(self.s.close)

    def test_the_keys_stay_unbound_and_the_list_marks_them(self):
        folders = {c: self.folder(c) for c in "de"}
        self.start([(folders[c], ctrl_alt(c)) for c in "de"], "tray",
                   while_starting=lambda: self.s.answer_dialog(False))
        self.assertEqual(self.s.dialogs_seen(), 1)
        self.assert_opens_nothing("d")
        listing = self.s.command("--list")
        self.assertEqual(listing.stdout.splitlines(),
                         ["Ctrl+Alt+D\t{}\tnot bound: not approved by the desktop".format(folders["d"]),
                          "Ctrl+Alt+E\t{}\tnot bound: not approved by the desktop".format(folders["e"])])
        time.sleep(QUIET)
        self.assertEqual(self.s.dialogs_seen(), 1)
        self.assert_opens_nothing("e")


if __name__ == "__main__":
    unittest.main()
