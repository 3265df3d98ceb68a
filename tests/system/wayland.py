"""A headless KDE Plasma Wayland session for the end-to-end tests: KWin's
virtual compositor, the real xdg-desktop-portal front end and KDE's back end
on a private session bus, keys pressed through KWin's fake-input protocol.

Vantroo's windows go to the session's Xvfb, or with xwayland=True to KWin's
own Xwayland as on a desktop; its hot keys go through the portal to KWin.
"""

import os
import re
import shutil
import subprocess
import threading
import time

from harness import TIMEOUT, PortalActivations, Session, portal_shortcut_id, wait_for

KWIN = "/usr/bin/kwin_wayland"
PORTAL = "/usr/libexec/xdg-desktop-portal"
# Debian 12 keeps KDE's back end under the multiarch folder, Debian 13 not.
PORTAL_KDE = next((p for p in ("/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde",
                               "/usr/libexec/xdg-desktop-portal-kde") if os.path.exists(p)),
                  "/usr/libexec/xdg-desktop-portal-kde")
FAKE_KEY = os.environ.get("VANTROO_FAKE_KEY") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "tests", "fake_key")

# evdev key codes.
KEY_CTRL, KEY_ALT, KEY_SHIFT = 29, 56, 42
EVDEV_LETTERS = {c: code for c, code in zip(
    "qwertyuiopasdfghjklzxcvbnm",
    [16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38,
     44, 45, 46, 47, 48, 49, 50])}

# A bus that starts no service of its own: only what the test starts runs on
# it (no file manager's D-Bus service takes the folders from the recorder).
BUS_CONFIG = """<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
"""


# KDE's store of Vantroo's keys: the portal session's token, as Plasma 5.27
# names it for a program without an application id.
COMPONENT = "vantroo"

def available():
    return all(os.path.exists(p) for p in (KWIN, PORTAL, PORTAL_KDE, FAKE_KEY))


def package_version(name):
    """The upstream version of an installed package as numbers ((6, 7, 4)),
    () when it is not installed."""
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name],
                         capture_output=True, text=True, timeout=30).stdout
    upstream = out.split(":")[-1].split("-")[0].split("+")[0]
    return tuple(int(part) for part in upstream.split(".") if part.isdigit())


# KDE's back end asks the user at a first bind from 6.7 on ("Global Shortcuts
# Requested": OK, Cancel); 6.3 asks nothing (the versions between were not
# tried).
APPROVAL_DIALOG_TITLE = "Global Shortcuts Requested"
KEY_ENTER, KEY_ESC = 28, 1


def asks_approval():
    return package_version("xdg-desktop-portal-kde") >= (6, 7)


def kwin_major_version():
    """KWin's major version (5 on Debian 12, 6 on Debian 13), 0 without KWin.
    From the package: the binary itself cannot run here (see below)."""
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "kwin-wayland"],
                         capture_output=True, text=True, timeout=30).stdout
    major = out.split(":")[-1].split(".")[0]
    return int(major) if major.isdigit() else 0


