"""A StatusNotifierItem tray on a test display: a private session bus with
the watcher (status-notifier-watcher) and a standalone host
(gtk-sni-tray-standalone) from Debian's packages, and reads of Vantroo's
item and of its D-Bus menu over that bus (busctl).

With a watcher on the bus Qt registers its item there and embeds no
window in an XEmbed tray; the host draws the icon at the screen's
bottom-left corner and the menu from the D-Bus menu protocol.
"""

import json
import os
import re
import subprocess

import tray
from harness import wait_for

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
HOST_CLASS = "gtk-sni-tray-standalone"
HOST_COLOUR = "#808080"

# A session bus with nothing to activate: no file manager, portal or
# desktop service of this machine may answer in place of the test's own.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start(session):
    """Gives session a private bus with a watcher and a host on it."""
    start_bus(session)
    session.sni_watcher = start_watcher(session)
    session.sni_host = start_host(session)


def start_bus(session):
    folder = session._dir("bus")
    config = os.path.join(folder, "session.conf")
    with open(config, "w") as f:
        f.write(BUS_CONFIG.format(dir=folder))
    proc = session.spawn(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
                         stdout=subprocess.PIPE)
    address = proc.stdout.readline().decode().strip()
    if not address:
        raise RuntimeError("dbus-daemon did not start")
    session.env["DBUS_SESSION_BUS_ADDRESS"] = address


def start_watcher(session):
    proc = session.spawn(["status-notifier-watcher"])
    wait_for(lambda: WATCHER in names(session), what="the watcher on the bus")
    return proc


def start_host(session):
    proc = session.spawn([HOST_CLASS, "--bottom", "--color", HOST_COLOUR])
    wait_for(lambda: watcher_property(session, "IsStatusNotifierHostRegistered") is True,
             what="the host registered")
    wait_for(lambda: host_bar(session), what="the host's bar")
    return proc


