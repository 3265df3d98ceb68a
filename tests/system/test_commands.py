"""Commands of the real window ended from outside: the session ending while
the refusal of an edited key is on the screen must leave the working key in
the settings file."""

import signal
import unittest

import tray
from harness import KEY_FIELD, OK_BUTTON, SessionTest, ctrl_alt, shortcuts_ini


class CommandsEndedFromOutside(SessionTest):

    def test_session_end_inside_the_refusal_keeps_the_working_key(self):
        folder = self.folder("work")
        self.s.write_settings(shortcuts_ini([(folder, ctrl_alt("f"))],
                                            {"DClickEdits": 1, "ConfirmExit": 0, "RunOnStarup": 0}))
        proc = self.s.vantroo()
        window = self.s.wait_window("Orbelle Vantroo", proc.pid)

        dialog = tray.open_first_row(self.s, window, proc.pid)

        # The new key is free while typed, then another program takes it
        # before OK: Vantroo's registration is refused.
        tray.click_in(self.s, dialog, *KEY_FIELD)
        self.s.key("ctrl+alt+g")
        peer = self.s.start_sxhkd(["ctrl+alt+g"])
        self.addCleanup(peer.stop)
        peer.wait_holds("ctrl+alt+g")
        tray.click_in(self.s, dialog, *OK_BUTTON)
        box = self.s.wait_message_box(proc.pid)
        # X11 does not tell who holds a key: the message says what it always said.
        self.assertEqual(self.s.message_box_text(box), "Unable to register shortcut.  Another system shortcut "
                                                       "with the same hotkey probably exists.")

        proc.send_signal(signal.SIGTERM)  # the session ends with the message open
        self.assertEqual(proc.wait(timeout=30), 0)
        settings = self.s.read_settings()
        self.assertIn("0Path={}\n".format(folder), settings)
        self.assertIn("0ShortCut={}\n".format(ctrl_alt("f")), settings)


if __name__ == "__main__":
    unittest.main()
