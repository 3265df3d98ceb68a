#!/usr/bin/env python3
"""The tray host killed and started again, over and over: trayer (an XEmbed
tray), and a StatusNotifierItem watcher with its host (a panel that holds
both). Vantroo's icon must be back in the new tray each time, and Vantroo
keeps running with its keys."""

import os
import re
import signal
import time
import unittest

import faultlib
from faultlib import harness
import sni  # noqa: E402  (beside harness)

RESTARTS = faultlib.scale(20, 3)


class TrayRestartTest(unittest.TestCase):
    def setUp(self):
        self.s = harness.Session(tray=True)
        self.addCleanup(self.s.close)

    def icon_in_tray(self):
        """Whether the trayer panel holds Vantroo's embedded icon window."""
        tree = self.s.x("xwininfo", "-root", "-tree")
        panel = re.search(r'^(\s*)0x[0-9a-f]+ "panel": \("panel" "trayer"\)', tree, re.M)
        if not panel:
            return False
        # The icon is a window of class Vantroo somewhere below the panel.
        depth = len(panel.group(1))
        for line in tree[panel.end():].splitlines()[1:]:
            if len(line) - len(line.lstrip()) <= depth:
                return False
            if '("vantroo" "Vantroo")' in line:
                return True
        return False

    def test_icon_returns_after_each_tray_restart(self):
        folder = os.path.join(self.s.root, "folder")
        os.makedirs(folder)
        self.s.write_settings(harness.shortcuts_ini([(folder, harness.ctrl_alt("d"))]))
        proc = self.s.vantroo("tray")
        harness.wait_for(self.icon_in_tray, what="icon in the first tray")

        waits = []
        for restart in range(RESTARTS):
            self.s.tray.send_signal(signal.SIGKILL)
            self.s.tray.wait()
            harness.wait_for(lambda: not self.icon_in_tray(), what="tray gone")
            started = time.monotonic()
            self.s.start_tray()
            harness.wait_for(self.icon_in_tray, what="icon back after restart {}".format(restart + 1))
            waits.append(time.monotonic() - started)
            self.assertIsNone(proc.poll(), "Vantroo ended when the tray went away")

        self.s.key("ctrl+alt+d")
        self.assertEqual(self.s.wait_opened(1), [folder])
        waits.sort()
        faultlib.figure("tray_restart", "{} restarts, icon back every time; from tray start to icon: "
                        "median {:.2f} s, max {:.2f} s".format(RESTARTS, waits[len(waits) // 2], waits[-1]))


class StatusNotifierRestartTest(unittest.TestCase):
    def setUp(self):
        self.s = harness.Session()
        self.addCleanup(self.s.close)
        sni.start(self.s)

    def test_item_returns_after_each_watcher_and_host_restart(self):
        folder = os.path.join(self.s.root, "folder")
        os.makedirs(folder)
        self.s.write_settings(harness.shortcuts_ini([(folder, harness.ctrl_alt("d"))]))
        proc = self.s.vantroo("tray")
        sni.wait_item(self.s, proc.pid)
        harness.wait_for(lambda: sni.icon_drawn(self.s), what="icon in the first host")

        waits = []
        for restart in range(RESTARTS):
            for process in (self.s.sni_host, self.s.sni_watcher):
                process.send_signal(signal.SIGKILL)
                process.wait()
            harness.wait_for(lambda: sni.WATCHER not in sni.names(self.s), what="watcher gone")
            started = time.monotonic()
            self.s.sni_watcher = sni.start_watcher(self.s)
            self.s.sni_host = sni.start_host(self.s)
            item = sni.wait_item(self.s, proc.pid)
            harness.wait_for(lambda: sni.icon_drawn(self.s), what="icon back after restart {}".format(restart + 1))
            waits.append(time.monotonic() - started)
            self.assertIn("Exit Vantroo", sni.shown_labels(self.s, item))
            self.assertIsNone(proc.poll(), "Vantroo ended when the tray went away")

        self.s.key("ctrl+alt+d")
        self.assertEqual(self.s.wait_opened(1), [folder])
        waits.sort()
        faultlib.figure("sni_restart", "{} restarts of watcher and host, item registered and drawn again every "
                        "time; from watcher start to icon drawn: median {:.2f} s, max {:.2f} s".format(
                            RESTARTS, waits[len(waits) // 2], waits[-1]))


if __name__ == "__main__":
    unittest.main()
