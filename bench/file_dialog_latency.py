#!/usr/bin/env python3
"""A folder's hot key in another program's Open or Save dialog: the time
from the key press to the dialog showing the folder (and, for a Save
dialog, the typed name back in its box), beside the time from the same key,
pressed over an ordinary window, to a file manager's window on the folder.

Run by hand (see bench/README.md):
    VANTROO_EXE=build/vantroo python3 bench/file_dialog_latency.py [--presses N]

Everything runs in one private X session with a session bus and the
accessibility bus (tests/system/file_dialogs.py). The dialogs are the test
programs of tests/system/dialogs/, which look at their folder every 30 ms:
a figure can be up to 30 ms late. The file manager is Thunar (the desktop's
own handler for folders, started cold each time: its window, not its
process, ends the measurement; it is closed again by its process id).
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "system"))
from file_dialogs import DialogSession  # noqa: E402
from harness import ctrl_alt, shortcuts_ini, wait_for  # noqa: E402


def dialog_times(s, toolkit, mode, name, folders, presses):
    dialog = s.dialog(toolkit, mode, folders[0], name)
    try:
        dialog.on_the_bus()
        dialog.focus()
        dialog.wait(lambda d: d.folder() == folders[0], "the start folder")
        times = []
        for i in range(presses):
            target, letter = (folders[1], "b") if i % 2 == 0 else (folders[0], "c")
            started = time.monotonic()
            s.key("ctrl+alt+" + letter)
            dialog.wait(lambda d: d.folder() == target and (not name or d.name() == name), "the folder")
            times.append(time.monotonic() - started)
            time.sleep(0.2)
        if dialog.responses():
            raise AssertionError("the dialog was answered: {}".format(dialog.responses()))
        return times
    finally:
        dialog.proc.kill()
        dialog.proc.wait()


def file_manager_times(s, folders, presses):
    """Key over an ordinary window (a GTK 3 window with a text box) until
    Thunar's window for the folder is mapped."""
    s.set_folder_handler("thunar %f")
    plain = s.dialog("gtk3", "plain", folders[0])
    times = []
    try:
        for i in range(presses):
            plain.focus()
            started = time.monotonic()
            s.key("ctrl+alt+b")
            window = wait_for(lambda: s.x("xdotool", "search", "--onlyvisible", "--class", "Thunar").split(),
                              interval=0.005, what="Thunar's window")[0]
            times.append(time.monotonic() - started)
            pid = int(s.x("xdotool", "getwindowpid", window).strip())
            os.kill(pid, 15)
            wait_for(lambda: not s.x("xdotool", "search", "--onlyvisible", "--class", "Thunar").split(),
                     what="Thunar closed")
    finally:
        plain.proc.kill()
        plain.proc.wait()
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--presses", type=int, default=10)
    args = parser.parse_args()
    s = DialogSession()
    try:
        folders = [os.path.join(s.root, "folders", name) for name in ("first", "second one")]
        for folder in folders:
            os.makedirs(folder, exist_ok=True)
        s.write_settings(shortcuts_ini([(folders[1], ctrl_alt("b")), (folders[0], ctrl_alt("c"))],
                                       {"ConfirmExit": 0, "RunOnStarup": 0}))
        s.vantroo("tray")
        rows = []
        for toolkit, mode, name in (("gtk3", "save", "draft.txt"), ("gtk3", "open", ""),
                                    ("gtk4", "save", "draft.txt"), ("qt", "save", "draft.txt"),
                                    ("qt", "open", "")):
            rows.append(("{} {} dialog shows the folder".format(toolkit, mode),
                         dialog_times(s, toolkit, mode, name, folders, args.presses)))
        rows.append(("file manager window (Thunar, cold)", file_manager_times(s, folders, max(3, args.presses // 2))))
        print("{:<44} {:>8} {:>8} {:>8}  (ms, n)".format("from the key to", "median", "min", "max"))
        for label, times in rows:
            ms = [t * 1000 for t in times]
            print("{:<44} {:>8.0f} {:>8.0f} {:>8.0f}  {}".format(label, statistics.median(ms), min(ms), max(ms),
                                                               len(ms)))
        fm = statistics.median(rows[-1][1])
        for label, times in rows[:-1]:
            print("RATIO {} / file manager: {:.2f}".format(label, statistics.median(times) / fm))
    finally:
        s.close()


if __name__ == "__main__":
    main()
