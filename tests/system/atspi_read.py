"""Reads one application's accessible objects from the AT-SPI bus and prints
them as JSON: run with a Python that has pyatspi (Debian's python3-pyatspi).

    atspi_read.py PID

Each object: name, role, states, description, text (for objects that offer
text), children. Nothing is printed but "null" when no application of that
process is on the bus."""

import json
import sys

import pyatspi


def read(accessible):
    node = {
        "name": accessible.name,
        "role": accessible.getRoleName(),
        "states": sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates()),
        "description": accessible.description,
    }
    try:
        node["text"] = accessible.queryText().getText(0, -1)
    except NotImplementedError:
        pass
    children = (accessible.getChildAtIndex(i) for i in range(accessible.childCount))
    node["children"] = [read(child) for child in children if child is not None]
    return node


def main(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        application = desktop.getChildAtIndex(i)
        if application is not None and application.get_process_id() == pid:
            json.dump(read(application), sys.stdout)
            return
    json.dump(None, sys.stdout)


if __name__ == "__main__":
    main(int(sys.argv[1]))
