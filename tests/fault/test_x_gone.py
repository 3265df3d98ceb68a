#!/usr/bin/env python3
"""The X server going away under a running Vantroo (Xvfb killed): Vantroo
must end promptly, having saved, and leave a valid settings file."""

import os
import signal
import time
import unittest

import faultlib
from faultlib import harness

ROUNDS = faultlib.scale(10, 2)


class XServerGoneTest(unittest.TestCase):
    def one_round(self, sig):
        s = harness.Session()
        self.addCleanup(s.close)
        b = os.path.join(s.root, "b")
        a = os.path.join(s.root, "a")
        # Entries out of order and a foreign key in the section: a save
        # renumbers them in sorted order and keeps the foreign key after
        # them, so the file shows whether the save ran.
        s.write_settings("[Options]\nConfirmExit=0\n[Shortcuts]\nCount=2\nForeign=1\n"
                         "0Path={}\n0ShortCut={}\n1Path={}\n1ShortCut={}\n".format(
                             b, harness.ctrl_alt("e"), a, harness.ctrl_alt("d")))
        proc = s.vantroo("tray")
        started = time.monotonic()
        s.xserver.send_signal(sig)
        code = proc.wait(timeout=harness.TIMEOUT)
        took = time.monotonic() - started
        # Ended by itself as a program that lost its display does, with 1:
        # neither killed by a signal (a crash) nor as after a clean exit.
        self.assertEqual(code, 1, "exit code {} after the X server got {}: {}".format(
            code, sig.name, proc.stderr.read()))
        self.assertEqual(s.read_settings(),
                         "[Options]\nConfirmExit=0\nWarnWeakKey=1\nDClickEdits=0\nRunOnStarup=1\nSwitchFileDialogs=1\n"
                         "[Shortcuts]\nCount=2\n0Path={}\n0ShortCut={}\n1Path={}\n1ShortCut={}\nForeign=1\n".format(
                             a, harness.ctrl_alt("d"), b, harness.ctrl_alt("e")))
        leftovers = os.listdir(os.path.dirname(s.settings_path()))
        self.assertEqual(leftovers, ["vantroo.ini"])
        return took, code

    def test_ends_promptly_and_saves_when_the_x_server_dies(self):
        times = []
        codes = set()
        for round in range(ROUNDS):
            sig = signal.SIGKILL if round % 2 == 0 else signal.SIGTERM
            took, code = self.one_round(sig)
            times.append(took)
            codes.add(code)
            self.assertLess(took, 5.0, "Vantroo took {:.1f} s to end".format(took))
        times.sort()
        faultlib.figure("x_gone", "{} rounds (Xvfb killed with SIGKILL and SIGTERM in turn): settings "
                        "saved and valid every time; ended after median {:.2f} s, max {:.2f} s; exit "
                        "codes {}".format(ROUNDS, times[len(times) // 2], times[-1], sorted(codes)))


if __name__ == "__main__":
    unittest.main()
