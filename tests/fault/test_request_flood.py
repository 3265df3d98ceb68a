#!/usr/bin/env python3
"""Many request clients at once on Vantroo's request socket, half of them
malformed or hanging up mid-request. Every well-formed request opens the New
dialog once (each is cancelled here) and a waiting client gets its answer;
no malformed one opens anything or gets an answer; the settings file does
not change, Vantroo keeps running and holds no more descriptors after."""

import os
import socket
import struct
import threading
import time
import unittest

import faultlib
from faultlib import harness

CLIENTS = faultlib.scale(1000, 80)
DIALOG = "New Folder Shortcut - Vantroo"
OVERSIZED = b"/x" * 10000  # past the 16 KiB cap, without a zero byte
CANCEL_BUTTON = faultlib.button_centre("ShortcutDialog.ui", "CancelButton")


class RequestFloodTest(unittest.TestCase):
    def setUp(self):
        self.s = harness.Session()
        self.addCleanup(self.s.close)

    def client(self, i, barrier, results):
        kind = i % 8
        path = "/tmp/flood/{}".format(i).encode()
        c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        c.settimeout(600)
        try:
            barrier.wait()
            c.connect(self.s.request_socket())
            if kind in (0, 1):  # well-formed, waits for the answer
                c.sendall(path + b"\0")
                results[i] = c.recv(16)
            elif kind == 2:  # well-formed: the whole block, then end of sending
                c.sendall(path)
                c.shutdown(socket.SHUT_WR)
                results[i] = c.recv(16)
            elif kind == 3:  # well-formed with a zero byte, then end of sending
                c.sendall(path + b"\0")
                c.shutdown(socket.SHUT_WR)
                results[i] = c.recv(16)
            elif kind == 4:  # oversized: dropped without an answer
                try:
                    c.sendall(OVERSIZED)
                    c.shutdown(socket.SHUT_WR)
                    results[i] = c.recv(16)
                except (BrokenPipeError, ConnectionResetError):
                    results[i] = b""
            elif kind == 5:  # hangs up mid-request
                c.sendall(path[:5])
            elif kind == 6:  # connects and sends nothing
                pass
            else:  # hangs up mid-request with a reset
                c.sendall(path[:5])
                c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        except OSError as error:
            results[i] = error
        finally:
            c.close()

    def test_flood_of_good_and_bad_clients(self):
        self.s.write_settings("[Options]\nConfirmExit=0\nRunOnStarup=0\n")
        proc = self.s.vantroo("tray")
        before = self.s.read_settings()
        time.sleep(harness.SETTLE)
        fds0 = faultlib.fd_count(proc.pid)

        results = {}
        barrier = threading.Barrier(CLIENTS)
        threads = [threading.Thread(target=self.client, args=(i, barrier, results), daemon=True)
                   for i in range(CLIENTS)]
        started = time.monotonic()
        for t in threads:
            t.start()

        # Cancel each dialog as it comes (its Cancel button); the next waiting
        # request opens it again, in a new window. A cancelled dialog ends its
        # request, whose client then has its answer.
        expected = sum(1 for i in range(CLIENTS) if i % 8 <= 3)

        def answers():
            return sum(1 for i, r in list(results.items()) if i % 8 <= 3 and r == b"\0\0\0\0")

        showings = []

        def next_dialog():
            shown = self.s.windows(DIALOG, proc.pid)
            self.assertLessEqual(len(shown), 1, "one dialog at a time")
            return [w for w in shown if w not in showings] or answers() == expected

        while answers() < expected:
            new = harness.wait_for(next_dialog, timeout=60, what="dialog {} of {} (have {} answers)".format(
                len(showings) + 1, expected, answers()))
            if new is True:
                break
            showings.append(new[0])
            self.s.click_until_gone(new[0], CANCEL_BUTTON, proc.pid)
            harness.wait_for(lambda: answers() >= len(showings), what="answer {}".format(len(showings)))
            self.assertEqual(answers(), len(showings), "one answer per cancelled dialog")
        cancelled = len(showings)
        self.assertEqual(cancelled, expected)
        for t in threads:
            t.join(timeout=harness.TIMEOUT)
        # No dialog more: none for the malformed requests.
        time.sleep(harness.SETTLE)
        self.assertEqual(self.s.windows(DIALOG, proc.pid), [])
        self.assertIsNone(proc.poll(), "Vantroo ended")
        took = time.monotonic() - started

        errors = {i: r for i, r in results.items() if isinstance(r, Exception)}
        self.assertEqual(errors, {})
        answered = [i for i in range(CLIENTS) if i % 8 <= 3]
        self.assertEqual({i: results.get(i) for i in answered}, {i: b"\0\0\0\0" for i in answered})
        self.assertEqual({i: results.get(i) for i in range(CLIENTS) if i % 8 == 4},
                         {i: b"" for i in range(CLIENTS) if i % 8 == 4})
        self.assertEqual(self.s.read_settings(), before)
        fds1 = harness.wait_for(lambda: faultlib.fd_count(proc.pid) <= fds0 and faultlib.fd_count(proc.pid),
                                what="descriptors back to {} (have {})".format(
                                    fds0, faultlib.fd_count(proc.pid)))
        self.assertEqual(self.s.stop(proc), 0)
        faultlib.figure("request_flood", "{} clients at once ({} well-formed, {} malformed or hanging "
                        "up): {} dialogs, one per well-formed request, each waiting client answered, "
                        "no malformed one answered; settings unchanged; descriptors {} before, {} after; "
                        "{:.0f} s in all".format(CLIENTS, expected, CLIENTS - expected, cancelled, fds0,
                                                fds1, took))


if __name__ == "__main__":
    unittest.main()
