"""A folder's hot key in another program's Open or Save dialog: the dialog
goes to the folder, keeps the name typed in it and is neither accepted nor
cancelled; anywhere else the key opens the file manager as ever. Real GTK 3,
GTK 4 and Qt dialogs, real key presses, on Xvfb."""

import os
import time
import unittest

import tray
from file_dialogs import DialogSession
from harness import SETTLE, ctrl_alt, shortcuts_ini, wait_for

NO_CONFIRM = {"ConfirmExit": 0, "RunOnStarup": 0}


class FileDialogTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.s = DialogSession(tray=True)
        cls.addClassCleanup(cls.s.close)

    def setUp(self):
        self.s.clear_opened()
        base = os.path.join(self.s.root, "folders", self._testMethodName)
        self.start_folder = os.path.join(base, "start")
        self.target = os.path.join(base, "target with space & ü")
        for folder in (self.start_folder, self.target):
            os.makedirs(folder, exist_ok=True)

    def start(self, entries, options=NO_CONFIRM):
        self.s.write_settings(shortcuts_ini(entries, options))
        proc = self.s.vantroo("tray")
        self.addCleanup(self.s.stop, proc)
        return proc

    def show(self, toolkit, mode, name=""):
        dialog = self.s.dialog(toolkit, mode, self.start_folder, name)
        self.addCleanup(lambda: dialog.proc.poll() is None and dialog.proc.kill())
        if toolkit != "qt-inaccessible":
            dialog.on_the_bus()
        dialog.focus()
        dialog.wait(lambda d: d.folder() == self.start_folder or mode == "plain", "the start folder")
        if mode == "folder-typed":
            mode = "folder"
        return dialog

    def assert_left_alone(self, dialog, name):
        self.assertEqual(dialog.folder(), self.start_folder)
        if name:
            self.assertEqual(dialog.name(), name)
        self.assertEqual(dialog.responses(), [])

    def test_the_key_takes_a_focused_file_dialog_to_its_folder(self):
        # toolkit, mode, the name typed in it
        cases = [
            ("gtk3", "save", "report draft.txt"),
            ("gtk3", "open", ""),
            ("gtk4", "save", "draft.odt"),
            ("qt", "save", "notes.txt"),
            ("qt", "open", ""),
        ]
        self.start([(self.target, ctrl_alt("b"))])
        for toolkit, mode, name in cases:
            with self.subTest(toolkit=toolkit, mode=mode):
                self.s.clear_opened()
                dialog = self.show(toolkit, mode, name)
                self.s.key("ctrl+alt+b")
                dialog.wait(lambda d: d.folder() == self.target, "the folder shown")
                if name:
                    dialog.wait(lambda d: d.name() == name, "the name put back")
                time.sleep(SETTLE)
                self.assertEqual(dialog.folder(), self.target)
                if name:
                    self.assertEqual(dialog.name(), name)
                self.assertEqual(dialog.responses(), [], "the dialog was answered")
                self.assertEqual(self.s.opened(), [], "a file manager was started")
                dialog.proc.kill()
                dialog.proc.wait()

    def test_elsewhere_the_key_opens_the_file_manager_and_the_window_is_left_alone(self):
        # Windows that are no file dialog, dialogs that would take the folder
        # for their answer, and dialogs that cannot be driven.
        cases = [
            ("gtk3", "plain", ""),       # an ordinary window
            ("gtk3", "folder", ""),      # a folder chooser: its button would accept
            ("gtk3", "folder-typed", ""),  # the same with its location box open
            ("qt", "folder", ""),
            ("gtk4", "open", ""),        # GTK 4's location box shows only on typing
            ("qt-inaccessible", "save", "notes.txt"),  # Qt without accessibility
        ]
        self.start([(self.target, ctrl_alt("b"))])
        for toolkit, mode, name in cases:
            with self.subTest(toolkit=toolkit, mode=mode):
                self.s.clear_opened()
                dialog = self.show(toolkit, mode, name)
                self.s.key("ctrl+alt+b")
                self.assertEqual(self.s.wait_opened(1), [self.target])
                time.sleep(SETTLE)
                self.assertEqual(self.s.opened(), [self.target])
                if mode != "plain":
                    self.assert_left_alone(dialog, name)
                dialog.proc.kill()
                dialog.proc.wait()

    def test_with_the_option_off_the_key_opens_the_file_manager(self):
        self.start([(self.target, ctrl_alt("b"))], dict(NO_CONFIRM, SwitchFileDialogs=0))
        dialog = self.show("gtk3", "save", "kept.txt")
        self.s.key("ctrl+alt+b")
        self.assertEqual(self.s.wait_opened(1), [self.target])
        time.sleep(SETTLE)
        self.assert_left_alone(dialog, "kept.txt")

    def test_a_missing_folder_is_reported_and_the_dialog_left_as_it_was(self):
        missing = os.path.join(self.s.root, "gone")
        proc = self.start([(missing, ctrl_alt("b"))])
        dialog = self.show("gtk3", "save", "kept.txt")
        self.s.key("ctrl+alt+b")
        box = self.s.wait_message_box(proc.pid)
        self.s.press_in_window(box, "Return")
        wait_for(lambda: not self.s.message_boxes(proc.pid), what="message closed")
        time.sleep(SETTLE)
        self.assert_left_alone(dialog, "kept.txt")
        self.assertEqual(self.s.opened(), [])

    def test_the_tray_menus_folder_goes_to_the_dialog_focused_before_the_menu(self):
        # Vantroo itself on the accessibility bus too, as with a screen
        # reader running, its menu open while it looks.
        self.s.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        try:
            self.start([(self.target, 0)])
        finally:
            del self.s.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
        dialog = self.show("gtk3", "save", "from the menu.txt")
        tray.open_menu(self.s)
        tray.choose(self.s, 1)
        dialog.wait(lambda d: d.folder() == self.target, "the folder shown")
        dialog.wait(lambda d: d.name() == "from the menu.txt", "the name put back")
        time.sleep(SETTLE)
        self.assertEqual(dialog.responses(), [])
        self.assertEqual(self.s.opened(), [])


if __name__ == "__main__":
    unittest.main()
