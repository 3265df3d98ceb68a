"""Global hot keys of the running Vantroo, pressed for real through XTest."""

import os
import signal
import subprocess
import time
import unittest

import tray
from harness import (DELETE_BUTTON, FIRST_ROW, NO_CONFIRM, SETTLE, VANTROO, SharedSessionTest, ctrl_alt, shortcuts_ini,
                     wait_for)


def zombie_children(pid):
    children = []
    for task in os.listdir("/proc/{}/task".format(pid)):
        with open("/proc/{}/task/{}/children".format(pid, task)) as f:
            children += f.read().split()
    zombies = []
    for child in children:
        try:
            with open("/proc/{}/stat".format(child)) as f:
                # The state follows the command name, which is in parentheses.
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    zombies.append(child)
        except FileNotFoundError:
            pass
    return zombies


class HotKeyTest(SharedSessionTest):

    def start(self, entries):
        self.s.write_settings(shortcuts_ini(entries))
        proc = self.s.vantroo("tray")
        self.addCleanup(self.s.stop, proc)
        return proc

    def test_key_opens_its_folder_whatever_the_locks(self):
        folder = self.folder("a b & c")
        self.start([(folder, ctrl_alt("d"))])
        self.addCleanup(self.s.set_lock, "Num Lock", False)
        self.addCleanup(self.s.set_lock, "Caps Lock", False)
        for locks in ((), ("Caps Lock",), ("Num Lock",), ("Caps Lock", "Num Lock")):
            with self.subTest(locks=locks):
                for lock in ("Caps Lock", "Num Lock"):
                    self.s.set_lock(lock, lock in locks)
                self.s.clear_opened()
                self.s.key("ctrl+alt+d", clear_modifiers=False)
                self.assertEqual(self.s.wait_opened(1), [folder])

    def test_two_keys_for_one_folder_each_open_it(self):
        folder = self.folder("same")
        proc = self.start([(folder, ctrl_alt("d")), (folder, ctrl_alt("e"))])
        self.s.key("ctrl+alt+d")
        self.assertEqual(self.s.wait_opened(1), [folder])
        self.s.key("ctrl+alt+e")
        self.assertEqual(self.s.wait_opened(2), [folder, folder])
        # Nothing more may come: no second open per press, and the handlers,
        # which have ended by now, are not left as zombies.
        time.sleep(SETTLE)
        self.assertEqual(self.s.opened(), [folder, folder])
        self.assertEqual(zombie_children(proc.pid), [])

    def test_folder_handler_inherits_only_the_standard_descriptors(self):
        # Vantroo starts handlers without closing its descriptors, so each
        # one it holds must be close-on-exec. The handler execs into sleep,
        # whose open descriptors are then exactly what it inherited; it is
        # started while the window, a request's connection and
        # its dialog are all open.
        pids = self.s.set_lingering_folder_handler("inherit")
        self.addCleanup(self.s.set_folder_handler, self.s.recorder + " %f")
        self.s.write_settings(shortcuts_ini([(self.folder("f"), ctrl_alt("d"))]))
        proc = self.s.vantroo()
        self.addCleanup(self.s.stop, proc)
        self.s.wait_window("Orbelle Vantroo", proc.pid)
        client = subprocess.Popen([VANTROO, "--new-shortcut", self.folder("asked")], env=self.s.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(client.wait, 10)
        self.addCleanup(client.kill)
        self.s.wait_window("New Folder Shortcut - Vantroo", proc.pid)
        # Out of the key field, which would take Vantroo's own key as typed.
        self.s.key("shift+Tab")

        self.s.key("ctrl+alt+d")
        pid = int(wait_for(lambda: os.path.exists(pids) and open(pids).read(), what="handler"))
        self.addCleanup(os.kill, pid, signal.SIGKILL)
        def command():
            with open("/proc/{}/comm".format(pid)) as f:
                return f.read().strip()
        wait_for(lambda: command() == "sleep", what="the handler's exec")
        inherited = {int(fd): os.readlink("/proc/{}/fd/{}".format(pid, fd))
                     for fd in os.listdir("/proc/{}/fd".format(pid))}
        self.assertEqual(sorted(inherited), [0, 1, 2], inherited)

    def test_missing_folder_shows_message_and_opens_nothing(self):
        missing = os.path.join(self.s.root, "gone")
        present = self.folder("present")
        proc = self.start([(missing, ctrl_alt("d")), (present, ctrl_alt("e"))])
        self.s.key("ctrl+alt+d")
        box = self.s.wait_message_box(proc.pid)
        # Hot keys keep working while the message is open.
        self.s.key("ctrl+alt+e")
        self.assertEqual(self.s.wait_opened(1), [present])
        self.s.press_in_window(box, "Return")
        wait_for(lambda: not self.s.message_boxes(proc.pid), what="message closed")
        # The shortcut stays: its key shows the message again.
        self.s.key("ctrl+alt+d")
        box = self.s.wait_message_box(proc.pid)
        self.s.press_in_window(box, "Return")
        wait_for(lambda: not self.s.message_boxes(proc.pid), what="message closed")
        time.sleep(SETTLE)
        self.assertEqual(self.s.opened(), [present])
        self.assertIsNone(proc.poll())

    def test_key_held_by_another_client_stays_there(self):
        peer = self.s.start_sxhkd(["ctrl+alt+x"])
        self.addCleanup(peer.stop)
        peer.wait_holds("ctrl+alt+x")
        taken = self.folder("taken")
        free = self.folder("free")
        proc = self.start([(taken, ctrl_alt("x")), (free, ctrl_alt("d"))])
        self.s.key("ctrl+alt+x")
        wait_for(lambda: peer.presses() == ["ctrl+alt+x"], what="sxhkd's command")
        self.s.key("ctrl+alt+d")
        self.assertEqual(self.s.wait_opened(1), [free])
        time.sleep(SETTLE)
        self.assertEqual(self.s.opened(), [free])
        self.assertEqual(peer.presses(), ["ctrl+alt+x"])
        # Refused at load without a word.
        self.assertEqual(self.s.message_boxes(proc.pid), [])

    def test_edit_and_delete_free_the_old_key_for_other_programs_at_once(self):
        d, e = self.folder("d"), self.folder("e")
        self.s.write_settings(shortcuts_ini([(d, ctrl_alt("d")), (e, ctrl_alt("e"))],
                                            dict(NO_CONFIRM, DClickEdits=1)))
        proc = self.s.vantroo()
        self.addCleanup(self.s.stop, proc)
        window = self.s.wait_window("Orbelle Vantroo", proc.pid)
        self.s.key("ctrl+alt+d")
        self.assertEqual(self.s.wait_opened(1), [d])

        # Edit the first row (d) to Ctrl+Alt+K: Ctrl+Alt+D is free for
        # another program while Vantroo runs on.
        dialog = tray.open_first_row(self.s, window, proc.pid)
        tray.type_key_and_ok(self.s, dialog, "ctrl+alt+k")
        wait_for(lambda: not self.s.windows("Edit Folder Shortcut - Vantroo", proc.pid), what="dialog closed")
        self.s.key("ctrl+alt+k")
        self.assertEqual(self.s.wait_opened(2), [d, d])
        self.addCleanup(self.s.wait_key_free("ctrl+alt+d").stop)

        # Delete the first row (d's folder, now on K): Ctrl+Alt+K is free too.
        tray.click_in(self.s, window, *FIRST_ROW)
        tray.click_in(self.s, window, *DELETE_BUTTON)
        wait_for(lambda: d not in self.s.read_settings(), what="the row deleted")
        self.addCleanup(self.s.wait_key_free("ctrl+alt+k").stop)
        self.s.key("ctrl+alt+e")
        self.assertEqual(self.s.wait_opened(3), [d, d, e])
        self.assertIsNone(proc.poll())

    def test_held_key_opens_once(self):
        self.s.x("xset", "r", "on")
        self.assertRegex(self.s.x("xset", "q"), r"auto repeat:\s+on")
        hold = 1.5  # well past the server's repeat delay (660 ms), ~20 repeats

        def hold_key(combination):
            self.s.xdotool("keydown", combination)
            try:
                time.sleep(hold)
            finally:
                self.s.xdotool("keyup", combination)

        # The control: the server does repeat a key held through XTest, so
        # the single open below is Vantroo's doing.
        peer = self.s.start_sxhkd(["ctrl+alt+x"])
        self.addCleanup(peer.stop)
        peer.wait_holds("ctrl+alt+x")
        hold_key("ctrl+alt+x")
        wait_for(lambda: len(peer.presses()) > 1, what="repeated presses at sxhkd")

        folder = self.folder("held")
        self.start([(folder, ctrl_alt("d"))])
        hold_key("ctrl+alt+d")
        self.s.wait_opened(1)
        time.sleep(SETTLE)
        self.assertEqual(self.s.opened(), [folder])


if __name__ == "__main__":
    unittest.main()
