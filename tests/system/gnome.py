"""A headless GNOME Shell Wayland session for the end-to-end tests: the real
gnome-shell (mutter) and gsd-media-keys on a private session bus with dconf,
only GNOME's own portal back end behind the portal front end, and keys
pressed through mutter's RemoteDesktop interface on one kept D-Bus
connection.

Vantroo's windows go to the session's Xvfb (as they go to XWayland on a
desktop); its hot keys are GNOME's custom shortcuts, run by gsd-media-keys,
or with global_shortcuts=True (GNOME 48 and later) the GlobalShortcuts
portal of GNOME's own back end, whose approval dialogs the session counts.
"""

import ast
import re
import json
import os
import shutil
import subprocess
import threading
import time

from harness import TIMEOUT, PortalActivations, Session, wait_for

GNOME_SHELL = "/usr/bin/gnome-shell"
GSD_MEDIA_KEYS = "/usr/libexec/gsd-media-keys"
DCONF_SERVICE = "/usr/libexec/dconf-service"
PORTAL = "/usr/libexec/xdg-desktop-portal"
GNOME_PORTAL_FILE = "/usr/share/xdg-desktop-portal/portals/gnome-shell.portal"
# GNOME 48's back end of the GlobalShortcuts portal, and the GNOME Settings
# service that asks the user (its approval dialog) and keeps the bindings.
GNOME_BACKEND_PORTAL_FILE = "/usr/share/xdg-desktop-portal/portals/gnome.portal"
DBUS_SERVICES = "/usr/share/dbus-1/services"
GLOBAL_SHORTCUTS_SERVICES = ("org.freedesktop.impl.portal.desktop.gnome.service",
                             "org.gnome.Settings.GlobalShortcutsProvider.service")
APPROVAL_DIALOG_TITLE = "Add Keyboard Shortcuts"

MEDIA_KEYS = "org.gnome.settings-daemon.plugins.media-keys"
CUSTOM = MEDIA_KEYS + ".custom-keybinding"
FOLDER = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/"

# Keysyms.
XK_CONTROL_L, XK_ALT_L, XK_SHIFT_L, XK_ESCAPE = 0xffe3, 0xffe9, 0xffe1, 0xff1b

# A session bus that starts only dconf: nothing else (no file manager, no
# other portal) takes part unless the test starts it.
SESSION_BUS_CONFIG = """<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
<auth>EXTERNAL</auth><servicedir>{services}</servicedir>
<policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
"""
# GNOME Shell will not start without a system bus; an empty one will do.
SYSTEM_BUS_CONFIG = """<busconfig><type>system</type><listen>unix:path={path}</listen>
<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*"/>
<allow receive_sender="*"/><allow own="*"/></policy></busconfig>
"""

# Presses keys through mutter's RemoteDesktop on one kept connection.
MUTTER_KEYS = os.environ.get("VANTROO_MUTTER_KEYS") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "tests", "mutter_keys")


def available():
    return os.path.exists(GNOME_SHELL) and os.path.exists(GSD_MEDIA_KEYS)


def has_global_shortcuts():
    """Whether GNOME's own GlobalShortcuts back end is installed (GNOME 48+)."""
    if not (available() and os.path.exists(GNOME_BACKEND_PORTAL_FILE)):
        return False
    with open(GNOME_BACKEND_PORTAL_FILE) as f:
        return "org.freedesktop.impl.portal.GlobalShortcuts" in f.read()


def letter_keysym(letter):
    return ord(letter.lower())


