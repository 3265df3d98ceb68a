"""Runs the real Vantroo under its own Xvfb, window manager and XDG folders.

Every session gets a private X display, HOME, XDG config/data/runtime
folders and a test handler for inode/directory that records each folder it
is asked to open, so nothing touches the real user's files.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

VANTROO = os.environ.get("VANTROO_EXE") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "vantroo")


def wait_for(predicate, timeout=15.0, interval=0.02, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError("timed out waiting for " + what)


OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard></keyboard>
  <mouse></mouse>
  <focus><focusNew>yes</focusNew></focus>
  <desktops><number>1</number></desktops>
</openbox_config>
"""


class Session:
    """An X display with a window manager (and optionally a tray) and
    private XDG folders."""

    def __init__(self, window_manager=True, tray=False):
        self.root = tempfile.mkdtemp(prefix="vantroo-test-")
        self.home = self._dir("home")
        self.config = self._dir("home/.config")
        self.data = self._dir("home/.local/share")
        self.runtime = self._dir("runtime")
        os.chmod(self.runtime, 0o700)
        self.opened_log = os.path.join(self.root, "opened.log")
        self.procs = []
        self.env = dict(os.environ)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                    "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORM",
                    "SESSION_MANAGER"):
            self.env.pop(key, None)
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_CACHE_HOME": self._dir("home/.cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            # No session bus: folders go to the default application for
            # inode/directory, which is the recording handler below.
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
        })
        self._install_folder_handler()
        self._start_x()
        if window_manager:
            rc = os.path.join(self.root, "openbox-rc.xml")
            with open(rc, "w") as f:
                f.write(OPENBOX_RC)
            self.spawn(["openbox", "--config-file", rc])
            wait_for(lambda: "_NET_SUPPORTING_WM_CHECK" in self.x("xprop", "-root"),
                     what="window manager")
        if tray:
            self.start_tray()

    def _dir(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    def _install_folder_handler(self):
        script = os.path.join(self.root, "record-open")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$1" >> "{}"\n'.format(self.opened_log))
        os.chmod(script, 0o755)
        apps = self._dir("home/.local/share/applications")
        with open(os.path.join(apps, "vantroo-test-opener.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                    "Exec={} %u\nMimeType=inode/directory;\nNoDisplay=true\n".format(script))
        for folder in (self.config, apps):
            with open(os.path.join(folder, "mimeapps.list"), "w") as f:
                f.write("[Default Applications]\ninode/directory=vantroo-test-opener.desktop\n")

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-ac"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.procs.append(proc)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def start_tray(self):
        self.tray = self.spawn(["trayer", "--edge", "bottom", "--align", "right",
                                "--widthtype", "pixel", "--width", "120", "--height", "24",
                                "--SetDockType", "true", "--transparent", "false"])
        wait_for(lambda: "_NET_SYSTEM_TRAY_S0" in self.x("xprop", "-root") or self._tray_owned(),
                 what="tray")
        return self.tray

    def _tray_owned(self):
        out = self.x("xdotool", "search", "--classname", "trayer")
        return bool(out.strip())

    def spawn(self, argv, **kwargs):
        proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, **kwargs)
        self.procs.append(proc)
        return proc

    def x(self, *argv):
        """Runs an X client command and returns its output ('' on failure)."""
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=30)
        return result.stdout

    def key(self, *combinations):
        subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "30", *combinations],
                       env=self.env, check=True, timeout=30)

    def opened(self):
        try:
            with open(self.opened_log) as f:
                return [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            return []

    def wait_opened(self, count, timeout=15):
        return wait_for(lambda: len(self.opened()) >= count and self.opened(), timeout,
                        what="{} folder(s) opened (have {})".format(count, self.opened()))

    def settings_path(self):
        return os.path.join(self.config, "vantroo", "vantroo.ini")

    def write_settings(self, text):
        os.makedirs(os.path.dirname(self.settings_path()), exist_ok=True)
        with open(self.settings_path(), "w") as f:
            f.write(text)

    def read_settings(self):
        with open(self.settings_path()) as f:
            return f.read()

    def vantroo(self, *args, wait_ready=True):
        proc = subprocess.Popen([VANTROO, *args], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        self.procs.append(proc)
        if wait_ready:
            # The request socket appears once start-up has finished.
            sock = os.path.join(self.runtime, "vantroo", "requests.sock")
            wait_for(lambda: os.path.exists(sock) or proc.poll() is not None, what="Vantroo ready")
            if proc.poll() is not None:
                raise AssertionError("Vantroo ended at start: " + proc.stderr.read())
        return proc

    def windows(self, name):
        """Ids of the mapped windows whose title is name."""
        return self.x("xdotool", "search", "--onlyvisible", "--name", "^{}$".format(name)).split()

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=30)

    def close(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
        for proc in reversed(self.procs):
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            for stream in (proc.stdout, proc.stderr):
                if stream:
                    stream.close()
        shutil.rmtree(self.root, ignore_errors=True)


class SessionTest(unittest.TestCase):
    window_manager = True
    tray = False

    def setUp(self):
        self.s = Session(window_manager=self.window_manager, tray=self.tray)
        self.addCleanup(self.s.close)

    def folder(self, name):
        path = os.path.join(self.s.root, name)
        os.makedirs(path, exist_ok=True)
        return path
