"""Other programs' Open and Save dialogs beside the real Vantroo: a session
with a session bus (whose service folder is empty, so no real file manager
answers) and the accessibility bus on it, and the small dialog programs of
dialogs/, each reporting its current folder, its name box and any answer."""

import os
import subprocess
import threading

from accessibility import AccessibleSession
from harness import TIMEOUT, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
GTK_DIALOG = os.path.join(HERE, "dialogs", "gtk_file_dialog.py")
QT_DIALOG = os.environ.get("VANTROO_QT_FILE_DIALOG") or os.path.join(
    HERE, "..", "..", "build", "tests", "qt_file_dialog")

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={root}</listen>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class DialogSession(AccessibleSession):
    """A session whose programs publish their windows on the accessibility
    bus; nothing on its session bus but what the test starts. Qt programs
    publish theirs only where a case says so."""

    qt_accessible = False

    def _session_bus_command(self):
        config = os.path.join(self.root, "session-bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(root=self._dir("bus"), services=self._dir("bus-services")))
        # GTK's settings in memory: there is no dconf service on this bus.
        self.env["GSETTINGS_BACKEND"] = "memory"
        return ["dbus-daemon", "--config-file", config, "--nofork", "--print-address=1"]

    def dialog(self, toolkit, mode, folder, name=""):
        """Shows a dialog: toolkit "gtk3", "gtk4", "qt" (on the accessibility
        bus) or "qt-inaccessible" (a Qt program that publishes nothing, as
        Qt does while no screen reader is said to run); mode "save", "open",
        "folder" (a folder chooser), "folder-typed" (GTK 3: the same with its
        location box open) or "plain" (GTK 3: an ordinary window)."""
        env = dict(self.env)
        if toolkit.startswith("gtk"):
            argv = ["/usr/bin/python3", GTK_DIALOG, toolkit[3], mode, folder]
        else:
            argv = [QT_DIALOG, mode, folder]
            if toolkit == "qt":
                env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        if name:
            argv.append(name)
        return Dialog(self, self.spawn(argv, env=env, stdout=subprocess.PIPE))


class Dialog:
    """A running dialog program and what it has reported."""

    def __init__(self, session, proc):
        self.session = session
        self.proc = proc
        self.lines = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            with self._lock:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def _last(self, word):
        with self._lock:
            values = [line[len(word) + 1:] for line in self.lines if line.split(" ", 1)[0] == word]
        return values[-1] if values else None

    def folder(self):
        return self._last("folder")

    def name(self):
        return self._last("name")

    def responses(self):
        with self._lock:
            return [line for line in self.lines if line.startswith("response")]

    def wait(self, predicate, what):
        return wait_for(lambda: predicate(self), what=what + " (dialog said {})".format(self.lines))

    def window(self):
        """The dialog's window, once the program has said it is shown."""
        self.wait(lambda d: "shown" in [line.split(" ")[0] for line in d.lines], "the dialog shown")
        return self.session.wait_window("Dialog under test", self.proc.pid)

    def focus(self):
        """Gives the dialog the focus and waits until it is the active window."""
        window = self.window()

        def active():
            self.session.x("xdotool", "windowactivate", "--sync", window)
            return self.session.x("xdotool", "getactivewindow").strip() == str(int(window))
        wait_for(active, what="the dialog focused")
        return window

    def on_the_bus(self):
        """Waits until the dialog's program is on the accessibility bus (GTK and
        Qt publish their windows a moment after showing them)."""
        script = ("import pyatspi,sys\n"
                  "sys.exit(0 if any(a is not None and a.get_process_id()=={} and a.childCount"
                  " for a in pyatspi.Registry.getDesktop(0)) else 1)\n").format(self.proc.pid)
        wait_for(lambda: subprocess.run(["/usr/bin/python3", "-c", script], env=self.session.env,
                                        capture_output=True, timeout=TIMEOUT).returncode == 0,
                 interval=0.1, what="the dialog on the accessibility bus")
