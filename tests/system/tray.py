"""Finding Vantroo's tray icon, menu and windows on a test display, and
reading what they show.

Everything goes through X client commands (xwininfo, xprop, xdotool,
ImageMagick's import), as the tests cannot look inside the program.
"""

import os
import re
import subprocess

from harness import FIRST_ROW, KEY_FIELD, OK_BUTTON, SHORTCUTS_TAB, wait_for

# The tray icon window Vantroo embeds: its WM_CLASS as xwininfo prints it.
ICON_CLASS = '("vantroo" "Vantroo")'


class Geometry:
    """A window's place on the screen, in root coordinates."""

    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def crop_spec(self):
        return "{}x{}+{}+{}".format(self.width, self.height, self.x, self.y)

    def __repr__(self):
        return "Geometry({}, {}, {}, {})".format(self.x, self.y, self.width, self.height)


def window_info(session, window):
    """xwininfo's facts about window: geometry, mapped and override-redirect,
    or None once the window is gone."""
    out = session.x("xwininfo", "-id", str(window))
    fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(.*)$", out, re.M))
    if "Width" not in fields:
        return None
    return {
        "geometry": Geometry(int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                             int(fields["Width"]), int(fields["Height"])),
        "mapped": fields.get("Map State") == "IsViewable",
        "override_redirect": fields.get("Override Redirect State") == "yes",
    }


def geometry(session, window):
    info = window_info(session, window)
    if info is None:
        raise AssertionError("window {} is gone".format(window))
    return info["geometry"]


def tray_windows(session):
    """Ids of trayer's own windows (its panel and its helpers)."""
    return session.x("xdotool", "search", "--class", "trayer").split()


def docked_icon(session):
    """(icon window id, trayer window id, icon geometry) when Vantroo's icon
    is a descendant of one of trayer's windows, else None."""
    for tray in tray_windows(session):
        tree = session.x("xwininfo", "-tree", "-id", tray)
        for line in tree.splitlines():
            if ICON_CLASS not in line:
                continue
            match = re.search(r"(0x[0-9a-f]+) .*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
            if match:
                icon, width, height, x, y = match.groups()
                return icon, tray, Geometry(int(x), int(y), int(width), int(height))
    return None


def wait_docked_icon(session):
    return wait_for(lambda: docked_icon(session), what="Vantroo's icon in trayer")


def window_types(session, window):
    return session.x("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE")


def visible_menus(session):
    """Ids of Vantroo's popup menus on the screen: its mapped
    override-redirect windows that are neither the docked icon nor a
    tooltip (Qt marks its menus as normal windows)."""
    docked = docked_icon(session)
    icon = int(docked[0], 16) if docked else None
    menus = []
    for window in session.x("xdotool", "search", "--onlyvisible", "--class", "vantroo").split():
        if int(window) == icon or "TOOLTIP" in window_types(session, window):
            continue
        info = window_info(session, window)
        if info and info["mapped"] and info["override_redirect"]:
            menus.append(window)
    return menus


def open_menu(session):
    """Right-clicks the tray icon and returns the menu window's geometry."""
    _, _, icon = wait_docked_icon(session)
    click_at(session, *icon.centre(), button="3")
    menu = wait_for(lambda: visible_menus(session), what="the tray menu")[0]
    # Shown means mapped at its final place: wait until its size settles.
    return wait_for(lambda: _settled(session, menu), what="the tray menu's geometry")


def _settled(session, window):
    first = window_info(session, window)
    second = window_info(session, window)
    if first and second and first["mapped"] and vars(first["geometry"]) == vars(second["geometry"]):
        return first["geometry"]
    return None


def wait_menu_closed(session):
    wait_for(lambda: not visible_menus(session), what="the tray menu to close")


def choose(session, downs):
    """Chooses the menu item reached with downs presses of Down."""
    session.xdotool("key", "--delay", "30", *(["Down"] * downs), "Return")
    wait_menu_closed(session)


def left_click_icon(session):
    _, _, icon = wait_docked_icon(session)
    click_at(session, *icon.centre())


def dialogs(session, title, pid):
    """Mapped, window-managed windows of pid with the given title: message
    boxes, never the tray icon or a menu (override-redirect windows)."""
    found = []
    for window in session.windows(title, pid):
        info = window_info(session, window)
        if info and info["mapped"] and not info["override_redirect"]:
            found.append(window)
    return found


# One xdotool run moves and then clicks, in order. (mousemove --sync would
# wait for a motion that never comes when the pointer is already there.)
def click_at(session, x, y, button="1"):
    """Clicks at (x, y) of the screen."""
    session.xdotool("mousemove", str(x), str(y), "click", button)


def click_in(session, window, x, y, button="1"):
    """Clicks at (x, y) of window's client area."""
    session.xdotool("mousemove", "--window", str(window), str(x), str(y), "click", button)


def open_first_row(session, window, pid, title="Edit Folder Shortcut - Vantroo"):
    """Double-clicks the first row of the main window's Shortcuts page (with
    double click set to edit) and answers the dialog that opens."""
    wait_for(lambda: any(frame_extents(session, window)), what="the window's frame")
    click_in(session, window, *SHORTCUTS_TAB)
    session.xdotool("mousemove", "--window", str(window), str(FIRST_ROW[0]), str(FIRST_ROW[1]),
                    "click", "--repeat", "2", "--delay", "80", "1")
    return session.wait_window(title, pid)


def type_key_and_ok(session, dialog, combination):
    """Types combination (xdotool spelling) into the shortcut dialog's key
    field and presses OK."""
    click_in(session, dialog, *KEY_FIELD)
    session.key(combination)
    click_in(session, dialog, *OK_BUTTON)


def pixels(session, region):
    """The screen's raw RGB bytes inside region."""
    return subprocess.run(["import", "-window", "root", "-crop", region.crop_spec(), "rgb:-"],
                          env=session.env, capture_output=True, check=True, timeout=30).stdout


def stable_pixels(session, region, unlike=()):
    """The region's pixels once two captures in a row agree and differ from
    every capture in unlike (a page still being painted does neither)."""
    def settled():
        first = pixels(session, region)
        if first in unlike:
            return None
        return first if pixels(session, region) == first else None
    return wait_for(settled, interval=0.1, what="the screen to settle")


def frame_extents(session, window):
    """(left, right, top, bottom) of the window manager's frame."""
    out = session.x("xprop", "-id", str(window), "_NET_FRAME_EXTENTS")
    numbers = [int(n) for n in re.findall(r"\d+", out.partition("=")[2])]
    return tuple(numbers) if len(numbers) == 4 else (0, 0, 0, 0)


def with_frame(session, window):
    """The window's geometry including its frame."""
    client = geometry(session, window)
    left, right, top, bottom = frame_extents(session, window)
    return Geometry(client.x - left, client.y - top, client.width + left + right,
                    client.height + top + bottom)


def save_screenshot(session, region, path):
    """Saves the part of the screen inside region as a PNG without
    timestamps, so that an unchanged picture gives an unchanged file."""
    whole = path + ".whole.png"
    session.screenshot(whole)
    try:
        subprocess.run(["convert", whole, "-crop", region.crop_spec(), "+repage", "-strip", path],
                       check=True, timeout=30)
    finally:
        os.unlink(whole)
