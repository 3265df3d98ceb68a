"""The tray icon and its menu over StatusNotifierItem, the protocol of most
current panels: a real watcher and host on a private session bus, the
item and its D-Bus menu read and driven as a host does, and the host's
own drawing of them."""

import os
import signal
import subprocess
import unittest

import sni
import tray
from harness import SessionTest, ctrl_alt, shortcuts_ini, wait_for

ICONS = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "icons")

FIXED = ["Configure Shortcuts", "Configure Options", "About Vantroo", "-", "Help", "Exit Vantroo"]


def icon_argb(size):
    """The application's icon of that size as the item's pixmaps carry it:
    ARGB, 8 bits each, big-endian."""
    rgba = subprocess.run(["convert", os.path.join(ICONS, "vantroo-{}.png".format(size)), "rgba:-"],
                          capture_output=True, check=True, timeout=30).stdout
    argb = bytearray()
    for i in range(0, len(rgba), 4):
        argb += bytes([rgba[i + 3]]) + rgba[i:i + 3]
    return bytes(argb)


class SniTest(SessionTest):
    def setUp(self):
        super().setUp()
        sni.start(self.s)

    def start(self, entries=(), options=None):
        self.s.write_settings(shortcuts_ini(list(entries), options))
        proc = self.s.vantroo("tray")
        return proc, sni.wait_item(self.s, proc.pid)

    def test_item_has_the_title_tooltip_and_icon_and_the_host_draws_it(self):
        proc, item = self.start()
        props = sni.item_properties(self.s, item)
        self.assertEqual(props["Title"], "Vantroo")
        self.assertEqual(props["Status"], "Active")
        self.assertEqual(props["ToolTip"][2], "Orbelle Vantroo")
        # Every size of the icon is there, pixel for pixel (but for the
        # rounding of Qt's premultiplied pixels).
        pixmaps = {width: bytes(data) for width, height, data in props["IconPixmap"]}
        self.assertEqual(sorted(pixmaps), [16, 32, 48])
        for size, data in pixmaps.items():
            expected = icon_argb(size)
            self.assertEqual(len(data), len(expected))
            worst = max(abs(a - b) for a, b in zip(data, expected))
            self.assertLessEqual(worst, 2, "icon of size {}".format(size))
        wait_for(lambda: sni.icon_drawn(self.s), what="the icon in the host's bar")
        # Nothing embedded in an XEmbed tray, and the window stays hidden.
        self.assertIsNone(tray.docked_icon(self.s))
        self.assertEqual(self.s.windows("Orbelle Vantroo", proc.pid), [])

    def test_left_click_in_the_host_shows_the_window(self):
        proc, _ = self.start()
        wait_for(lambda: sni.icon_drawn(self.s), what="the icon in the host's bar")
        tray.click_at(self.s, *sni.icon_place(self.s))
        self.s.wait_window("Orbelle Vantroo", proc.pid)

    def test_menu_lists_the_folders_in_order_and_its_items_work(self):
        alpha = self.folder("alpha")
        # "&" and "_" are literal in the menu and in the opened path.
        beta = self.folder("Beta & Co_1")
        gamma = self.folder("my_docs")
        proc, item = self.start([(gamma, ctrl_alt("k")), (beta, 0), (alpha, ctrl_alt("j"))],
                                {"WarnWeakKey": 1, "ConfirmExit": 1})
        shown = {alpha: alpha + "\tCtrl+Alt+J", beta: beta, gamma: gamma + "\tCtrl+Alt+K"}
        self.assertEqual(sni.shown_labels(self.s, item), [shown[alpha], shown[beta], shown[gamma], "-"] + FIXED)
        for folder in (beta, gamma, alpha):
            sni.click_item(self.s, item, shown[folder])
        self.assertEqual(self.s.wait_opened(3), [beta, gamma, alpha])

        # A page item shows the window on its page: on the Options page Tab
        # leads to the first check box, which Space toggles.
        sni.click_item(self.s, item, "Configure Options")
        window = self.s.wait_window("Orbelle Vantroo", proc.pid)
        self.s.press_in_window(window, "Tab")
        self.s.key("space")
        # Exit ends without the question the Exit button would ask.
        sni.click_item(self.s, item, "Exit Vantroo")
        self.assertEqual(proc.wait(timeout=30), 0)
        self.assertIn("WarnWeakKey=0", self.s.read_settings())

    def test_menu_works_while_a_message_box_is_open(self):
        here = self.folder("here")
        gone = os.path.join(self.s.root, "gone")
        proc, item = self.start([(here, ctrl_alt("j")), (gone, 0)])
        sni.click_item(self.s, item, gone)
        box = self.s.wait_message_box(proc.pid)

        sni.click_item(self.s, item, here + "\tCtrl+Alt+J")
        self.assertEqual(self.s.wait_opened(1), [here])
        sni.click_item(self.s, item, "About Vantroo")
        self.s.wait_window("Orbelle Vantroo", proc.pid)
        self.assertIn(box, self.s.message_boxes(proc.pid))

        sni.click_item(self.s, item, "Exit Vantroo")
        self.assertEqual(proc.wait(timeout=30), 0)
        self.assertIn(gone, self.s.read_settings())

    def test_host_draws_the_whole_menu_at_its_first_opening_and_its_items_work(self):
        folders = [self.folder("a folder with a rather long name/and a subfolder"), self.folder("b_c")]
        _, item = self.start([(folders[0], ctrl_alt("j")), (folders[1], ctrl_alt("k"))])
        wait_for(lambda: sni.icon_drawn(self.s), what="the icon in the host's bar")

        first = sni.open_host_menu(self.s)
        tray.save_screenshot(self.s, first, os.path.join(self.s.root, "menu.png"))
        sni.close_host_menu(self.s)
        second = sni.open_host_menu(self.s)
        # At the first opening the host drew the menu it had before Vantroo
        # filled in the folders, and kept its size.
        self.assertEqual(vars(first), vars(second))
        self.assertGreater(first.width, 400)
        # The host's menu works: its second item is the second folder.
        self.s.key("Down", "Down", "Return")
        self.assertEqual(self.s.wait_opened(1), [folders[1]])

    def test_icon_comes_back_when_the_host_and_the_watcher_restart(self):
        proc, _ = self.start()
        wait_for(lambda: sni.icon_drawn(self.s), what="the icon in the host's bar")

        self.s.sni_host.send_signal(signal.SIGKILL)
        self.s.sni_host.wait()
        self.s.sni_host = sni.start_host(self.s)
        wait_for(lambda: sni.icon_drawn(self.s), what="the icon in the new host")

        for process in (self.s.sni_host, self.s.sni_watcher):
            process.send_signal(signal.SIGKILL)
            process.wait()
        wait_for(lambda: sni.WATCHER not in sni.names(self.s), what="the watcher gone")
        self.s.sni_watcher = sni.start_watcher(self.s)
        self.s.sni_host = sni.start_host(self.s)
        item = sni.wait_item(self.s, proc.pid)
        wait_for(lambda: sni.icon_drawn(self.s), what="the icon after the watcher's restart")
        self.assertIsNone(proc.poll())
        self.assertIn("Exit Vantroo", sni.shown_labels(self.s, item))


if __name__ == "__main__":
    unittest.main()
