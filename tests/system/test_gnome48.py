"""Hot keys on GNOME 48 and later through its GlobalShortcuts portal
(xdg-desktop-portal with GNOME's back end, GNOME Settings' approval dialog),
headless, as the Debian 13 root (GNOME 48) and the sid root (GNOME 51) run
it (scripts/test-debian-root.sh): Vantroo as its package installs it, keys
through mutter's RemoteDesktop, every approval dialog counted."""

import os
import time
import unittest

import gnome
import tray
from harness import (CANCEL_BUTTON, DELETE_BUTTON, FIRST_ROW, NO_CONFIRM, QT_PORTAL_LOGGING, QT_PORTAL_REFUSALS,
                     SETTLE, TIMEOUT, DesktopKeysTest, ctrl_alt, desktop_cases, portal_shortcut_id, wait_for)

# Long enough for GNOME to show a dialog that a bind would bring: it shows
# one well under a second after the portal is asked.
QUIET = max(3 * SETTLE, 3.0)


@desktop_cases("gnome48", gnome.has_global_shortcuts(),
               "GNOME 48's GlobalShortcuts back end is not installed (the Debian 13 root has it)")
class Gnome48GlobalShortcuts(DesktopKeysTest):
    """A session of its own for each case: GNOME keeps what the user
    approved, and each case starts from nothing approved."""

    def setUp(self):
        self.s = gnome.GnomeSession(global_shortcuts=True)
        self.addCleanup(self.s.close)

    def start(self, entries, *args, options=NO_CONFIRM, accept=None):
        """Starts Vantroo; with accept (True or False), answers the approval
        dialog that its start-up waits for."""
        answer = None if accept is None else lambda: self.s.answer_dialog(accept)
        return super().start(entries, *args, options=options, while_starting=answer)

    def new_dialogs_after_quiet(self, before):
        """The dialogs shown since before was counted, once GNOME has had
        time to show any more."""
        time.sleep(QUIET)
        return self.s.dialogs_seen() - before

    def type_shortcut(self, proc, title, combination):
        """Types combination into the shortcut dialog titled title and
        presses OK."""
        tray.type_key_and_ok(self.s, self.s.wait_window(title, proc.pid), combination)

    def test_one_dialog_at_the_first_start_none_at_the_second(self):
        folders = {c: self.folder(c) for c in "def"}
        entries = [(folders[c], ctrl_alt(c)) for c in "def"]
        before = self.s.dialogs_seen()
        self.s.env["QT_LOGGING_RULES"] = QT_PORTAL_LOGGING
        proc = self.start(entries, "tray", accept=True)
        del self.s.env["QT_LOGGING_RULES"]
        self.assertEqual(self.new_dialogs_after_quiet(before), 1)
        for c in "def":
            self.press_until_opened(c, folders[c])
        self.assertEqual(self.s.stop(proc), 0)
        # Qt (6.11) registers Vantroo with the portal by its desktop file.
        said = proc.stderr.read()
        for refusal in QT_PORTAL_REFUSALS:
            self.assertNotIn(refusal, said)

        before = self.s.dialogs_seen()
        self.start(entries, "tray")
        for c in "fed":
            self.press_until_opened(c, folders[c])
        self.assertEqual(self.new_dialogs_after_quiet(before), 0)

    def test_new_edit_and_delete_ask_once_each_and_keep_every_other_key(self):
        folders = {c: self.folder(c) for c in "degk"}
        proc = self.start([(folders["d"], ctrl_alt("d")), (folders["e"], ctrl_alt("e"))],
                          options=dict(NO_CONFIRM, DClickEdits=1), accept=True)
        window = self.s.wait_window("Orbelle Vantroo", proc.pid)
        self.press_until_opened("d", folders["d"])
        # The control: the portal's Activated of a key Vantroo holds is seen.
        count = len(self.s.opened())
        self.assertEqual(self.s.fires("d", "e", ctrl_alt("e"), folders["e"]),
                         [portal_shortcut_id(ctrl_alt("d"))])
        wait_for(lambda: folders["d"] in self.s.opened()[count:], what="the control's folder")

        # New, through a request: Ctrl+Alt+G, one dialog.
        before = self.s.dialogs_seen()
        client = self.s.vantroo("--new-shortcut", folders["g"], wait_ready=False)
        self.type_shortcut(proc, "New Folder Shortcut - Vantroo", "ctrl+alt+g")
        self.s.answer_dialog(accept=True)
        self.assertEqual(client.wait(timeout=TIMEOUT), 0)
        self.assertEqual(self.new_dialogs_after_quiet(before), 1)
        for c in "gde":
            self.press_until_opened(c, folders[c])

        # Edit the first row (d) to Ctrl+Alt+K: one dialog, since the set
        # holds an id GNOME has not seen (a set with a new id is asked for
        # once; the same ids again are not).
        before = self.s.dialogs_seen()
        tray.open_first_row(self.s, window, proc.pid)
        self.type_shortcut(proc, "Edit Folder Shortcut - Vantroo", "ctrl+alt+k")
        self.s.answer_dialog(accept=True)
        self.assertEqual(self.new_dialogs_after_quiet(before), 1)
        for c, folder in (("k", folders["d"]), ("e", folders["e"]), ("g", folders["g"])):
            self.press_until_opened(c, folder)
        # The old key no longer reaches Vantroo at all, not only opens nothing.
        wait_for(lambda: self.s.fires("d", "e", ctrl_alt("e"), folders["e"]) == [],
                 what="Ctrl+Alt+D to fire nothing")
        self.assert_opens_nothing("d")

        # Delete the first row (d's folder, now on K): no new key, no dialog.
        before = self.s.dialogs_seen()
        tray.click_in(self.s, window, *FIRST_ROW)
        tray.click_in(self.s, window, *DELETE_BUTTON)
        wait_for(lambda: folders["d"] not in self.s.read_settings(), what="the row deleted")
        self.assertEqual(self.new_dialogs_after_quiet(before), 0)
        for c in "eg":
            self.press_until_opened(c, folders[c])
        wait_for(lambda: self.s.fires("k", "e", ctrl_alt("e"), folders["e"]) == [],
                 what="Ctrl+Alt+K to fire nothing")
        self.assert_opens_nothing("k")

    def test_a_cancelled_dialog_refuses_the_key_as_not_approved_and_asks_no_more(self):
        d, h = self.folder("d"), self.folder("h")
        proc = self.start([(d, ctrl_alt("d"))], accept=True)
        self.s.wait_window("Orbelle Vantroo", proc.pid)
        self.press_until_opened("d", d)

        before = self.s.dialogs_seen()
        client = self.s.vantroo("--new-shortcut", h, wait_ready=False)
        self.type_shortcut(proc, "New Folder Shortcut - Vantroo", "ctrl+alt+h")
        self.s.answer_dialog(accept=False)
        # The one box titled "Vantroo" here is the refusal (questions bear
        # titles of their own).
        box = self.s.wait_message_box(proc.pid)
        self.assertEqual(self.s.message_boxes(proc.pid), [box])
        self.assertEqual(self.s.message_box_text(box),
                         "Unable to register shortcut.  Ctrl+Alt+H was not approved by the desktop.")
        self.s.xdotool("windowactivate", "--sync", box)
        self.s.key("Return")
        dialog = self.s.wait_window("New Folder Shortcut - Vantroo", proc.pid)
        tray.click_in(self.s, dialog, *CANCEL_BUTTON)
        self.assertEqual(client.wait(timeout=TIMEOUT), 0)
        # Asked once, not again and again.
        self.assertEqual(self.new_dialogs_after_quiet(before), 1)
        self.assertNotIn(h, self.s.read_settings())
        self.assert_opens_nothing("h")
        self.press_until_opened("d", d)

    def test_a_portal_restart_binds_the_set_again_without_asking(self):
        folders = {c: self.folder(c) for c in "de"}
        self.start([(folders[c], ctrl_alt(c)) for c in "de"], "tray", accept=True)
        self.press_until_opened("d", folders["d"])
        before = self.s.dialogs_seen()
        self.s.stop_portal()
        self.s.start_portal()
        for c in "de":
            self.press_until_opened(c, folders[c])
        self.assertEqual(self.new_dialogs_after_quiet(before), 0)


