#!/usr/bin/env python3
"""SIGKILL at random moments while the settings file is saved again and again.

After every kill the file must be exactly one whole generation: the last one
the driver reported saved (old content) or the one it was writing (new
content), never a torn or empty file.

    kill_during_save.py [--kills N] [--seed S]

Needs VANTROO_SAVE_DRIVER (the built vantroo_save_driver).
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kills", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--max-delay-ms", type=float, default=20.0)
    args = parser.parse_args()
    driver = os.environ["VANTROO_SAVE_DRIVER"]
    rng = random.Random(args.seed)

    root = tempfile.mkdtemp(prefix="vantroo-kill-")
    path = os.path.join(root, "vantroo", "vantroo.ini")
    acknowledged = -1  # the last generation the driver reported saved
    old = new = 0
    try:
        for kill in range(args.kills):
            proc = subprocess.Popen([driver, path], stdout=subprocess.PIPE)
            # Start-up takes longer than a save: the clock starts once the
            # driver has saved for the first time, so kills land among saves.
            first = proc.stdout.readline()
            time.sleep(rng.uniform(0, args.max_delay_ms) / 1000)
            proc.send_signal(signal.SIGKILL)
            out, _ = proc.communicate()
            if proc.returncode != -signal.SIGKILL:
                sys.exit("driver ended by itself (exit {}) at kill {}".format(proc.returncode, kill))
            reported = [int(line) for line in (first + out).split()]
            if reported:
                acknowledged = reported[-1]

            check = subprocess.run([driver, "--check", path], capture_output=True, text=True)
            held = int(check.stdout.strip() or "-2")
            if check.returncode != 0 or held == -2:
                shutil.copy(path, path + ".damaged")
                sys.exit("kill {} (seed {}): the settings file is damaged; kept as {}.damaged".format(
                    kill, args.seed, path))
            if held == acknowledged:
                old += 1
            elif held == acknowledged + 1:
                new += 1
            else:
                sys.exit("kill {} (seed {}): the file holds generation {}, but {} was saved last".format(
                    kill, args.seed, held, acknowledged))
            acknowledged = held

        leftovers = [n for n in os.listdir(os.path.dirname(path)) if n != "vantroo.ini"]
        # A kill can only leave a temporary file in the instant between its
        # naming and the rename, and the next save removes those of processes
        # that are gone: only the last kill may leave one.
        if len(leftovers) > 1:
            sys.exit("{} temporary files left behind by {} kills: {}".format(
                len(leftovers), args.kills, leftovers[:5]))
        print("FIGURE kill_during_save: {} kills (seed {}), {} saves completed, 0 damaged files; "
              "after the kill the file held the old content {} times, the new one {} times; "
              "{} temporary files left behind".format(args.kills, args.seed, acknowledged + 1, old, new,
                                                       len(leftovers)))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
