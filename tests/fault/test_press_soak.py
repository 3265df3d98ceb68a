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
# Over the second half of the presses: a leak of 200 bytes a press passes
# this in a full run; heap pages freed back and taken again move VmRSS by a
# few hundred kB. The quick run checks zombies and descriptors; its VmRSS
# bound only catches gross leaks.
RSS_SLACK_KB = 1024
# A GLib pool worker that starts late brings its stack and malloc arena.
THREAD_RSS_KB = 1024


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

    def figures(self):
        targets = faultlib.fd_targets(self.pid)
        other = [t for t in targets if t != "anon_inode:[eventfd]"]
        return {"fds": other, "eventfds": len(targets) - len(other),
                "threads": faultlib.status_field(self.pid, "Threads"),
                "rss": faultlib.status_field(self.pid, "VmRSS")}

    def settled(self):
        """Figures once the last openers have ended and Vantroo has come to
        rest: the descriptors other than eventfds, the eventfds, the threads
        and VmRSS (kB). At rest means the same descriptors and threads over
        0.2 s: a GLib worker thread that is still ending, or a descriptor
        of a launch still closing, would otherwise be counted."""
        harness.wait_for(lambda: not faultlib.children(self.pid), what="openers ended")
        last = [None]

        def at_rest():
            now = self.figures()
            same = last[0] is not None and all(now[k] == last[0][k] for k in ("fds", "eventfds", "threads"))
            last[0] = now
            return same and now
        return harness.wait_for(at_rest, interval=0.2, what="Vantroo at rest")

    def test_presses_leave_no_zombies_and_no_growth(self):
        folder = os.path.join(self.s.root, "folder")
        os.makedirs(folder)
        self.s.write_settings(harness.shortcuts_ini([(folder, harness.ctrl_alt("d"))]))
        proc = self.s.vantroo("tray")
        self.pid = proc.pid
        self.zombie_peak = 0

        total = self.press(WARM_UP, 0)
        samples = [self.settled()]
        started = time.monotonic()
        total = self.press(PRESSES, total, samples)
        took = time.monotonic() - started
        half = len(samples) // 2
        early, late, mid, end = samples[:half], samples[half:], samples[half - 1], samples[-1]
        trend = " ".join("{}/{}/{}".format(len(s["fds"]) + s["eventfds"], s["threads"], s["rss"])
                         for s in samples)
        print("descriptors/threads/VmRSS kB after warm-up and each batch:", trend, flush=True)

        time.sleep(harness.SETTLE)
        opened = self.s.opened()
        self.assertEqual(len(opened), WARM_UP + PRESSES, "each press opens its folder once")
        self.assertEqual(set(opened), {folder})
        self.assertEqual(faultlib.zombies(self.pid), [])
        # GLib's worker threads come and go with the load, each with its
        # eventfd; every other descriptor must stay the same one, and no
        # eventfd may outlive its thread.
        for s in late:
            self.assertEqual(s["fds"], mid["fds"], "descriptors changed")
            self.assertEqual(s["eventfds"] - s["threads"], mid["eventfds"] - mid["threads"],
                             "eventfds without their threads")
        # A pool worker may start late; a thread per press would pass this.
        self.assertLessEqual(max(s["threads"] for s in late), max(s["threads"] for s in early) + 2,
                             "threads grew")
        late_workers = max(0, end["threads"] - mid["threads"])
        self.assertLess(end["rss"] - mid["rss"], RSS_SLACK_KB + THREAD_RSS_KB * late_workers,
                        "VmRSS grew from {} kB to {} kB over the second half".format(mid["rss"], end["rss"]))
        self.assertEqual(self.s.stop(proc), 0)
        faultlib.figure("press_soak", "{} presses in {:.0f} s ({:.0f}/s), each opened its folder once; "
                        "zombies: 0 after, at most {} at a batch end (ps --ppid); after warm-up / "
                        "half-way / end: descriptors {} / {} / {}, threads {} / {} / {}, VmRSS {} / {} / "
                        "{} kB".format(PRESSES, took, PRESSES / took, self.zombie_peak,
                                       *(len(s["fds"]) + s["eventfds"] for s in (samples[0], mid, end)),
                                       *(s["threads"] for s in (samples[0], mid, end)),
                                       *(s["rss"] for s in (samples[0], mid, end))))


if __name__ == "__main__":
    unittest.main()