class WaylandSession(PortalActivations, Session):
    """Session plus the Wayland side. portal=False leaves the GlobalShortcuts
    portal out (a Wayland desktop without it); kglobalshortcutsrc is KDE's
    stored assignments text to start with. xwayland=True gives Vantroo (and
    the X commands) KWin's own Xwayland in place of the Xvfb.
    hold_keyboard=True plugs one fake keyboard in before anything else
    starts and presses every key through it; with False the seat has no
    keyboard until plug_keyboard() (KWin's virtual back end has none).

    Where KDE's back end asks the user (6.7), its dialogs are windows on
    KWin, found through KWin's window search and answered with the keys;
    with accept_dialogs=True the session accepts each one it sees, as a
    user who wants the keys does. Either way it counts them."""

    def __init__(self, portal=True, kglobalshortcutsrc=None, xwayland=False, hold_keyboard=False,
                 accept_dialogs=False):
        self._portal = portal
        self._kglobalshortcutsrc = kglobalshortcutsrc
        self._xwayland = xwayland
        self._hold_keyboard = hold_keyboard
        self.portal_proc = None
        self.keyboard = None
        self._keyboard_lock = threading.Lock()
        self.asks_approval = portal and asks_approval()
        self._accept_dialogs = accept_dialogs
        self._dialogs_seen = set()
        self._watching = False
        super().__init__(window_manager=True, tray=False)

    def _setup(self, window_manager, tray):
        super()._setup(window_manager, tray)
        self._start_bus()
        self.env.update({
            "XDG_SESSION_TYPE": "wayland",
            "XDG_CURRENT_DESKTOP": "KDE",
            "WAYLAND_DISPLAY": "vantroo-test-wayland",
        })
        if not self._portal:
            return
        if self._kglobalshortcutsrc:
            with open(os.path.join(self.config, "kglobalshortcutsrc"), "w") as f:
                f.write(self._kglobalshortcutsrc)
        # The packaged binary carries a file capability that this sandbox
        # refuses to execute; a plain copy runs.
        kwin = os.path.join(self.root, "kwin_wayland")
        shutil.copy(KWIN, kwin)
        kwin_env = dict(self.env, KWIN_WAYLAND_NO_PERMISSION_CHECKS="1")
        kwin_env.pop("DISPLAY")
        argv = [kwin, "--virtual", "--socket", self.env["WAYLAND_DISPLAY"], "--no-lockscreen"]
        xwayland_file = os.path.join(self.root, "xwayland-display")
        if self._xwayland:
            # KWin starts the programs it is given once its Xwayland is up,
            # with DISPLAY and XAUTHORITY set: this one tells them.
            argv += ["--xwayland", "--width", "1280", "--height", "800",
                     "sh -c 'printf \"%s\\n%s\\n\" \"$DISPLAY\" \"$XAUTHORITY\" > {0}.new && "
                     "mv {0}.new {0}; exec sleep 100000'".format(xwayland_file)]
        self.kwin_log = os.path.join(self.root, "kwin.log")
        with open(self.kwin_log, "w") as log:
            self.procs.append(subprocess.Popen(argv, env=kwin_env, stdout=log, stderr=subprocess.STDOUT))
        self.watch_activations()
        wait_for(lambda: self.has_owner("org.kde.kglobalaccel") and os.path.exists(
            os.path.join(self.runtime, self.env["WAYLAND_DISPLAY"])), what="KWin")
        if self._hold_keyboard:
            self.plug_keyboard()
        if self._xwayland:
            def told():
                if not os.path.exists(xwayland_file):
                    return None
                with open(xwayland_file) as f:
                    return f.read().split("\n")[:2]
            display, xauthority = wait_for(told, what="KWin's Xwayland")
            self.env.update(DISPLAY=display, XAUTHORITY=xauthority)
        # Its dialogs must be windows that keys reach: on KWin itself.
        self.spawn([PORTAL_KDE], env=dict(self.env, QT_QPA_PLATFORM="wayland" if self.asks_approval else "offscreen"))
        wait_for(lambda: self.has_owner("org.freedesktop.impl.portal.desktop.kde"), what="KDE portal")
        self.start_portal()
        if self.asks_approval:
            self._watching = True
            threading.Thread(target=self._watch_dialogs, daemon=True).start()

    def _start_bus(self):
        config = os.path.join(self.root, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG)
        bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                                "--print-address=1"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.procs.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

    def start_portal(self):
        self.portal_proc = self.spawn([PORTAL, "--replace"])
        wait_for(lambda: self.has_owner("org.freedesktop.portal.Desktop"), what="portal")

    def stop_portal(self):
        self.stop(self.portal_proc)
        wait_for(lambda: not self.has_owner("org.freedesktop.portal.Desktop"), what="portal gone")

    def gdbus(self, *args, check=True):
        """Calls a method on the session bus and answers gdbus's output;
        with check, a failed call is an error, never an empty answer."""
        result = subprocess.run(["gdbus", "call", "--session", *args], env=self.env,
                                capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise AssertionError("gdbus call {}: {}".format(" ".join(args), result.stderr))
        return result.stdout.strip()

    def has_owner(self, name):
        return "true" in self.gdbus("-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
                                    "-m", "org.freedesktop.DBus.NameHasOwner", name, check=False)

    # ---- KDE's approval dialogs ---------------------------------------------

    def approval_dialogs(self):
        """Ids of the approval dialogs KWin shows now (none where the back end
        asks nothing); each one seen is counted."""
        if not self.asks_approval:
            return []
        out = self.gdbus("-d", "org.kde.KWin", "-o", "/WindowsRunner", "-m", "org.kde.krunner1.Match",
                         APPROVAL_DIALOG_TITLE)
        shown = re.findall(r"\('([^']*)', '{}'".format(re.escape(APPROVAL_DIALOG_TITLE)), out)
        self._dialogs_seen.update(shown)
        return shown

    def _watch_dialogs(self):
        while self._watching:
            try:
                if self.approval_dialogs() and self._accept_dialogs:
                    self.answer_dialog(True)
            except (subprocess.SubprocessError, AssertionError, OSError, ValueError):
                pass
            time.sleep(0.1)

    def dialogs_seen(self):
        """How many approval dialogs have been shown since the session began."""
        self.approval_dialogs()
        return len(self._dialogs_seen)

    def answer_dialog(self, accept):
        """Accepts the dialog shown (Return) or cancels it (Escape), repeating
        the key until it has gone."""
        wait_for(self.approval_dialogs, what="KDE's approval dialog")

        def answered():
            self.press(KEY_ENTER if accept else KEY_ESC)
            try:
                return wait_for(lambda: not self.approval_dialogs(), timeout=2)
            except AssertionError:
                return False
        wait_for(answered, interval=0, what="the approval dialog answered")

    def kde_keys(self, shortcut_id, component=COMPONENT):
        """The keys KDE's shortcut service holds for one of Vantroo's shortcut
        ids (Qt key codes; [] or [0] when none)."""
        out = self.gdbus("-d", "org.kde.kglobalaccel", "-o", "/kglobalaccel", "-m",
                         "org.kde.KGlobalAccel.shortcut", str([component, shortcut_id, component, ""]))
        return [int(n) for n in out.strip("(),[] ").replace(",", " ").split() if n.isdigit()]

    def kde_active(self, component=COMPONENT):
        answer = self.gdbus("-d", "org.kde.kglobalaccel", "-o", "/component/" + component,
                            "-m", "org.kde.kglobalaccel.Component.isActive")
        if answer not in ("(true,)", "(false,)"):
            raise AssertionError("isActive of {} answered {!r}".format(component, answer))
        return answer == "(true,)"

    def plug_keyboard(self):
        """Plugs in the fake keyboard that every later press goes through,
        as one real keyboard stays plugged in."""
        self.keyboard = subprocess.Popen([FAKE_KEY, "--hold"], env=self.env, text=True,
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.procs.append(self.keyboard)
        if self.keyboard.stdout.readline().strip() != "ready":
            raise AssertionError("KWin took no fake keyboard")

    def press(self, *codes, timed=False):
        """Presses the evdev codes as one chord; with timed, answers the
        wall-clock time (ns) at which the presses went out."""
        if self.keyboard is None:
            result = subprocess.run([FAKE_KEY, *(["-t"] if timed else []), *map(str, codes)],
                                    env=self.env, check=True, timeout=TIMEOUT, capture_output=True,
                                    text=True)
            return int(result.stdout) if timed else None
        with self._keyboard_lock:
            self.keyboard.stdin.write(" ".join((["-t"] if timed else []) + list(map(str, codes))) + "\n")
            self.keyboard.stdin.flush()
            answer = self.keyboard.stdout.readline().strip()
        if not answer:
            raise AssertionError("the fake keyboard ended")
        return int(answer) if timed else None

    def press_ctrl_alt(self, letter, timed=False):
        return self.press(KEY_CTRL, KEY_ALT, EVDEV_LETTERS[letter.lower()], timed=timed)

    def close(self):
        self._watching = False
        if self.keyboard and self.keyboard.poll() is None:
            self.keyboard.stdin.close()
        super().close()


# Vantroo's portal id of a shortcut code.
shortcut_id = portal_shortcut_id
