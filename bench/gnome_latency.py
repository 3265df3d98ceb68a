#!/usr/bin/env python3
"""Hot-key latency on GNOME Shell under Wayland: Vantroo's key (a custom
shortcut on GNOME 43; with --portal, GNOME 48's GlobalShortcuts portal)
against the same handler run by gsd-media-keys itself as a plain custom
command.

Run by hand (see bench/README.md):
    VANTROO_EXE=build-release/vantroo VANTROO_MUTTER_KEYS=build-release/tests/mutter_keys \\
        python3 bench/gnome_latency.py
    scripts/debian13-root.sh exec sh -c 'cmake --install build-debian13 >/dev/null &&
        VANTROO_EXE=/usr/bin/vantroo VANTROO_MUTTER_KEYS=build-debian13/tests/mutter_keys \\
        python3 bench/gnome_latency.py --portal'

A headless GNOME session of the end-to-end tests (gnome-shell, gsd-media-keys,
dconf); presses go in through mutter's RemoteDesktop, the time taken as the
key-down of the letter is sent. Per press, the first instruction of the
folder handler (the recorder of key_latency.py):
  gsd     - Ctrl+Alt+G, a custom shortcut of the user's whose command is the
            recorder itself: what GNOME's own launch of a command costs;
  vantroo - Ctrl+Alt+D, Vantroo's custom shortcut: gsd runs `vantroo --hotkey
            CODE`, which hands the press to the running Vantroo, which starts
            the recorder through GIO's default application for folders; with
            --portal the portal's Activated signal reaches Vantroo itself.
The two alternate, so both see the same load.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "system"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gnome  # noqa: E402
from harness import ctrl_alt, shortcuts_ini, wait_for  # noqa: E402
from key_latency import RECORDER_C, percentile  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--presses", type=int, default=30)
    parser.add_argument("--portal", action="store_true",
                        help="Vantroo's key through GNOME 48's GlobalShortcuts portal")
    args = parser.parse_args()

    s = gnome.GnomeSession(global_shortcuts=args.portal)
    try:
        work = os.path.join(s.root, "bench")
        os.makedirs(work)
        log = os.path.join(work, "handler.log")
        recorder = os.path.join(work, "record-time")
        subprocess.run(["cc", "-O2", "-o", recorder, "-x", "c", "-"], input=RECORDER_C, text=True, check=True)
        s.set_folder_handler("{} {} %f".format(recorder, log))
        folders = {}
        for tool in ("vantroo", "gsd"):
            folders[tool] = os.path.join(work, tool)
            os.makedirs(folders[tool])
        s.write_settings(shortcuts_ini([(folders["vantroo"], ctrl_alt("d"))]))
        user = gnome.FOLDER + "custom0/"
        s.set_custom_list([user])
        s.set_custom_entry(user, name="Recorder", binding="<Control><Alt>g",
                           command="{} {} {}".format(recorder, log, folders["gsd"]))
        # With the portal, Vantroo's start waits for GNOME's approval dialog.
        vantroo = s.vantroo("tray", while_starting=(lambda: s.answer_dialog(accept=True)) if args.portal else None)
        if not args.portal:
            wait_for(lambda: s.vantroo_entries(), what="Vantroo's entry")

        def records():
            try:
                with open(log) as f:
                    return [line.rstrip("\n").split(" ", 1) for line in f]
            except FileNotFoundError:
                return []

        def press(letter):
            s._key("down", gnome.XK_CONTROL_L)
            s._key("down", gnome.XK_ALT_L)
            sent = time.time_ns()
            s._key("down", gnome.letter_keysym(letter))
            for keysym in (gnome.letter_keysym(letter), gnome.XK_ALT_L, gnome.XK_CONTROL_L):
                s._key("up", keysym)
            return sent

        times = {"vantroo": [], "gsd": []}
        missed = 0
        for i in range(args.presses + 3):
            for tool, letter in (("vantroo", "d"), ("gsd", "g")):
                seen = len(records())
                sent = press(letter)
                try:
                    done = wait_for(lambda: records()[seen:], timeout=10, interval=0.001)
                except AssertionError:
                    missed += 1  # gsd grabs a new binding a moment after it is written
                    continue
                if done[0][1] != folders[tool]:
                    raise AssertionError("{} opened {}".format(tool, done[0][1]))
                if i >= 3:  # warm-up
                    times[tool].append((int(done[0][0]) - sent) / 1e6)
                time.sleep(0.15)
        s.stop(vantroo)

        print("{} presses each, {} missed".format(args.presses, missed))
        print("| | median | p90 | max |")
        print("|---|---|---|---|")
        for name, tool in (("gsd running the handler itself (custom command)", "gsd"),
                           ("Vantroo's {} to its folder handler".format(
                               "portal shortcut" if args.portal else "custom shortcut"), "vantroo")):
            values = times[tool]
            print("| {} | {:.1f} ms | {:.1f} ms | {:.1f} ms |".format(
                name, statistics.median(values), percentile(values, 0.9), max(values)))
        print("ratio of the medians, Vantroo / gsd: {:.2f}".format(
            statistics.median(times["vantroo"]) / statistics.median(times["gsd"])))
    finally:
        s.close()


if __name__ == "__main__":
    main()
