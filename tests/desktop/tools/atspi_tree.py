#!/usr/bin/python3
"""Reads an application's windows as text through AT-SPI, and presses its controls, for tests.

Needs DISPLAY and a session bus on which the accessibility bus runs.

  atspi_tree.py tree APPLICATION
      one line per window: "window<TAB><name>", then one per child of it:
      "<role><TAB><name><TAB><x>,<y>,<width>x<height><TAB><actions, comma-separated><TAB><text>"
      with the bounds on the screen and the text of the text interface, if any
  atspi_tree.py press APPLICATION NAME
      runs the first action of the first control of that name; exits 1 if there is none
  atspi_tree.py watch APPLICATION
      prints "ready" once it listens; then, until killed, one line per change event of the
      application's controls: "name<TAB><role><TAB><new name>" when a name changed and
      "text-<insert|delete><TAB><role><TAB><inserted or deleted text>" when a text changed"""

import sys

import pyatspi


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == name:
            return app
    return None


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, text.characterCount)


def actions_of(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(index) for index in range(action.nActions)]


def child_line(child):
    extents = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return "\t".join([child.getRoleName(), child.name,
                      "{},{},{}x{}".format(extents.x, extents.y, extents.width, extents.height),
                      ",".join(actions_of(child)), text_of(child)])


def tree(app):
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        print("window\t" + window.name)
        for child_index in range(window.childCount):
            print(child_line(window.getChildAtIndex(child_index)))


def press(app, name):
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        for child_index in range(window.childCount):
            child = window.getChildAtIndex(child_index)
            if child.name == name:
                child.queryAction().doAction(0)
                return True
    return False


def watch(name):
    def on_event(event):
        try:
            if event.source.getApplication().name != name:
                return
            role = event.source.getRoleName()
        except Exception:
            return
        if event.type.startswith("object:property-change:accessible-name"):
            print("name\t{}\t{}".format(role, event.source.name), flush=True)
        else:
            kind = "insert" if "insert" in event.type else "delete"
            print("text-{}\t{}\t{}".format(kind, role, event.any_data), flush=True)

    pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name",
                                           "object:text-changed")
    print("ready", flush=True)
    pyatspi.Registry.start()


def main():
    command, name = sys.argv[1], sys.argv[2]
    if command == "watch":
        watch(name)
        return 0
    app = application(name)
    if app is None:
        print("no application " + name, file=sys.stderr)
        return 1
    if command == "tree":
        tree(app)
        return 0
    return 0 if press(app, sys.argv[3]) else 1


sys.exit(main())
