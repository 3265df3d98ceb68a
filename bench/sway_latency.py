#!/usr/bin/env python3
"""Hot-key latency on sway: a press of Vantroo's key to its folder handler,
beside sway starting the same handler itself through an `exec` binding.

Run by hand (see bench/README.md):
    VANTROO_EXE=build-release/vantroo python3 bench/sway_latency.py

A headless sway 1.7 of the end-to-end tests; keys through a virtual keyboard
(wtype), Ctrl+Alt+D for Vantroo, Ctrl+Alt+X for sway's own `exec` of the
recorder of key_latency.py. Both are timed from the same point: sway's
binding event reaching a bare subscriber of its IPC socket (sway has matched
the key then), to the first instruction of the handler.
"""

import argparse
import json
import os
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "system"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sway  # noqa: E402
from harness import ctrl_alt, shortcuts_ini, wait_for  # noqa: E402
from key_latency import install_time_recorder, percentile  # noqa: E402


class BindingMonitor:
    """Wall-clock arrival times of sway's binding events, with their commands."""

    def __init__(self, path):
        self.events = []
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.connect(path)
        payload = b'["binding"]'
        self.sock.sendall(b"i3-ipc" + struct.pack("=II", len(payload), 2) + payload)
        self._message()  # the subscription's reply
        threading.Thread(target=self._read, daemon=True).start()

    def _exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def _message(self):
        length, kind = struct.unpack("=II", self._exactly(14)[6:])
        return kind, self._exactly(length)

    def _read(self):
        try:
            while True:
                _, payload = self._message()
                now = time.time_ns()
                self.events.append((now, json.loads(payload)["binding"]["command"]))
        except (EOFError, OSError):
            pass

    def close(self):
        self.sock.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--presses", type=int, default=30)
    args = parser.parse_args()

    root_config = "xwayland disable\n"
    s = sway.SwaySession(root_config)
    try:
        work = os.path.join(s.root, "bench")
        os.makedirs(work)
        log, recorder = install_time_recorder(s, work)
        folders = {"vantroo": os.path.join(work, "vantroo"), "sway": os.path.join(work, "sway")}
        for folder in folders.values():
            os.makedirs(folder)
        # sway's own launch of the same handler, as a user's config has it.
        result = s.swaymsg("bindsym --no-repeat ctrl+alt+x exec {} {} {}".format(recorder, log, folders["sway"]))
        assert result.returncode == 0, result.stdout
        s.write_settings(shortcuts_ini([(folders["vantroo"], ctrl_alt("d"))]))
        vantroo = s.vantroo("tray")
        monitor = BindingMonitor(s.socket)

        def handler_lines():
            try:
                with open(log) as f:
                    return [line.rstrip("\n").split(" ", 1) for line in f]
            except FileNotFoundError:
                return []

        times = {"vantroo": [], "sway": []}
        missed = 0
        for i in range(2 * (args.presses + 3)):
            tool = "vantroo" if i % 2 == 0 else "sway"
            seen_handler, seen_events = len(handler_lines()), len(monitor.events)
            s.press_ctrl_alt("d" if tool == "vantroo" else "x")
            try:
                done = wait_for(lambda: handler_lines()[seen_handler:], timeout=10, interval=0.001)
                event = wait_for(lambda: monitor.events[seen_events:], timeout=10, interval=0.001)
            except AssertionError:
                missed += 1
                continue
            assert done[0][1] == folders[tool], (done, tool)
            if i >= 6:  # warm-up
                times[tool].append((int(done[0][0]) - event[0][0]) / 1e6)
            time.sleep(0.1)
        monitor.close()
        s.stop(vantroo)

        print("{} presses each, {} missed".format(args.presses, missed))
        print("| from sway's binding event to the handler | median | p90 | max |")
        print("|---|---|---|---|")
        for name, tool in (("sway's own `exec` binding", "sway"), ("Vantroo (`nop` binding, IPC event)", "vantroo")):
            values = times[tool]
            print("| {} | {:.2f} ms | {:.2f} ms | {:.2f} ms |".format(
                name, statistics.median(values), percentile(values, 0.9), max(values)))
        print("Vantroo / sway's exec (medians): {:.2f}".format(
            statistics.median(times["vantroo"]) / statistics.median(times["sway"])))
    finally:
        s.close()


if __name__ == "__main__":
    main()
