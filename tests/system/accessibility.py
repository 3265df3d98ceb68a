"""Vantroo's windows as a screen reader sees them: a session whose programs
talk to the accessibility bus (AT-SPI) on a private session bus, and a
reader of one application's accessible objects from it."""

import json
import os
import subprocess
import sys
import unittest

from harness import Session, wait_for

READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_read.py")
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def _reader_python():
    """A Python with pyatspi: this one, or Debian's, where a Python of
    another make runs the tests."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if candidate and subprocess.run([candidate, "-c", "import pyatspi"],
                                        capture_output=True).returncode == 0:
            return candidate
    raise AssertionError("no Python with pyatspi (python3-pyatspi) to read the accessibility bus")


class AccessibleSession(Session):
    """A session (Xvfb, window manager, tray) with a session bus and the
    accessibility bus on it; Vantroo started in it publishes its widgets."""

    # Qt publishes its widgets only when a screen reader is said to run.
    qt_accessible = True

    def _session_bus_command(self):
        return ["dbus-daemon", "--session", "--nofork", "--print-address=1"]

    def _setup(self, window_manager, tray):
        super()._setup(window_manager, tray)
        self.python = _reader_python()
        bus = self.spawn(self._session_bus_command(), stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise AssertionError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env.pop("NO_AT_BRIDGE", None)
        if self.qt_accessible:
            self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.spawn([BUS_LAUNCHER, "--launch-immediately"])
        wait_for(self._bus_launched, what="the accessibility bus")

    def _bus_launched(self):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True, text=True, timeout=30)
        return result.returncode == 0

    def accessible_tree(self, pid):
        """The accessible objects of process pid, as atspi_read.py prints
        them; None while it has none on the bus."""
        result = subprocess.run([self.python, READER, str(pid)], env=self.env, capture_output=True,
                                text=True, timeout=60)
        if result.returncode != 0:
            raise AssertionError("reading the accessibility bus failed: " + result.stderr)
        return json.loads(result.stdout)


def nodes(tree, within=None):
    """Every object of the tree, depth first; with within, a (role, name)
    such as ("dialog", "New Folder Shortcut - Vantroo"), only those below
    that object while it is visible (a closed dialog stays on the bus)."""
    if tree is None:
        return []
    if within is None:
        return [tree] + [node for child in tree["children"] for node in nodes(child)]
    if (tree["role"], tree["name"]) == within:
        return nodes(tree)[1:] if "visible" in tree["states"] else []
    return [node for child in tree["children"] for node in nodes(child, within)]


# Items that say they are focused whenever they are their container's
# current one; they have the focus only while the container has it.
ITEM_ROLES = {"page tab", "list item"}


def focused(tree, container_focused=False):
    """The object with the keyboard focus: the innermost focused one."""
    if tree is None:
        return None
    here = "focused" in tree["states"] and (tree["role"] not in ITEM_ROLES or container_focused)
    inner = tree if here else None
    for child in tree["children"]:
        inner = focused(child, here) or inner
    return inner


def describe(node):
    return None if node is None else (node["role"], node["name"])


class AccessibleCase(unittest.TestCase):
    """A case on an accessible session with a tray: Vantroo's tree read as a
    screen reader reads it, and waited for until it shows what is asked."""

    def setUp(self):
        self.s = AccessibleSession(tray=True)
        self.addCleanup(self.s.close)

    def folder(self, name):
        path = os.path.join(self.s.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    def tree(self):
        return self.s.accessible_tree(self.proc.pid)

    def wait_tree(self, condition, what):
        """The tree once condition(tree) holds."""
        def ready():
            tree = self.tree()
            return tree if tree and condition(tree) else None
        return wait_for(ready, what=what)

    def published(self, tree, within):
        return {describe(node) for node in nodes(tree, within)}
