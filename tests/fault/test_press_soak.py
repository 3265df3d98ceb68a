#!/usr/bin/env python3
"""Many hot-key presses, each opening a folder through an opener that exits
at once: every press opens its folder once, no zombie is left (ps --ppid),
and the open descriptors (/proc/pid/fd) and the resident memory (VmRSS) stay
where they were after a warm-up."""

import os
import time
import unittest

import faultlib
from faultlib import harness

PRESSES = faultlib.scale(10000, 600)
BATCH = 100
# GLib starts its worker threads (each with an eventfd) once presses come
# fast, and the heap takes its working size: figures count from here on.
WARM_UP = 300
# Over the second half of the presses: a leak of 100 bytes a press shows as
# 500 kB in a full run; heap pages freed back and taken again move VmRSS by
# a few hundred kB at most.
RSS_SLACK_KB = faultlib.scale(1024, 512)


class PressSoakTest(unittest.TestCase):
    def setUp(self):
        self.s = harness.Session()
        self.addCleanup(self.s.close)

    def press(self, count, total, samples=None):
        for start in range(0, count, BATCH):
            n = min(BATCH, count - start)
            self.s.xdotool("key", "--delay", "4", *["ctrl+alt+d"] * n)
            total += n
            harness.wait_for(lambda: len(self.s.opened()) >= total, timeout=120,
                             what="{} opens (have {})".format(total, len(self.s.opened())))
            self.zombie_peak = max(self.zombie_peak, len(faultlib.zombies(self.pid)))
            if samples is not None:
                samples.append(self.settled())
        return total

    def settled(self):
        """Descriptors, VmRSS (kB) and threads once the last openers have ended."""
        harness.wait_for(lambda: not faultlib.children(self.pid), what="openers ended")
        time.sleep(0.2)
        self.fd_targets = faultlib.fd_targets(self.pid)
        return (faultlib.fd_count(self.pid), faultlib.status_field(self.pid, "VmRSS"),
                faultlib.status_field(self.pid, "Threads"))

    def test_presses_leave_no_zombies_and_no_growth(self):
        folder = os.path.join(self.s.root, "folder")
        os.makedirs(folder)
        self.s.write_settings(harness.shortcuts_ini([(folder, harness.ctrl_alt("d"))]))
        proc = self.s.vantroo("tray")
        self.pid = proc.pid
        self.zombie_peak = 0

        total = self.press(WARM_UP, 0)
        fds0, rss0, threads0 = self.settled()
        samples = []
        started = time.monotonic()
        total = self.press(PRESSES, total, samples)
        took = time.monotonic() - started
        mid = samples[len(samples) // 2 - 1]
        late = samples[len(samples) // 2:]
        fds1, rss1, threads1 = samples[-1]

        time.sleep(harness.SETTLE)
        opened = self.s.opened()
        self.assertEqual(len(opened), WARM_UP + PRESSES, "each press opens its folder once")
        self.assertEqual(set(opened), {folder})
        self.assertEqual(faultlib.zombies(self.pid), [])
        self.assertEqual(max(s[0] for s in late), mid[0],
                         "open descriptors grew: now {}".format(self.fd_targets))
        self.assertEqual(max(s[2] for s in late), mid[2], "threads grew")
        self.assertLess(rss1 - mid[1], RSS_SLACK_KB,
                        "VmRSS grew from {} kB to {} kB over the second half".format(mid[1], rss1))
        self.assertEqual(self.s.stop(proc), 0)
        faultlib.figure("press_soak", "{} presses in {:.0f} s ({:.0f}/s), each opened its folder once; "
                        "zombies: 0 after, at most {} at a batch end (ps --ppid); after warm-up / "
                        "half-way / end: descriptors {} / {} / {}, threads {} / {} / {}, VmRSS {} / {} / "
                        "{} kB".format(PRESSES, took, PRESSES / took, self.zombie_peak, fds0, mid[0], fds1,
                                       threads0, mid[2], threads1, rss0, mid[1], rss1))


if __name__ == "__main__":
    unittest.main()