class GnomeSession(PortalActivations, Session):
    """Session plus a headless GNOME Shell with gsd-media-keys."""

    def __init__(self, global_shortcuts=False):
        self.presser = None
        self._press_lock = threading.Lock()
        self._global_shortcuts = global_shortcuts
        self.portal_proc = None
        self._dialogs_seen = set()
        self._watch_failures = []
        self._watching = False
        super().__init__(window_manager=True, tray=False)

    def _setup(self, window_manager, tray):
        super()._setup(window_manager, tray)
        services = self._dir("bus-services")
        with open(os.path.join(services, "ca.desrt.dconf.service"), "w") as f:
            f.write("[D-BUS Service]\nName=ca.desrt.dconf\nExec={}\n".format(DCONF_SERVICE))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_bus(
            SESSION_BUS_CONFIG.format(services=services), "session")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self._start_bus(
            SYSTEM_BUS_CONFIG.format(path=os.path.join(self.root, "system_bus")), "system")
        portals = self._dir("portals")
        if os.path.exists(GNOME_PORTAL_FILE):  # GNOME 43's; 48 has only gnome.portal
            shutil.copy(GNOME_PORTAL_FILE, portals)
        if self._global_shortcuts:
            shutil.copy(GNOME_BACKEND_PORTAL_FILE, portals)
            for name in GLOBAL_SHORTCUTS_SERVICES:
                shutil.copy(os.path.join(DBUS_SERVICES, name), services)
        self.env.update({
            "XDG_SESSION_TYPE": "wayland",
            "XDG_CURRENT_DESKTOP": "GNOME",
            "WAYLAND_DISPLAY": "vantroo-test-gnome",
            "XDG_DESKTOP_PORTAL_DIR": portals,
            "GSETTINGS_BACKEND": "dconf",
        })
        self.shell_env = dict(self.env)
        self.shell_env.pop("DISPLAY")
        # Unsafe mode lets the tests list the shell's windows (the dialogs).
        unsafe = ["--unsafe-mode"] if self._global_shortcuts else []
        self.shell = self._start_logged("gnome-shell", [
            GNOME_SHELL, "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1280x800",
            "--wayland-display", self.env["WAYLAND_DISPLAY"], *unsafe], self.shell_env,
            lambda: self.has_owner("org.gnome.Mutter.RemoteDesktop") and self.has_owner("org.gnome.Shell"))
        self._start_logged("gsd-media-keys", [GSD_MEDIA_KEYS], self.shell_env,
                           lambda: self.has_owner("org.gnome.SettingsDaemon.MediaKeys"))
        # What the bus starts (GNOME's portal back end, the approval dialog's
        # provider) must find the shell as in a desktop session, where
        # gnome-session tells the bus: without it they go to the Xvfb, and
        # the back end offers no global shortcuts at all.
        self.gdbus("-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus", "-m",
                   "org.freedesktop.DBus.UpdateActivationEnvironment",
                   repr({"WAYLAND_DISPLAY": self.env["WAYLAND_DISPLAY"], "DISPLAY": "",
                         "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME"}))
        if self._global_shortcuts:
            self.watch_activations()
        self.start_portal()
        self.presser = subprocess.Popen([MUTTER_KEYS], env=self.env, text=True,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.procs.append(self.presser)
        if self.presser.stdout.readline().strip() != "ready":
            raise AssertionError("mutter's RemoteDesktop session did not start")
        # The first key of a new RemoteDesktop session never reaches a
        # window on GNOME 48: a harmless one goes first.
        self.press(XK_SHIFT_L)
        if self._global_shortcuts:
            # GNOME starts in its overview, whose search takes the keys the
            # approval dialog is answered with; a user has left it by the
            # time Vantroo starts.
            self.shell_eval("Main.overview.hide()")
            wait_for(lambda: self.shell_eval("JSON.stringify(Main.overview.visible)") is False,
                     what="GNOME's overview left")
            self._watching = True
            threading.Thread(target=self._watch_dialogs, daemon=True).start()

    def start_portal(self):
        self.portal_proc = self.spawn([PORTAL, "--replace"], env=self.shell_env)
        wait_for(lambda: self.has_owner("org.freedesktop.portal.Desktop"), what="portal")

    def stop_portal(self):
        self.stop(self.portal_proc)
        wait_for(lambda: not self.has_owner("org.freedesktop.portal.Desktop"), what="portal gone")

    # ---- the shell's windows -------------------------------------------------

    def shell_eval(self, script):
        """The value of a JavaScript expression in GNOME Shell (unsafe mode
        only), decoded from the JSON text it gives; None where the value is
        undefined. A call that fails or that the Shell refuses is an error:
        an empty answer would read as "no window", "no dialog"."""
        result = subprocess.run(
            ["gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o", "/org/gnome/Shell",
             "-m", "org.gnome.Shell.Eval", script], env=self.env, capture_output=True, text=True,
            timeout=30)
        # gdbus prints GVariant text: its booleans are lower case.
        text = re.sub(r"^\((true|false),", lambda m: "(" + m.group(1).title() + ",", result.stdout.strip())
        if result.returncode != 0:
            raise AssertionError("Shell.Eval {}: {}".format(script, result.stderr.strip()))
        answer = ast.literal_eval(text)
        if not answer[0]:
            raise AssertionError("Shell.Eval refused {}: {}".format(script, answer[1]))
        # Eval answers with its value as JSON, and the value is JSON text itself.
        value = json.loads(answer[1]) if answer[1] else None
        return json.loads(value) if isinstance(value, str) else value

    def shell_windows(self):
        """(id, title) of every window GNOME Shell shows."""
        windows = self.shell_eval("JSON.stringify(global.get_window_actors().map(a => "
                                  "[a.meta_window.get_id(), a.meta_window.get_title() || '']))")
        if not isinstance(windows, list):
            raise AssertionError("GNOME Shell listed its windows as {!r}".format(windows))
        return [tuple(w) for w in windows]

    def approval_dialogs(self):
        """Ids of the approval dialogs shown now; each one seen is counted,
        also one answered before the watcher's next look."""
        shown = [i for i, title in self.shell_windows() if title == APPROVAL_DIALOG_TITLE]
        self._dialogs_seen.update(shown)
        return shown

    def _watch_dialogs(self):
        while self._watching:
            try:
                self._dialogs_seen.update(self.approval_dialogs())
            except (AssertionError, subprocess.SubprocessError, ValueError, SyntaxError, OSError) as error:
                # A look that failed may have missed a dialog: the count
                # is no longer known, and saying so is the watcher's answer.
                if self._watching:
                    self._watch_failures.append(error)
            time.sleep(0.1)

    def dialogs_seen(self):
        """How many approval dialogs have been shown since the session
        began; an error when a look of the watcher failed meanwhile (it
        may have missed one)."""
        self._dialogs_seen.update(self.approval_dialogs())
        if self._watch_failures:
            raise AssertionError("a look for GNOME's dialogs failed, so the count is unknown: {}".format(
                self._watch_failures[0]))
        return len(self._dialogs_seen)

    def wait_dialog(self):
        return wait_for(self.approval_dialogs, what="GNOME's approval dialog")[0]

    def answer_dialog(self, accept):
        """Accepts the dialog shown (Alt+A, its Add button's mnemonic) or
        cancels it (Escape), repeating the keys until it has gone."""
        self.wait_dialog()

        def answered():
            if accept:
                self.press(XK_ALT_L, letter_keysym("a"))
            else:
                self.press(XK_ESCAPE)
            try:
                return wait_for(lambda: not self.approval_dialogs(), timeout=2)
            except AssertionError:
                return False
        wait_for(answered, interval=0, what="the approval dialog answered")

    def _start_logged(self, name, argv, env, ready):
        """Starts a part of GNOME and waits until ready() holds; a loaded
        machine starts GNOME Shell slowly, so the wait is long, but it ends
        at once if the part has ended, with the end of its log."""
        log_path = os.path.join(self.root, name + ".log")
        with open(log_path, "w") as log:
            proc = self.spawn(argv, env=env, stdout=log, stderr=subprocess.STDOUT)

        def check():
            if proc.poll() is not None:
                with open(log_path, errors="replace") as f:
                    raise AssertionError("{} ended ({}): {}".format(name, proc.returncode, f.read()[-2000:]))
            return ready()
        wait_for(check, timeout=max(TIMEOUT, 180), interval=0.1, what=name)
        return proc

    def _start_bus(self, config_text, name):
        config = os.path.join(self.root, name + "-bus.conf")
        with open(config, "w") as f:
            f.write(config_text)
        bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                                "--print-address=1"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.procs.append(bus)
        return bus.stdout.readline().strip()

    def gdbus(self, *args, check=True):
        """Calls a method on the session bus and answers gdbus's output;
        with check, fails if the call does."""
        result = subprocess.run(["gdbus", "call", "--session", *args], env=self.env,
                                capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise AssertionError("gdbus call {}: {}".format(" ".join(args), result.stderr))
        return result.stdout.strip()

    def has_owner(self, name):
        return "true" in self.gdbus("-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
                                    "-m", "org.freedesktop.DBus.NameHasOwner", name, check=False)

    # ---- keys ----------------------------------------------------------------

    def _key(self, state, keysym):
        with self._press_lock:
            self.presser.stdin.write("{} {}\n".format(state, keysym))
            self.presser.stdin.flush()
            if self.presser.stdout.readline().strip() != "ok":
                raise AssertionError("mutter refused a key")

    def press(self, *keysyms):
        """Presses the keysyms together, the last one after the others, and
        lets them go in the reverse order."""
        for keysym in keysyms:
            self._key("down", keysym)
        for keysym in reversed(keysyms):
            self._key("up", keysym)

    def press_ctrl_alt(self, letter):
        self.press(XK_CONTROL_L, XK_ALT_L, letter_keysym(letter))

    # ---- GSettings -----------------------------------------------------------

    def gsettings(self, *args):
        result = subprocess.run(["gsettings", *args], env=self.env, capture_output=True,
                                text=True, timeout=30)
        if result.returncode != 0:
            raise AssertionError("gsettings {}: {}".format(" ".join(args), result.stderr))
        return result.stdout.strip()

    def custom_list(self):
        """The paths of custom-keybindings, in order."""
        text = self.gsettings("get", MEDIA_KEYS, "custom-keybindings")
        return ast.literal_eval(text.replace("@as ", ""))

    def custom_entry(self, path):
        """name, command and binding of the custom shortcut at path."""
        return {key: ast.literal_eval(self.gsettings("get", CUSTOM + ":" + path, key))
                for key in ("name", "command", "binding")}

    def set_custom_entry(self, path, **values):
        for key, value in values.items():
            self.gsettings("set", CUSTOM + ":" + path, key, repr(value))

    def set_custom_list(self, paths):
        self.gsettings("set", MEDIA_KEYS, "custom-keybindings", repr(list(paths)) if paths else "@as []")

    def vantroo_entries(self):
        """Vantroo's paths in custom-keybindings."""
        return [p for p in self.custom_list() if p.startswith(FOLDER + "vantroo-")]

    def close(self):
        self._watching = False
        if self.presser and self.presser.poll() is None:
            self.presser.stdin.close()
        super().close()