def busctl(session, *args):
    """Runs busctl on the session's bus; its JSON answer, or None when the
    call failed (a name not (yet) on the bus)."""
    result = subprocess.run(["busctl", "--address=" + session.env["DBUS_SESSION_BUS_ADDRESS"],
                             "--json=short", "--", *args], capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        return None
    return json.loads(result.stdout) if result.stdout.strip() else {}


def names(session):
    answer = busctl(session, "call", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus", "ListNames")
    return answer["data"][0] if answer else []


def watcher_property(session, name):
    answer = busctl(session, "get-property", WATCHER, WATCHER_PATH, WATCHER, name)
    return answer["data"] if answer else None


def registered_items(session):
    """The watcher's list of items: bus names, or "name/path" strings."""
    return watcher_property(session, "RegisteredStatusNotifierItems") or []


def wait_item(session, pid):
    """The bus name of process pid's registered item, once there is one."""
    def find():
        for entry in registered_items(session):
            name = entry.split("/", 1)[0]
            answer = busctl(session, "call", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s", name)
            if answer and answer["data"][0] == pid:
                return name
        return None
    return wait_for(find, what="Vantroo's item registered with the watcher")


def item_properties(session, name):
    answer = busctl(session, "call", name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                    "GetAll", "s", ITEM)
    return {key: value["data"] for key, value in answer["data"][0].items()}


def activate(session, name, x=0, y=0):
    busctl(session, "call", name, "/StatusNotifierItem", ITEM, "Activate", "ii", str(x), str(y))


def menu_path(session, name):
    return item_properties(session, name)["Menu"]


def menu_items(session, name):
    """The top level of the item's menu as a host gets it before showing it
    (AboutToShow, then GetLayout): dicts of the items' properties, with
    "id" added."""
    path = menu_path(session, name)
    busctl(session, "call", name, path, MENU, "AboutToShow", "i", "0")
    answer = busctl(session, "call", name, path, MENU, "GetLayout", "iias", "0", "-1", "0")
    items = []
    for child in answer["data"][1][2]:
        ident, properties, _ = child["data"]
        item = {key: value["data"] for key, value in properties.items()}
        item["id"] = ident
        items.append(item)
    return items


def shown_labels(session, name):
    """The visible items as a host shows them: labels without their access
    key markers, "-" for a separator."""
    return ["-" if item.get("type") == "separator" else shown_text(item["label"])
            for item in menu_items(session, name) if item.get("visible", True)]


def shown_text(label):
    """A D-Bus menu label as shown: "__" is an underscore, a lone "_" marks
    the access key and is not shown."""
    return re.sub(r"_(.)", r"\1", label)


def click_item(session, name, label):
    """Sends the host's "clicked" event for the visible item shown as label."""
    matches = [item for item in menu_items(session, name)
               if item.get("visible", True) and "label" in item and shown_text(item["label"]) == label]
    if len(matches) != 1:
        raise AssertionError("{} items shown as {!r}".format(len(matches), label))
    busctl(session, "call", name, menu_path(session, name), MENU, "Event", "isvu",
           str(matches[0]["id"]), "clicked", "i", "0", "0")


def host_bar(session):
    """The geometry of the host's bar at the bottom of the screen."""
    for window in session.x("xdotool", "search", "--onlyvisible", "--class", HOST_CLASS).split():
        info = tray.window_info(session, window)
        if info and info["mapped"] and info["geometry"].width > 100:
            return info["geometry"]
    return None


def icon_place(session):
    """The centre of the first icon in the host's bar (it starts there)."""
    bar = host_bar(session)
    return bar.x + bar.height // 2, bar.y + bar.height // 2


ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "icons")
# How far a drawn pixel may be from one of the icon's colours (per channel):
# the host scales the icon to its bar.
COLOUR_TOLERANCE = 24


def icon_colours(size=16):
    """The colours (r, g, b) of the icon's opaque pixels, and how many
    opaque pixels it has at that size."""
    rgba = subprocess.run(["convert", os.path.join(ICONS, "vantroo-{}.png".format(size)), "rgba:-"],
                          capture_output=True, check=True, timeout=30).stdout
    opaque = [tuple(rgba[i:i + 3]) for i in range(0, len(rgba), 4) if rgba[i + 3] == 255]
    return set(opaque), len(opaque)


def icon_pixels(data):
    """How many of the RGB pixels in data have one of the icon's colours."""
    colours, _ = icon_colours()
    def near(pixel):
        return any(all(abs(a - b) <= COLOUR_TOLERANCE for a, b in zip(pixel, c)) for c in colours)
    return sum(1 for i in range(0, len(data), 3) if near(tuple(data[i:i + 3])))


def icon_drawn(session):
    """Whether the host has drawn Vantroo's icon at the start of its bar:
    as many pixels of the icon's own (golden) colours there as half the
    opaque pixels of its smallest size, not merely something other than the
    bar's grey."""
    bar = host_bar(session)
    if not bar:
        return False
    square = tray.Geometry(bar.x, bar.y, bar.height, bar.height)
    _, opaque = icon_colours()
    return icon_pixels(tray.pixels(session, square)) >= opaque // 2


def host_menus(session):
    """The host's open menus: its mapped override-redirect windows."""
    menus = []
    for window in session.x("xdotool", "search", "--onlyvisible", "--class", HOST_CLASS).split():
        info = tray.window_info(session, window)
        if info and info["mapped"] and info["override_redirect"]:
            menus.append(info["geometry"])
    return menus


def open_host_menu(session):
    """Right-clicks the icon in the host's bar; the menu's geometry once it
    has settled."""
    tray.click_at(session, *icon_place(session), button="3")
    def settled():
        first = host_menus(session)
        second = host_menus(session)
        if len(first) == 1 and [vars(g) for g in first] == [vars(g) for g in second]:
            return first[0]
        return None
    return wait_for(settled, what="the host's menu")


def close_host_menu(session):
    session.key("Escape")
    wait_for(lambda: not host_menus(session), what="the host's menu to close")
