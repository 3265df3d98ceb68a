"""The main window with the real executable under a window manager and a
tray: its place and page across Tray and the tray icon, the Exit question,
and the pictures of its pages and of the tray menu.

Set VANTROO_SCREENSHOTS to a folder (e.g. docs/) to keep the pictures;
otherwise they are made and checked in the session's temporary folder."""

import os
import unittest

import tray
from harness import CTRL, SHIFT, SessionTest, ctrl_alt, shortcuts_ini, wait_for

# Client-area points of the controls, from the window's fixed layout.
TRAY_BUTTON = (389 + 32, 249 + 12)
EXIT_BUTTON = (317 + 32, 249 + 12)
# Inside the page control, below its tabs and above its lower edge.
PAGE_AREA = (8, 40, 441, 190)

F5 = 0x74


def client_region(session, window, left, top, width, height):
    where = tray.geometry(session, window)
    return tray.Geometry(where.x + left, where.y + top, width, height)


def screen_size(session):
    dimensions = session.x("xdpyinfo").split("dimensions:")[1].split()[0]
    width, height = dimensions.split("x")
    return int(width), int(height)


class MainWindowTest(SessionTest):
    tray = True

    def shown_window(self, proc):
        window = self.s.wait_window("Orbelle Vantroo", proc.pid)
        # Mapped is not yet placed by the window manager: wait for the frame.
        wait_for(lambda: any(tray.frame_extents(self.s, window)), what="the window's frame")
        return window

    def test_first_shown_centred_then_keeps_its_place_and_page_across_tray(self):
        proc = self.s.vantroo()
        window = self.shown_window(proc)
        placed = tray.geometry(self.s, window)
        width, height = screen_size(self.s)
        centre_x, centre_y = placed.centre()
        self.assertLessEqual(abs(centre_x - width // 2), 2, placed)
        # The tray's panel may take its height off the usable screen.
        self.assertLessEqual(abs(centre_y - height // 2), 24, placed)

        tray.open_menu(self.s)
        tray.choose(self.s, 2)  # Configure Shortcuts, Configure Options
        self.s.xdotool("windowmove", "--sync", window, "40", "60")
        moved = wait_for(lambda: (lambda g: g if (g.x, g.y) != (placed.x, placed.y) else None)(
            tray.geometry(self.s, window)), what="the window to move")
        page = tray.stable_pixels(self.s, client_region(self.s, window, *PAGE_AREA))

        tray.click_in(self.s, window, *TRAY_BUTTON)
        wait_for(lambda: not self.s.windows("Orbelle Vantroo", proc.pid), what="Tray to hide the window")
        tray.left_click_icon(self.s)
        window = self.shown_window(proc)
        again = tray.geometry(self.s, window)
        self.assertEqual((again.x, again.y), (moved.x, moved.y))
        self.assertEqual(tray.stable_pixels(self.s, client_region(self.s, window, *PAGE_AREA)), page,
                         "the window came back on another page")

    def test_exit_asks_no_keeps_everything_yes_saves_and_ends(self):
        self.s.write_settings(shortcuts_ini([], {"ConfirmExit": 1}))
        before = self.s.read_settings()
        proc = self.s.vantroo()
        window = self.shown_window(proc)

        tray.click_in(self.s, window, *EXIT_BUTTON)
        question = self.s.wait_window("Confirmation", proc.pid)
        self.s.press_in_window(question, "Escape")  # No
        wait_for(lambda: not self.s.windows("Confirmation", proc.pid), what="the question to close")
        self.assertIsNone(proc.poll())
        self.assertTrue(self.s.windows("Orbelle Vantroo", proc.pid))
        self.assertEqual(self.s.read_settings(), before)

        tray.click_in(self.s, window, *EXIT_BUTTON)
        question = self.s.wait_window("Confirmation", proc.pid)
        self.s.press_in_window(question, "Return")  # Yes, the default
        self.assertEqual(proc.wait(timeout=30), 0)
        self.assertIn("RunOnStarup=1", self.s.read_settings())

    def test_pictures_of_the_pages_and_the_tray_menu(self):
        folder = os.environ.get("VANTROO_SCREENSHOTS") or self.s.root
        os.makedirs(folder, exist_ok=True)
        shortcuts = [
            ("/home/ada/Documents", ctrl_alt("d")),
            ("/home/ada/Downloads", ctrl_alt("w")),
            ("/srv/projects/2026/customer-archive/invoices/quarterly-reports/scanned-originals",
             SHIFT | CTRL | F5),
            ("/mnt/backup", 0),
        ]
        self.s.write_settings(shortcuts_ini(shortcuts))
        proc = self.s.vantroo()
        window = self.shown_window(proc)
        region = tray.with_frame(self.s, window)

        # The window opens on About; each menu item shows a page unlike the others.
        seen = []
        for name, downs in (("about", None), ("shortcuts", len(shortcuts) + 1),
                            ("options", len(shortcuts) + 2)):
            if downs:
                tray.open_menu(self.s)
                tray.choose(self.s, downs)
            seen.append(tray.stable_pixels(self.s, region, unlike=seen))
            tray.save_screenshot(self.s, region, os.path.join(folder, "main-window-{}.png".format(name)))

        menu = tray.open_menu(self.s)
        _, _, icon = tray.wait_docked_icon(self.s)
        left, top = min(menu.x, icon.x) - 8, min(menu.y, icon.y) - 8
        right = max(menu.x + menu.width, icon.x + icon.width)
        bottom = max(menu.y + menu.height, icon.y + icon.height)
        shot = tray.Geometry(left, top, right - left, bottom - top)
        tray.stable_pixels(self.s, shot)
        tray.save_screenshot(self.s, shot, os.path.join(folder, "tray-menu.png"))
        self.s.key("Escape")
        tray.wait_menu_closed(self.s)


if __name__ == "__main__":
    unittest.main()
