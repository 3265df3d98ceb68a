#!/usr/bin/env python3
"""Runs test modules as `python3 -m unittest -v` does, but tells ctest when
nothing ran: exits with SKIPPED (ctest's SKIP_RETURN_CODE of these tests)
when every case was skipped, so a desktop that is not installed shows as
skipped, never as passed. The skips are listed with their reasons.

    run_unittests.py MODULE...    (from the modules' folder)
"""

import os
import sys
import unittest

SKIPPED = 77


def main(names):
    sys.path.insert(0, os.getcwd())
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if result.skipped:
        print("skipped {} of {}:".format(len(result.skipped), result.testsRun))
        for test, reason in result.skipped:
            print("  {}: {}".format(test.id(), reason))
    if not result.wasSuccessful():
        return 1
    if result.testsRun and len(result.skipped) == result.testsRun:
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
