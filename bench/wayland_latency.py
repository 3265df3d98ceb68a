#!/usr/bin/env python3
"""Hot-key latency on a KDE Plasma Wayland session (KWin, the real portals),
against the floor: the portal's Activated signal reaching a bare client.

Run by hand (see bench/README.md):
    VANTROO_EXE=build-release/vantroo VANTROO_FAKE_KEY=build-release/tests/fake_key \\
        python3 bench/wayland_latency.py
With --plasma6 (KWin 6, in the Debian 13 root: scripts/debian13-root.sh exec ...)
Vantroo runs on KWin's Xwayland and the presses go through one fake keyboard
that stays plugged in.

Each press goes through KWin's fake-input protocol (the wall-clock time is
taken as the presses are sent). Two arrival times per press:
  floor   - the Activated signal as dbus-monitor, a bare client of the same
            bus, receives it;
  vantroo - the first instruction of the folder handler Vantroo starts (the
            recorder of key_latency.py, reached through GIO's default
            application for inode/directory).
"""

import argparse
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "system"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wayland  # noqa: E402
from harness import ctrl_alt, shortcuts_ini, wait_for  # noqa: E402
from key_latency import install_time_recorder, percentile  # noqa: E402


class ActivatedMonitor:
    """Wall-clock arrival times of the portal's Activated signals."""

    def __init__(self, env):
        self.times = []
        self.proc = subprocess.Popen(
            ["dbus-monitor", "--session",
             "type='signal',interface='org.freedesktop.portal.GlobalShortcuts',member='Activated'"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if "member=Activated" in line:
                self.times.append(time.time_ns())

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--presses", type=int, default=40)
    parser.add_argument("--plasma6", action="store_true")
    args = parser.parse_args()

    s = wayland.WaylandSession(xwayland=args.plasma6, hold_keyboard=args.plasma6)
    try:
        work = os.path.join(s.root, "bench")
        os.makedirs(work)
        log, _ = install_time_recorder(s, work)
        folder = os.path.join(work, "folder")
        os.makedirs(folder)
        s.write_settings(shortcuts_ini([(folder, ctrl_alt("d"))]))
        vantroo = s.vantroo("tray")
        monitor = ActivatedMonitor(s.env)
        time.sleep(0.5)

        def handler_times():
            try:
                with open(log) as f:
                    return [int(line.split(" ", 1)[0]) for line in f]
            except FileNotFoundError:
                return []

        floor, total, missed = [], [], 0
        for i in range(args.presses + 3):
            seen_handler, seen_signal = len(handler_times()), len(monitor.times)
            sent = s.press_ctrl_alt("d", timed=True)
            try:
                done = wait_for(lambda: handler_times()[seen_handler:], timeout=10, interval=0.001)
            except AssertionError:
                missed += 1
                continue
            if i < 3:  # warm-up
                continue
            total.append((done[0] - sent) / 1e6)
            if len(monitor.times) > seen_signal:
                floor.append((monitor.times[seen_signal] - sent) / 1e6)
            time.sleep(0.15)
        monitor.close()
        s.stop(vantroo)

        print("{} presses, {} missed".format(args.presses, missed))
        print("| | median | p90 | max |")
        print("|---|---|---|---|")
        for name, values in (("Activated reaching a bare client (floor)", floor),
                             ("key press to Vantroo's folder handler", total)):
            if values:
                print("| {} | {:.1f} ms | {:.1f} ms | {:.1f} ms |".format(
                    name, statistics.median(values), percentile(values, 0.9), max(values)))
        if floor and total:
            print("Vantroo's own share (median handler - median floor): {:.1f} ms".format(
                statistics.median(total) - statistics.median(floor)))
    finally:
        s.close()


if __name__ == "__main__":
    main()
