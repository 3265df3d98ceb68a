"""Runs the real Vantroo under its own Xvfb, window manager and XDG folders.

Every session gets a private X display, HOME, XDG config/data/runtime
folders and a test handler for inode/directory that records each folder it
is asked to open, so nothing touches the real user's files.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from xml.etree import ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xdisplay  # noqa: E402  (the path above first)

VANTROO = os.environ.get("VANTROO_EXE") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "vantroo")

# Generous: the machines are shared, and a loaded one starts X clients slowly.
# A wait ends as soon as its condition holds, so this costs nothing when fine.
TIMEOUT = float(os.environ.get("VANTROO_TEST_TIMEOUT", "30"))

# The one place where a test waits for nothing to happen (no second open, no
# window): long enough for a hot-key press to reach a folder handler on a
# loaded machine, which takes a few milliseconds when idle.
SETTLE = float(os.environ.get("VANTROO_TEST_SETTLE", "0.7"))

# Qt (6.11 and later) registers a program with the desktop portal by its
# desktop file name as it starts, and says how that went in this logging
# category; these are its words when it could not (no name, or one the
# portal does not know).
QT_PORTAL_LOGGING = "qt.qpa.services=true"
QT_PORTAL_REFUSALS = ("Unable to register application with portal registry", "Failed to register with host portal")

# The plain user that tests run Vantroo as when they run as root, which
# passes every permission check: nobody.
PLAIN_UID = 65534


def executable_for_anyone(executable=None):
    """A copy of the executable in a fresh folder that every user can reach:
    the checkout may lie below a private folder (mode 0700). The caller
    removes the folder."""
    folder = tempfile.mkdtemp(prefix="vantroo-exe-")
    os.chmod(folder, 0o755)
    copy = os.path.join(folder, "vantroo")
    shutil.copy2(executable or VANTROO, copy)
    os.chmod(copy, 0o755)
    return copy


# Shortcut codes as the settings file stores them.
SHIFT, CTRL, ALT = 0x2000, 0x4000, 0x8000


def ctrl_alt(letter):
    """The shortcut code of Ctrl+Alt+<letter>; the letter's virtual-key code
    is its capital's character code."""
    return CTRL | ALT | ord(letter.upper())


def shortcuts_ini(entries, options=None):
    """Settings-file text with the given (path, code) entries."""
    lines = []
    if options:
        lines.append("[Options]")
        lines += ["{}={}".format(k, v) for k, v in options.items()]
    if entries:
        lines += ["[Shortcuts]", "Count={}".format(len(entries))]
        for i, (path, code) in enumerate(entries):
            lines += ["{}Path={}".format(i, path), "{}ShortCut={}".format(i, code)]
    return "\n".join(lines) + "\n"


def desktop_required(name):
    """Whether this run requires the desktop name (VANTROO_REQUIRE_DESKTOPS:
    "1" for every one, else the names, e.g. "kwin gnome sway")."""
    wanted = os.environ.get("VANTROO_REQUIRE_DESKTOPS", "").replace(",", " ").split()
    return wanted == ["1"] or name in wanted


def desktop_cases(name, present, reason):
    """A class decorator for the cases of one desktop: they are skipped with
    reason where it is not installed, unless the run requires it, where
    each of them fails with that reason instead."""
    if present:
        return lambda cls: cls
    if not desktop_required(name):
        return unittest.skip(reason)

    def failing(cls):
        def setUpClass(_):
            raise AssertionError("required desktop {} is missing: {}".format(name, reason))
        cls.setUpClass = classmethod(setUpClass)
        return cls
    return failing


def wait_for(predicate, timeout=TIMEOUT, interval=0.02, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError("timed out waiting for " + what)


def button_centre(ui_file, name):
    """The centre of a button in its window, read from the window's layout
    (src/ui/qt/*.ui), for clicking it with xdotool."""
    layout = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "ui", "qt", ui_file)
    rect = ElementTree.parse(layout).find(
        ".//widget[@name='{}']/property[@name='geometry']/rect".format(name))
    x, y, w, h = (int(rect.find(k).text) for k in ("x", "y", "width", "height"))
    return x + w // 2, y + h // 2