@desktop_cases("gnome48", gnome.has_global_shortcuts(),
               "GNOME 48's GlobalShortcuts back end is not installed (the Debian roots have it)")
class GnomeApprovalNotGiven(DesktopKeysTest):
    """The user cancels GNOME's dialog at Vantroo's first start, or leaves it
    unanswered: the keys stay unbound, the list says so, and nothing asks
    again by itself."""

    def setUp(self):
        self.s = gnome.GnomeSession(global_shortcuts=True)
        self.addCleanup(self.s.close)

    def assert_unbound_and_asked_once(self, folders, state):
        self.assert_opens_nothing("d")
        self.assertEqual(self.s.command("--list").stdout.splitlines(),
                         ["Ctrl+Alt+{}\t{}\t{}".format(c.upper(), folders[c], state) for c in "de"])
        time.sleep(QUIET)
        self.assertEqual(self.s.dialogs_seen(), 1)

    def test_a_cancelled_dialog_leaves_the_keys_unbound(self):
        folders = {c: self.folder(c) for c in "de"}
        self.start([(folders[c], ctrl_alt(c)) for c in "de"], "tray",
                   while_starting=lambda: self.s.answer_dialog(False))
        self.assert_unbound_and_asked_once(folders, "not bound: not approved by the desktop")

    def test_a_dialog_answered_late_holds_up_nothing_and_its_keys_work_from_then_on(self):
        folders = {c: self.folder(c) for c in "de"}
        # Vantroo takes requests while GNOME's dialog waits for the user.
        started = time.monotonic()
        self.start([(folders[c], ctrl_alt(c)) for c in "de"], "tray", while_starting=self.s.wait_dialog)
        self.assertEqual(len(self.s.approval_dialogs()), 1)
        self.assert_unbound_and_asked_once(folders, "awaiting approval")
        # Held past the two minutes after which Vantroo once gave up on it.
        time.sleep(max(0.0, 125 - (time.monotonic() - started)))
        self.assertEqual(self.s.dialogs_seen(), 1, "nothing asked again by itself")
        self.s.answer_dialog(True)
        for c in "de":
            self.press_until_opened(c, folders[c])
        self.assertEqual(self.s.command("--list").stdout.splitlines(),
                         ["Ctrl+Alt+{}\t{}".format(c.upper(), folders[c]) for c in "de"])


if __name__ == "__main__":
    unittest.main()
