"""A headless labwc for the end-to-end tests: labwc on wlroots' headless back
end with the pixman renderer, run as a plain user as on a desktop, keys
pressed through a virtual keyboard (wtype).

labwc offers a program no way to bind keys: the user binds them in its
rc.xml, where an Execute action runs `vantroo --open KEY`. Vantroo runs as
the same user, its windows on the session's Xvfb (as they go to XWayland on
a desktop); labwc runs the commands of its key bindings with its own
environment, which shares Vantroo's runtime folder.
"""

import glob
import os
import shlex
import shutil
import subprocess
from xml.sax.saxutils import quoteattr

from harness import Session, wait_for

LABWC = shutil.which("labwc")
WTYPE = shutil.which("wtype")

RC_XML = """<?xml version="1.0"?>
<labwc_config>
  <keyboard>
{}
  </keyboard>
</labwc_config>
"""


def available():
    return bool(LABWC and WTYPE)


def keybind(key, command):
    """An rc.xml key binding (labwc's spelling of key: "C-A-d") whose Execute
    action runs command (labwc splits it as a shell would, but runs no
    shell)."""
    return '    <keybind key={}><action name="Execute" command={}/></keybind>'.format(
        quoteattr(key), quoteattr(command))


class LabwcSession(Session):
    """Session plus a headless labwc whose rc.xml holds key bindings:
    bindings is a list of (labwc's key, Vantroo's arguments), each run as
    `vantroo ARGS...` with what it says on standard error appended to
    open_log."""

    def __init__(self, bindings):
        self._bindings = bindings
        self.labwc_proc = None
        super().__init__(window_manager=True, tray=False)

    def _setup(self, window_manager, tray):
        super()._setup(window_manager, tray)
        # Vantroo and what labwc runs share one user (nobody when the tests
        # run as root).
        self.open_log = os.path.join(self.root, "open.log")
        self.run_as_plain_user()
        self.labwc_dir = self._dir("labwc")
        lines = [keybind(key, shlex.join(["sh", "-c", shlex.join([self.executable, *args]) + " 2>>"
                                           + shlex.quote(self.open_log)]))
                 for key, args in self._bindings]
        with open(os.path.join(self.labwc_dir, "rc.xml"), "w") as f:
            f.write(RC_XML.format("\n".join(lines)))
        if self.owner is not None:
            os.chown(self.labwc_dir, self.owner, self.owner)
        self.labwc_env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                              WLR_RENDERER="pixman", XDG_CURRENT_DESKTOP="labwc:wlroots")
        self.labwc_env.pop("DISPLAY", None)
        self.labwc_log = os.path.join(self.root, "labwc.log")
        with open(self.labwc_log, "w") as log:
            self.labwc_proc = subprocess.Popen([*self.run_as, LABWC, "-C", self.labwc_dir], env=self.labwc_env,
                                               stdout=log, stderr=subprocess.STDOUT)
        self.procs.append(self.labwc_proc)

        def display():
            if self.labwc_proc.poll() is not None:
                with open(self.labwc_log, errors="replace") as f:
                    raise AssertionError("labwc ended: " + f.read()[-2000:])
            return [p for p in glob.glob(os.path.join(self.runtime, "wayland-*")) if not p.endswith(".lock")]
        self.labwc_env["WAYLAND_DISPLAY"] = os.path.basename(wait_for(display, what="labwc's Wayland socket")[0])
        # What Vantroo sees in a labwc session; no session bus, so no portal.
        self.env.update({"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "labwc:wlroots",
                         "WAYLAND_DISPLAY": self.labwc_env["WAYLAND_DISPLAY"], "LABWC_PID": str(self.labwc_proc.pid)})

    def type(self, *args):
        subprocess.run([*self.run_as, WTYPE, *args], env=self.labwc_env, check=True, timeout=30,
                       capture_output=True)

    def said(self):
        """What the bindings' commands have said on standard error."""
        try:
            with open(self.open_log) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def press_ctrl_alt(self, key):
        self.type("-M", "ctrl", "-M", "alt", "-P", key, "-p", key, "-m", "alt", "-m", "ctrl")
