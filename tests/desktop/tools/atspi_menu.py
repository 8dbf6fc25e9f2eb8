#!/usr/bin/python3
"""Reads popup menus as text through AT-SPI, for tests.

Needs DISPLAY and a session bus on which the accessibility bus has been started. Prints "ready"
once it listens; then, each time a popup menu of the application named on the command line comes
up, one line per entry, "separator" or "item<TAB><label><TAB>checked|unchecked", and then "end".
Runs until killed."""

import sys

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


def on_showing(event):
    source = event.source
    if event.detail1 != 1 or source.getRole() not in (pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU):
        return
    if application_of(source) != APPLICATION:
        return
    lines = [entry_line(source.getChildAtIndex(i)) for i in range(source.childCount)]
    print("\n".join(lines + ["end"]), flush=True)


pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
print("ready", flush=True)
pyatspi.Registry.start()
