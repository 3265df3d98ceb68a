"""The tray icon and its menu with the real executable, docked in trayer
(an XEmbed tray: without a session bus Qt embeds its icon there)."""

import os
import shutil
import unittest

import tray
from harness import SessionTest, ctrl_alt, shortcuts_ini, wait_for


class TrayTest(SessionTest):
    tray = True

    def test_icon_docks_inside_trayer_and_the_window_stays_hidden(self):
        proc = self.s.vantroo("tray")
        _, panel, icon = tray.wait_docked_icon(self.s)
        host = tray.geometry(self.s, panel)
        self.assertTrue(host.x <= icon.x and icon.x + icon.width <= host.x + host.width and
                        host.y <= icon.y and icon.y + icon.height <= host.y + host.height,
                        "icon {} outside trayer's {}".format(icon, host))
        self.assertEqual(self.s.windows("Orbelle Vantroo", proc.pid), [])

    def test_menu_lists_the_folders_in_order_and_opens_the_chosen_one(self):
        alpha = self.folder("alpha")
        # "&" must stay literal in the caption and in the opened path.
        beta = self.folder("Beta & Co")
        self.s.write_settings(shortcuts_ini([(beta, 0), (alpha, ctrl_alt("j"))]))
        self.s.vantroo("tray")

        first = tray.open_menu(self.s)
        # A real click on the first item, which is the first folder.
        tray.click_at(self.s, first.x + first.width // 2, first.y + 8)
        tray.wait_menu_closed(self.s)
        self.assertEqual(self.s.wait_opened(1), [alpha])

        # Opened again, the menu holds the same items, not twice as many.
        second = tray.open_menu(self.s)
        self.assertEqual((second.width, second.height), (first.width, first.height))
        tray.choose(self.s, 2)
        self.assertEqual(self.s.wait_opened(2), [alpha, beta])

    def test_configure_options_shows_the_window_on_the_options_page(self):
        self.s.write_settings(shortcuts_ini([], {"WarnWeakKey": 1, "ConfirmExit": 0}))
        proc = self.s.vantroo("tray")
        tray.open_menu(self.s)
        tray.choose(self.s, 2)  # Configure Shortcuts, Configure Options
        window = self.s.wait_window("Orbelle Vantroo", proc.pid)
        # On the Options page, Tab leads from the tabs to the first check
        # box, which Space toggles; on any other page the file keeps its 1.
        self.s.press_in_window(window, "Tab")
        self.s.key("space")
        tray.open_menu(self.s)
        tray.choose(self.s, 5)  # ... About Vantroo, Help, Exit Vantroo
        self.assertEqual(proc.wait(timeout=30), 0)
        self.assertIn("WarnWeakKey=0", self.s.read_settings())

    # (That its keys are free after it has gone shows nothing on X11: the
    # server frees a closed client's grabs. test_hotkeys shows Edit and
    # Delete freeing them while Vantroo runs.)
    def test_exit_saves_and_ends_without_asking(self):
        folder = self.folder("docs")
        # No RunOnStarup: the save on the way out adds it.
        self.s.write_settings(shortcuts_ini([(folder, ctrl_alt("j"))],
                                            {"ConfirmExit": 1, "WarnWeakKey": 1}))
        proc = self.s.vantroo("tray")
        self.s.key("ctrl+alt+j")
        self.s.wait_opened(1)

        tray.open_menu(self.s)
        tray.choose(self.s, 6)  # docs, Configure x3, Help, Exit Vantroo
        self.assertEqual(proc.wait(timeout=30), 0)
        self.assertIn("RunOnStarup=1", self.s.read_settings())
        self.assertTrue(os.path.exists(self.s.autostart_path()))

    def test_failed_save_at_exit_reports_and_keeps_running_with_its_keys(self):
        folder = self.folder("docs")
        self.s.write_settings(shortcuts_ini([(folder, ctrl_alt("j"))], {"ConfirmExit": 0}))
        proc = self.s.vantroo("tray")
        # The settings folder becomes a file: no write can go there, not
        # even as root.
        settings_dir = os.path.dirname(self.s.settings_path())
        shutil.rmtree(settings_dir)
        with open(settings_dir, "w") as f:
            f.write("in the way\n")

        tray.open_menu(self.s)
        tray.choose(self.s, 6)
        box = wait_for(lambda: tray.dialogs(self.s, "Vantroo", proc.pid), what="the error box")[0]
        self.assertIsNone(proc.poll())
        self.s.press_in_window(box, "Return")
        wait_for(lambda: not tray.dialogs(self.s, "Vantroo", proc.pid), what="the error box to close")

        self.s.key("ctrl+alt+j")
        self.assertEqual(self.s.wait_opened(1), [folder])
        self.assertIsNone(proc.poll())
        # Nothing else was shown meanwhile: no window, no question.
        self.assertEqual(self.s.windows("Orbelle Vantroo", proc.pid), [])
        self.assertTrue(tray.docked_icon(self.s))

    # The dialog is modal to the main window only, so the tray icon still
    # takes the click.
    def test_left_click_while_the_shortcut_dialog_is_open_brings_the_dialog_forward(self):
        proc = self.s.vantroo("tray")
        tray.open_menu(self.s)
        tray.choose(self.s, 1)  # Configure Shortcuts
        window = self.s.wait_window("Orbelle Vantroo", proc.pid)
        self.s.press_in_window(window, "Tab")  # from the tabs to New Shortcut
        self.s.key("space")
        dialog = self.s.wait_window("New Folder Shortcut - Vantroo", proc.pid)
        self.s.spawn(["xmessage", "-geometry", "700x500+150+100", "another program"])
        other = self.s.wait_window("xmessage")
        wait_for(lambda: self.s.x("xdotool", "getactivewindow").strip() == other,
                 what="the other program in front")

        tray.left_click_icon(self.s)
        wait_for(lambda: self.s.x("xdotool", "getactivewindow").strip() == dialog, timeout=10,
                 what="the dialog in front")


if __name__ == "__main__":
    unittest.main()
