#!/usr/bin/env python3
"""The screenshots of docs/: a GTK 3 Save dialog and a Wine Save dialog
(the Explorer style) before and after a folder's hot key, with the real
Vantroo and vantroo.exe on a private Xvfb.

    scripts/file-dialog-screenshots.py [BUILD [WINDOWS_BUILD]]   (default build, build-win64)
"""

import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "system"))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
windows_build = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build-win64"))
os.environ["VANTROO_EXE"] = os.path.join(build, "vantroo")

from file_dialogs import DialogSession  # noqa: E402
from harness import ctrl_alt, shortcuts_ini, wait_for  # noqa: E402

DOCS = os.path.join(ROOT, "docs")


def shoot(s, window, name):
    time.sleep(0.5)  # the dialog's list redrawn
    subprocess.run(["import", "-window", window, os.path.join(DOCS, name)], env=s.env, check=True, timeout=60)


def folders(s):
    documents = os.path.join(s.root, "Documents")
    projects = os.path.join(s.root, "Projects")
    for folder, files in ((documents, ["letter.odt", "budget.ods"]), (projects, ["plan.txt", "notes.md"])):
        os.makedirs(folder, exist_ok=True)
        for f in files:
            open(os.path.join(folder, f), "w").close()
        os.makedirs(os.path.join(folder, "archive"), exist_ok=True)
    return documents, projects


def gtk(s, documents, projects):
    s.write_settings(shortcuts_ini([(projects, ctrl_alt("p"))], {"ConfirmExit": 0, "RunOnStarup": 0}))
    vantroo = s.vantroo("tray")
    dialog = s.dialog("gtk3", "save", documents, "report.txt")
    dialog.on_the_bus()
    window = dialog.focus()
    dialog.wait(lambda d: d.folder() == documents, "the start folder")
    shoot(s, window, "file-dialog-gtk-before.png")
    s.key("ctrl+alt+p")
    dialog.wait(lambda d: d.folder() == projects and d.name() == "report.txt", "the folder")
    shoot(s, window, "file-dialog-gtk-after.png")
    dialog.proc.kill()
    s.stop(vantroo)


def wine(s, documents, projects):
    prefix = os.path.join(windows_build, "wineprefix")
    env = dict(s.env, VANTROO_WINEPREFIX=prefix, VANTROO_WINE_DRIVER="x11", VANTROO_WINE_TIMEOUT="120",
               VANTROO_WINE_LOADER="/usr/lib/wine/wine64")
    run = os.path.join(ROOT, "tests", "windows", "wine-run.sh")
    folder = os.path.join(s.root, "vantroo-exe")
    os.makedirs(folder)
    shutil.copy(os.path.join(windows_build, "vantroo.exe"), folder)
    z = lambda path: "Z:" + path.replace("/", "\\")  # noqa: E731
    with open(os.path.join(folder, "vantroo.INI"), "w", newline="\r\n") as f:
        f.write(shortcuts_ini([(z(projects), ctrl_alt("p"))], {"ConfirmExit": 0, "RunOnStarup": 0}))
    vantroo = s.spawn([run, os.path.join(folder, "vantroo.exe"), "tray"], env=env)
    time.sleep(3)
    report = os.path.join(s.root, "wine-report.txt")
    dialog = s.spawn([run, os.path.join(windows_build, "tests", "windows", "file_dialog.exe"), "save-explorer",
                      z(documents), "report.txt", z(report)], env=env)
    window = wait_for(lambda: s.x("xdotool", "search", "--onlyvisible", "--name", "^Dialog under test$").split(),
                      what="the Wine dialog")[0]
    s.x("xdotool", "windowactivate", "--sync", window)
    wait_for(lambda: os.path.exists(report), what="the dialog's report")
    shoot(s, window, "file-dialog-wine-before.png")
    # Wine sees keys only while one of its windows has the X focus: the dialog has it.
    s.key("ctrl+alt+p")
    wait_for(lambda: z(projects).lower() in open(report).read().lower(), what="the folder in the Wine dialog")
    shoot(s, window, "file-dialog-wine-after.png")
    for proc in (dialog, vantroo):
        proc.kill()
    subprocess.run(["wineserver", "-k"], env=dict(env, WINEPREFIX=prefix), timeout=30)


def main():
    s = DialogSession()
    try:
        documents, projects = folders(s)
        gtk(s, documents, projects)
        wine(s, documents, projects)
    finally:
        s.close()


if __name__ == "__main__":
    main()
