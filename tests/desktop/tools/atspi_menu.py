#!/usr/bin/python3
"""Reads popup menus as text through AT-SPI, for tests.

Needs DISPLAY and a session bus on which the accessibility bus has been started. Prints "ready"
once it listens; then, each time a popup menu of the application named on the command line comes
up, one line per entry, "separator" or "item<TAB><label><TAB>checked|unchecked", and then "end".
Runs until killed."""

import sys
import time

import pyatspi

APPLICATION = sys.argv[1]


def application_of(accessible):
    try:
        return accessible.getApplication().name
    except Exception:
        return ""


def entry_line(child):
    role = child.getRole()
    if role == pyatspi.ROLE_SEPARATOR:
        return "separator"
    states = child.getState()
    checked = states.contains(pyatspi.STATE_CHECKED)
    return "item\t{}\t{}".format(child.name, "checked" if checked else "unchecked")


MENUS = (pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU)
ENTRIES = (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_SEPARATOR)
# GTK announces a menu that opens by its entries coming up, Qt by the menu itself; each entry
# of one opening then stands for the same menu.
last_shown = {"menu": None, "time": 0.0}


def on_showing(event):
    source = event.source
    if event.detail1 != 1:
        return
    role = source.getRole()
    if role in ENTRIES:
        source = source.parent
        if source is None or source.getRole() not in MENUS:
            return
    elif role not in MENUS:
        return
    if application_of(source) != APPLICATION:
        return
    now = time.monotonic()
    if last_shown["menu"] == source and now - last_shown["time"] < 1.0:
        return
    last_shown.update(menu=source, time=now)
    lines = [entry_line(source.getChildAtIndex(i)) for i in range(source.childCount)]
    print("\n".join(lines + ["end"]), flush=True)


pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
print("ready", flush=True)
pyatspi.Registry.start()