def _identity(path):
    try:
        st = os.lstat(path)
    except FileNotFoundError:
        return None
    return (st.st_ino, st.st_ctime_ns)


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
        self.procs = []
        self.executable = VANTROO
        self.run_as = []  # a command that runs Vantroo as another user
        self.owner = None
        try:
            self._setup(window_manager, tray)
        except BaseException:
            self.close()
            raise

    def _setup(self, window_manager, tray):
        self.home = self._dir("home")
        self.config = self._dir("home/.config")
        self.data = self._dir("home/.local/share")
        self.runtime = self._dir("runtime")
        os.chmod(self.runtime, 0o700)
        self.opened_log = os.path.join(self.root, "opened.log")
        self.env = dict(os.environ)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CONFIG_HOME",
                    "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORM",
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
            "SHELL": "/bin/sh",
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

    def run_as_plain_user(self):
        """From now on Vantroo runs as a plain user (nobody, when the tests
        run as root) that owns the session's folders, from a copy it can
        reach."""
        if os.geteuid() != 0:
            return
        self.owner = PLAIN_UID
        for folder, dirs, files in os.walk(self.root):
            for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                os.lchown(name, PLAIN_UID, PLAIN_UID)
        self.executable = executable_for_anyone()
        self.run_as = ["setpriv", "--reuid={}".format(PLAIN_UID), "--regid={}".format(PLAIN_UID),
                       "--clear-groups", "--"]

    def _dir(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    def _install_folder_handler(self):
        self._write_recorder()
        self.set_folder_handler(self.recorder + " %f")

    def _write_recorder(self):
        self.recorder = os.path.join(self.root, "record-open")
        temporary = self.recorder + ".new"
        with open(temporary, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$1" >> "{}"\n'.format(self.opened_log))
        os.chmod(temporary, 0o755)
        os.rename(temporary, self.recorder)

    def set_lingering_folder_handler(self, name):
        """Makes the folder handler a script that logs its pid, then execs
        into a long sleep (a file manager that stays open); answers the log's
        path."""
        pids = os.path.join(self.root, name + ".pids")
        handler = os.path.join(self.root, name)
        with open(handler, "w") as f:
            f.write('#!/bin/sh\necho $$ >> "{}"\nexec sleep 60\n'.format(pids))
        os.chmod(handler, 0o755)
        self.set_folder_handler(handler + " %f")
        return pids

    def set_folder_handler(self, exec_line, mime_types=("inode/directory",)):
        """Makes exec_line (a Desktop Entry Exec value) the default
        application for inode/directory (or the given types). %f hands it a
        local path."""
        apps = self._dir("home/.local/share/applications")
        with open(os.path.join(apps, "vantroo-test-opener.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                    "Exec={}\nMimeType={};\nNoDisplay=true\n".format(exec_line, ";".join(mime_types)))
        for folder in (self.config, apps):
            with open(os.path.join(folder, "mimeapps.list"), "w") as f:
                f.write("[Default Applications]\n" + "".join(
                    "{}=vantroo-test-opener.desktop\n".format(t) for t in mime_types))

    def _start_x(self):
        self.xserver, self.display = xdisplay.start_xvfb("1024x768x24")
        self.procs.append(self.xserver)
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
        env = kwargs.pop("env", self.env)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        proc = subprocess.Popen(argv, env=env, **kwargs)
        self.procs.append(proc)
        return proc

    def x(self, *argv):
        """Runs an X client command and returns its output ('' on failure)."""
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=30)
        return result.stdout

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=30)

    def key(self, *combinations, clear_modifiers=True):
        """Presses key combinations through XTest. Without clear_modifiers
        the locks (Caps Lock, Num Lock) stay as they are; xdotool would
        otherwise switch them off around the press."""
        clear = ["--clearmodifiers"] if clear_modifiers else []
        self.xdotool("key", *clear, "--delay", "30", *combinations)

    def lock_on(self, name):
        """Whether the lock indicator name ("Caps Lock", "Num Lock") is on."""
        match = re.search(re.escape(name) + r":\s+(on|off)", self.x("xset", "q"))
        if not match:
            raise AssertionError("xset q shows no " + name)
        return match.group(1) == "on"

    def set_lock(self, name, on):
        if self.lock_on(name) != on:
            self.key(name.replace(" ", "_"), clear_modifiers=False)
            wait_for(lambda: self.lock_on(name) == on, what="{} {}".format(name, on))

    def opened(self):
        try:
            with open(self.opened_log) as f:
                return [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            return []

    def clear_opened(self):
        """Starts a new record: a handler still under way from before
        writes to the old one."""
        self._records = getattr(self, "_records", 0) + 1
        self.opened_log = os.path.join(self.root, "opened-{}.log".format(self._records))
        self._write_recorder()

    def wait_opened(self, count, timeout=TIMEOUT):
        return wait_for(lambda: len(self.opened()) >= count and self.opened(), timeout,
                        what="{} folder(s) opened (have {})".format(count, self.opened()))

    def settings_path(self):
        return os.path.join(self.config, "vantroo", "vantroo.ini")

    def autostart_path(self):
        return os.path.join(self.config, "autostart", "com.example.vantroo.desktop")

    def request_socket(self):
        return os.path.join(self.runtime, "vantroo", "requests.sock")

    def write_settings(self, text):
        os.makedirs(os.path.dirname(self.settings_path()), exist_ok=True)
        with open(self.settings_path(), "w") as f:
            f.write(text)
        if self.owner is not None:
            for path in (os.path.dirname(self.settings_path()), self.settings_path()):
                os.chown(path, self.owner, self.owner)

    def read_settings(self):
        with open(self.settings_path()) as f:
            return f.read()

    def vantroo(self, *args, wait_ready=True, executable=None, while_starting=None):
        """Starts Vantroo; with wait_ready, returns once its start-up has
        finished (its request socket is new) and fails if it ended.
        while_starting() is done first: what start-up waits for (a desktop's
        dialog to be answered)."""
        sock = self.request_socket()
        before = _identity(sock)
        proc = subprocess.Popen([*self.run_as, executable or self.executable, *args], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.procs.append(proc)
        if wait_ready:
            if while_starting:
                while_starting()
            # The request socket appears once start-up has finished; one left
            # by an earlier run does not count.
            wait_for(lambda: _identity(sock) not in (None, before) or proc.poll() is not None,
                     what="Vantroo ready")
            if proc.poll() is not None:
                raise AssertionError("Vantroo ended at start (exit status {}): {}".format(
                    proc.returncode, proc.stderr.read()))
        return proc

    def cli(self, *args, cwd=None, text=True):
        """Runs a command line of Vantroo's (--list, --add...) to its end;
        text=False keeps its output as bytes (--list -z)."""
        return subprocess.run([*self.run_as, self.executable, *args], env=self.env, cwd=cwd,
                              capture_output=True, text=text, timeout=TIMEOUT)

    def command(self, *args):
        """Runs a Vantroo command line (--list, --open KEY...) to its end, as
        the session's user; answers the finished process."""
        return self.cli(*args)

    def stop(self, proc, sig=signal.SIGTERM, timeout=TIMEOUT):
        """Signals proc and returns its exit code once it has ended."""
        if proc.poll() is None:
            proc.send_signal(sig)
        return proc.wait(timeout=timeout)

    def windows(self, name, pid=None):
        """Ids of the mapped windows whose title is name (of process pid)."""
        argv = ["xdotool", "search", "--onlyvisible", "--name", "^{}$".format(re.escape(name))]
        if pid is not None:
            # Without --all, xdotool takes a window that meets any condition.
            argv[2:2] = ["--all", "--pid", str(pid)]
        return self.x(*argv).split()

    def wait_window(self, name, pid=None):
        return wait_for(lambda: self.windows(name, pid), what="window " + name)[0]

    def click_until_gone(self, window, position, pid):
        """Clicks at position (x, y) in window until the window is hidden or
        gone. A click that a busy server delivers before the window is in
        place is lost, so it is made again, but only while the window is
        still there: the program (pid) is held still from that look to the
        click, so a repeated click never reaches a window shown after."""
        def shown():
            return "IsViewable" in self.x("xwininfo", "-id", window)

        def click():
            os.kill(pid, signal.SIGSTOP)
            try:
                if not shown():
                    return True
                self.x("xdotool", "mousemove", "--window", window, *map(str, position), "click", "1")
            finally:
                os.kill(pid, signal.SIGCONT)
            try:
                return wait_for(lambda: not shown(), timeout=2)
            except AssertionError:
                return False
        wait_for(click, interval=0, what="a click taken by window " + window)

    def message_boxes(self, pid=None, title="Vantroo"):
        """The mapped dialog windows titled title. Other windows bear the
        application's name as well: the tray icon's, for one."""
        return [w for w in self.windows(title, pid)
                if "_NET_WM_WINDOW_TYPE_DIALOG" in self.x("xprop", "-id", w, "_NET_WM_WINDOW_TYPE")]

    def wait_message_box(self, pid=None, title="Vantroo"):
        return wait_for(lambda: self.message_boxes(pid, title), what="message box " + title)[0]

    def message_box_text(self, box):
        """The text of a message box, as the user reads it: copied with
        Ctrl+C (Qt's boxes copy caption, text and buttons between rules of
        dashes) and read back from the clipboard."""
        rule = "-" * 27

        def copied():
            self.xdotool("windowactivate", "--sync", box)
            self.key("ctrl+c")
            parts = self.x("xclip", "-o", "-selection", "clipboard").split(rule + "\n")
            return parts[2].rstrip("\n") if len(parts) >= 4 else None
        return wait_for(copied, interval=0.2, what="the box's text on the clipboard")

    def press_in_window(self, window, key):
        """Gives window the focus and presses key there."""
        self.xdotool("windowactivate", "--sync", window)
        self.key(key)

    def new_shortcut_refused(self, proc, folder, combination, texts=None):
        """Asks the running Vantroo (proc) for a new shortcut of folder
        through a request, types combination (xdotool spelling) into the
        dialog's key field and presses OK; the one box titled "Vantroo" that
        must follow is "Unable to register shortcut." (the questions bear
        titles of their own); its text is added to the list texts when one is
        given. Confirms it, cancels the dialog that comes back and answers
        the client's exit code."""
        client = self.vantroo("--new-shortcut", folder, wait_ready=False)
        dialog = self.wait_window("New Folder Shortcut - Vantroo", proc.pid)
        self.press_in_window(dialog, combination)
        self.key("Tab", "space")  # to OK, and press it
        box = self.wait_message_box(proc.pid)
        self.xdotool("windowactivate", "--sync", box)
        if texts is not None:
            texts.append(self.message_box_text(box))
        self.key("Return")
        dialog = self.wait_window("New Folder Shortcut - Vantroo", proc.pid)
        self.xdotool("windowactivate", "--sync", dialog)
        self.key("Tab", "Tab", "space")  # past OK to Cancel: the key field takes Escape
        return client.wait(timeout=TIMEOUT)

    def wait_key_free(self, combination):
        """Waits until another X client can take combination, and answers
        that client (a HotKeyPeer, which the caller stops). Each try is a
        fresh sxhkd: one whose grab the server refused never tries again."""
        def attempt():
            peer = HotKeyPeer(self, [combination])
            try:
                peer.wait_holds(combination, timeout=3)
                return peer
            except AssertionError:
                peer.stop()
                return None
        return wait_for(attempt, interval=0, what="another client able to take " + combination)

    def start_sxhkd(self, bindings):
        """Starts sxhkd holding the given combinations (xdotool spelling).
        Each press appends the combination to HotKeyPeer.presses()."""
        return HotKeyPeer(self, bindings)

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
        if self.executable != VANTROO:
            shutil.rmtree(os.path.dirname(self.executable), ignore_errors=True)


def portal_shortcut_id(code):
    """Vantroo's id of a shortcut code in the GlobalShortcuts portal."""
    return "vantroo_{}".format(code)


class PortalActivations:
    """For a session whose keys go through the GlobalShortcuts portal on its
    own session bus (self.env) and whose press_ctrl_alt(letter) presses a
    key: what the portal activates, read from the bus."""

    def watch_activations(self):
        """Records the id of every Activated signal the portal sends, in
        order (self.activations), from a monitor of the session bus."""
        self.activations = []
        self.monitor = self.spawn(["dbus-monitor", "--address", self.env["DBUS_SESSION_BUS_ADDRESS"],
                                   "type='signal',interface='org.freedesktop.portal.GlobalShortcuts',"
                                   "member='Activated'"], stdout=subprocess.PIPE, text=True)
        ready = threading.Event()

        def read():
            try:
                watch()
            except (ValueError, OSError):
                pass  # the session closed the stream

        def watch():
            state = None  # after an Activated header: its session, then its id
            for line in self.monitor.stdout:
                if line.startswith("signal "):
                    state = "session" if "member=Activated" in line else None
                    # A monitor loses its own name once it watches.
                    if "member=NameLost" in line:
                        ready.set()
                elif state == "session" and line.strip().startswith("object path"):
                    state = "id"
                elif state == "id" and line.strip().startswith("string "):
                    self.activations.append(line.strip()[len("string "):].strip('"'))
                    state = None
        threading.Thread(target=read, daemon=True).start()
        if not ready.wait(TIMEOUT):
            raise AssertionError("dbus-monitor did not start watching")

    def fires(self, letter, probe_letter, probe_code, probe_folder):
        """The ids the portal activates for a press of Ctrl+Alt+letter.
        Ctrl+Alt+probe_letter, a key Vantroo holds (probe_code, opening
        probe_folder), follows until its own Activated comes, which ends
        what the first press could bring; answers once the probe's folder
        has opened as often as the probe fired, so no open of the look
        comes after it."""
        start = len(self.activations)
        opened_before = len(self.opened())
        self.press_ctrl_alt(letter)
        probe = portal_shortcut_id(probe_code)

        def probed():
            self.press_ctrl_alt(probe_letter)
            try:
                return wait_for(lambda: probe in self.activations[start:] and self.activations[start:],
                                timeout=2)
            except AssertionError:
                return None
        wait_for(probed, interval=0, what="the portal's Activated of " + probe)
        seen = self.activations[start:]
        wait_for(lambda: self.opened()[opened_before:].count(probe_folder) >= seen.count(probe),
                 what="the probe's folder opened")
        return seen[:seen.index(probe)]


class HotKeyPeer:
    """Another X client holding key grabs: sxhkd, whose bindings each append
    their combination to a log."""

    def __init__(self, session, bindings):
        self.session = session
        self.log = os.path.join(session.root, "sxhkd-{}.log".format(len(session.procs)))
        config = self.log[:-4] + ".rc"
        with open(config, "w") as f:
            for combination in bindings:
                f.write("{}\n    printf '%s\\n' '{}' >> '{}'\n".format(
                    combination.replace("+", " + "), combination, self.log))
        self.proc = session.spawn(["sxhkd", "-c", config])

    def presses(self):
        try:
            with open(self.log) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def wait_holds(self, combination, timeout=TIMEOUT):
        """Waits until a press of combination reaches sxhkd (which has no
        other sign of having grabbed it), then forgets the probe presses."""
        def probe():
            self.session.key(combination)
            try:
                # A press that sxhkd took is logged within this window; one
                # made before the grab went elsewhere and is never logged.
                wait_for(lambda: combination in self.presses(), timeout=2)
                return True
            except AssertionError:
                return False
        wait_for(probe, timeout=timeout, interval=0, what="sxhkd holding " + combination)
        open(self.log, "w").close()

    def stop(self):
        return self.session.stop(self.proc)


# Options that keep Vantroo from asking at exit and from writing an autostart entry.
NO_CONFIRM = {"ConfirmExit": 0, "RunOnStarup": 0}
# Client-area points of the main window: the Shortcuts tab, its first row,
# the Delete button (fixed in its layout); of the shortcut dialog: its key
# field and buttons.
SHORTCUTS_TAB = (40, 16)
FIRST_ROW = (60, 76)
DELETE_BUTTON = (230, 48)
KEY_FIELD = button_centre("ShortcutDialog.ui", "KeyField")
OK_BUTTON = button_centre("ShortcutDialog.ui", "OkButton")
CANCEL_BUTTON = button_centre("ShortcutDialog.ui", "CancelButton")


class DesktopKeysTest(unittest.TestCase):
    """Cases that start Vantroo with keyed folders in a desktop's session
    (self.s, made by the subclass), whose press_ctrl_alt(letter) presses a
    key on that desktop."""

    def folder(self, name):
        path = os.path.join(self.s.root, "folders", self._testMethodName, name)
        os.makedirs(path, exist_ok=True)
        return path

    def start(self, entries, *args, options=NO_CONFIRM, while_starting=None):
        self.s.write_settings(shortcuts_ini(entries, options))
        proc = self.s.vantroo(*args, while_starting=while_starting)
        self.addCleanup(self.s.stop, proc)
        return proc

    def press_until_opened(self, letter, folder):
        """Presses Ctrl+Alt+letter until folder is opened (the bind is
        under way for a moment after start); fails if another opens."""
        count = len(self.s.opened())

        def attempt():
            self.s.press_ctrl_alt(letter)
            try:
                return self.s.wait_opened(count + 1, timeout=2)
            except AssertionError:
                return None
        opened = wait_for(attempt, timeout=TIMEOUT, interval=0,
                          what="Ctrl+Alt+{} to open {}".format(letter, folder))
        self.assertEqual(opened[count:count + 1], [folder])

    def assert_opens_nothing(self, letter):
        count = len(self.s.opened())
        self.s.press_ctrl_alt(letter)
        time.sleep(SETTLE)
        self.assertEqual(self.s.opened()[count:], [])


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


class SharedSessionTest(unittest.TestCase):
    """One session (display, window manager, tray) for all cases of a class;
    each case gets a fresh record of opened folders and its own folders."""

    @classmethod
    def make_session(cls):
        return Session(tray=True)

    @classmethod
    def setUpClass(cls):
        cls.s = cls.make_session()
        cls.addClassCleanup(cls.s.close)

    def setUp(self):
        self.s.clear_opened()

    def folder(self, name):
        path = os.path.join(self.s.root, "folders", self._testMethodName, name)
        os.makedirs(path, exist_ok=True)
        return path
