"""A headless sway for the end-to-end tests: sway 1.7 on wlroots' headless
back end, run as a plain user (sway refuses to run as root), keys pressed
through a virtual keyboard (wtype).

Vantroo runs as the same user, as it does on a desktop; its windows go to the
session's Xvfb (as they go to XWayland on a desktop) and its hot keys go
through sway's IPC socket.
"""

import glob
import json
import os
import shutil
import socket
import struct
import subprocess
import threading

from harness import Session, wait_for

SWAY = shutil.which("sway")
WTYPE = shutil.which("wtype")
SWAYMSG = shutil.which("swaymsg")


# A binding every session's sway has, whose run marks a point in the stream
# of binding events (SwaySession.fires).
PROBE_KEY = "F12"
PROBE_COMMAND = "nop vantroo-test-probe"
PROBE_BINDING = "bindsym ctrl+alt+{} {}\n".format(PROBE_KEY, PROBE_COMMAND)

IPC_MAGIC = b"i3-ipc"
IPC_SUBSCRIBE = 2


class BindingEvents:
    """The commands of every binding sway runs, in order, read from its IPC
    socket on a connection of the tests' own."""

    def __init__(self, path):
        self.commands = []
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.connect(path)
        payload = b'["binding"]'
        self._sock.sendall(IPC_MAGIC + struct.pack("=II", len(payload), IPC_SUBSCRIBE) + payload)
        kind, body = self._read()
        if kind != IPC_SUBSCRIBE or not json.loads(body).get("success"):
            raise AssertionError("sway refused the subscription: " + body.decode())
        threading.Thread(target=self._run, daemon=True).start()

    def _exactly(self, size):
        data = b""
        while len(data) < size:
            chunk = self._sock.recv(size - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def _read(self):
        header = self._exactly(len(IPC_MAGIC) + 8)
        size, kind = struct.unpack("=II", header[len(IPC_MAGIC):])
        return kind, self._exactly(size)

    def _run(self):
        try:
            while True:
                _, body = self._read()
                self.commands.append(json.loads(body)["binding"]["command"])
        except (EOFError, OSError):
            pass

    def close(self):
        self._sock.close()


def available():
    return bool(SWAY and WTYPE and SWAYMSG)


class SwaySession(Session):
    """Session plus a headless sway whose configuration is config (text);
    sway's own files live in <root>/sway, where config may include others."""

    def __init__(self, config, files=None):
        self._config = config
        self._files = files or {}
        self.sway_proc = None
        self.binding_events = None
        super().__init__(window_manager=True, tray=False)

    def _setup(self, window_manager, tray):
        super()._setup(window_manager, tray)
        self.sway_dir = os.path.join(self.root, "sway")
        os.makedirs(self.sway_dir)
        self.config_path = os.path.join(self.sway_dir, "config")
        for name, text in dict(self._files, config=self._config).items():
            path = os.path.join(self.sway_dir, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text.replace("@ROOT@", self.root) + (PROBE_BINDING if name == "config" else ""))
        self.sway_runtime = os.path.join(self.root, "sway-runtime")
        os.makedirs(self.sway_runtime)
        os.chmod(self.sway_runtime, 0o700)
        # Vantroo runs as sway's user (nobody when the tests run as root).
        self.run_as_plain_user()
        self.sway_env = dict(self.env, XDG_RUNTIME_DIR=self.sway_runtime, WLR_BACKENDS="headless",
                             WLR_LIBINPUT_NO_DEVICES="1")
        self.sway_env.pop("DISPLAY", None)
        self.sway_proc = subprocess.Popen([*self.run_as, SWAY, "-c", self.config_path], env=self.sway_env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(self.sway_proc)
        self.socket = wait_for(lambda: glob.glob(os.path.join(self.sway_runtime, "sway-ipc.*.sock")),
                               what="sway's socket")[0]
        display = wait_for(lambda: [p for p in glob.glob(os.path.join(self.sway_runtime, "wayland-*"))
                                    if not p.endswith(".lock")], what="sway's Wayland socket")[0]
        self.sway_env["WAYLAND_DISPLAY"] = os.path.basename(display)
        self.sway_env["SWAYSOCK"] = self.socket
        wait_for(lambda: self.swaymsg("-t", "get_version").returncode == 0, what="sway answering")
        self.binding_events = BindingEvents(self.socket)
        # What Vantroo sees in a sway session; no session bus, so no portal.
        self.env.update({"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "sway",
                         "WAYLAND_DISPLAY": display, "SWAYSOCK": self.socket})

    def swaymsg(self, *args):
        return subprocess.run([*self.run_as, SWAYMSG, "-s", self.socket, *args], env=self.sway_env,
                              capture_output=True, text=True, timeout=30)

    def type(self, *args):
        subprocess.run([*self.run_as, WTYPE, *args], env=self.sway_env, check=True, timeout=30,
                       capture_output=True)

    def press_ctrl_alt(self, key, shift=False, hold_ms=0):
        """Presses Ctrl+Alt(+Shift)+key (a character or a keysym name such
        as F5), holding key down for hold_ms."""
        mods = ["ctrl", "alt"] + (["shift"] if shift else [])
        down = [a for m in mods for a in ("-M", m)]
        up = [a for m in reversed(mods) for a in ("-m", m)]
        hold = ["-s", str(hold_ms)] if hold_ms else []
        self.type(*down, "-P", key, *hold, "-p", key, *up)

    def holds(self, combination):
        """Whether sway has a binding of combination. sway 1.7 lists no
        bindings, so the question is an unbind: one found is taken away.
        Any answer but "none found" is an error, never a no."""
        result = self.swaymsg("-r", "--", "unbindsym", combination)
        try:
            answer = json.loads(result.stdout)[0]
        except (ValueError, IndexError, KeyError):
            raise AssertionError("swaymsg unbindsym {}: {}{}".format(combination, result.stdout, result.stderr))
        if answer.get("success"):
            return True
        if "Could not find binding" in answer.get("error", ""):
            return False
        raise AssertionError("swaymsg unbindsym {}: {}".format(combination, answer))

    def fires(self, combination, letter, shift=False):
        """The commands of sway's bindings that a press of Ctrl+Alt(+Shift)+
        letter (combination in sway's spelling, for the message) runs,
        seen on sway's IPC binding events; asks nothing of sway, so the
        bindings stay as they are. A press of the probe key follows, whose
        event marks the end of what the first press could run."""
        start = len(self.binding_events.commands)
        self.press_ctrl_alt(letter, shift=shift)
        self.press_ctrl_alt(PROBE_KEY)
        def probed():
            seen = self.binding_events.commands[start:]
            return PROBE_COMMAND in seen and seen
        seen = wait_for(probed, what="the probe key's binding after " + combination)
        return seen[:seen.index(PROBE_COMMAND)]

    def close(self):
        if self.binding_events:
            self.binding_events.close()
        super().close()

    def stop_sway(self):
        self.stop(self.sway_proc)
