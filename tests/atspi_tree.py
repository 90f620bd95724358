"""The running window's tree on the accessibility bus (AT-SPI), as a screen reader walks it: for
the scripts that tests/atspi.sh runs beside the window."""

import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def walk(node, depth=0):
    """Every node under `node`, itself first, each with its depth below it."""
    yield node, depth
    for child in children(node):
        yield from walk(child, depth + 1)


def the_window():
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        for top in children(app):
            if (top.get_name() or "").startswith("TAVEN 调试软件"):
                return top
    return None


def wait_for(what, find, seconds):
    """What `find` returns once it returns something; TimeoutError after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            found = find()
        except gi.repository.GLib.Error:
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            raise TimeoutError(f"{what}: not seen within {seconds:.0f} s")
        time.sleep(0.1)
