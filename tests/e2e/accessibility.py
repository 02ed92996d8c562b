#!/usr/bin/python3
"""What a screen reader sees of a running application: its accessible tree over AT-SPI, the
desktop's accessibility bus, as JSON on standard output.

    accessibility.py tree PID              the tree of the application with that process id
    accessibility.py press PID ROLE NAME   runs the first action of the first object with that
                                           role and name (a button's click) once it takes input
                                           (a button may be held insensitive a moment), then
                                           prints "ok"
    accessibility.py page PID              what a screen reader reads of the page shown: the
                                           names and texts of the web process's accessibles
    accessibility.py window PID INDEX      asks the application for its window at that index,
                                           as a reader does after counting them, and prints the
                                           window's role and name (null for none)

The page's accessibles are the engine's web process's own, on the accessibility bus: this GTK
does not yet embed them under the web view, so they are read there, beside the application.

Run by Debian's own interpreter, for which python3-gi and the AT-SPI bindings are installed;
the harness runs it with the desktop's environment (its session bus), as its own process.
"""

import json
import re
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def application(pid, timeout=10.0):
    deadline = time.monotonic() + timeout
    while True:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is not None and app.get_process_id() == pid:
                return app
        if time.monotonic() > deadline:
            raise SystemExit(f"no accessible application with process id {pid}")
        time.sleep(0.2)


def node(accessible, depth=0):
    entry = {"role": accessible.get_role_name(), "name": accessible.get_name() or "",
             "description": accessible.get_description() or ""}
    if "Text" in accessible.get_interfaces():
        entry["text"] = Atspi.Text.get_text(accessible, 0,
                                            Atspi.Text.get_character_count(accessible))
    if "Hypertext" in accessible.get_interfaces():
        entry["links"] = [Atspi.Hyperlink.get_uri(Atspi.Hypertext.get_link(accessible, i), 0)
                          for i in range(Atspi.Hypertext.get_n_links(accessible))]
    if "Component" in accessible.get_interfaces():
        box = Atspi.Component.get_extents(accessible, Atspi.CoordType.WINDOW)
        entry["extents"] = [box.x, box.y, box.width, box.height]
    states = accessible.get_state_set()
    entry["showing"] = states.contains(Atspi.StateType.SHOWING)
    entry["sensitive"] = states.contains(Atspi.StateType.SENSITIVE)
    entry["focused"] = states.contains(Atspi.StateType.FOCUSED)
    children = []
    # The web page's own tree is not needed here and is large: stop at the web view.
    if depth < 40 and entry["role"] not in ("document web", "internal frame"):
        for index in range(accessible.get_child_count()):
            try:
                child = accessible.get_child_at_index(index)
                if child is not None:
                    children.append(node(child, depth + 1))
            except GLib.Error:
                pass  # gone while it was read (a pop-up closing): it is no longer shown
    if children:
        entry["children"] = children
    return entry


def find(accessible, role, name):
    if accessible.get_role_name() == role and (accessible.get_name() or "") == name:
        return accessible
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        found = child is not None and find(child, role, name)
        if found:
            return found
    return None


def page(pid):
    """The names and texts of the page's accessibles, in the order of the tree. Only the shell
    with process id `pid` runs on the test desktop: every web process's tree there is its."""
    from gi.repository import Gio, GLib

    application(pid)  # the shell is on the bus
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), 0, -1, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(name, path, interface, method, args=None):
        return bus.call_sync(name, path, interface, method, args, None, 0, 5000, None).unpack()

    def prop(name, path, interface, key):
        return call(name, path, "org.freedesktop.DBus.Properties", "Get",
                    GLib.Variant("(ss)", (interface, key)))[0]

    def walk(name, path, depth, found):
        entry = {"name": prop(name, path, "org.a11y.atspi.Accessible", "Name")}
        interfaces = call(name, path, "org.a11y.atspi.Accessible", "GetInterfaces")[0]
        if "org.a11y.atspi.Text" in interfaces:
            count = prop(name, path, "org.a11y.atspi.Text", "CharacterCount")
            entry["text"] = call(name, path, "org.a11y.atspi.Text", "GetText",
                                 GLib.Variant("(ii)", (0, count)))[0]
        found.append(entry)
        if depth < 40:
            for child in call(name, path, "org.a11y.atspi.Accessible", "GetChildren")[0]:
                walk(*child, depth + 1, found)

    found = []
    names = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "ListNames")[0]
    for name in names:
        if not name.startswith(":") or name == bus.get_unique_name():
            continue
        try:
            listing = call(name, "/org/a11y/webkit/accessible",
                           "org.freedesktop.DBus.Introspectable", "Introspect")[0]
        except GLib.Error:
            continue
        for root in re.findall(r'<node name="([^"]+)"', listing):
            walk(name, "/org/a11y/webkit/accessible/" + root, 0, found)
    return found


def main(argv):
    command, pid = argv[0], int(argv[1])
    if command == "page":
        json.dump(page(pid), sys.stdout)
        return 0
    app = application(pid)
    if command == "tree":
        json.dump(node(app), sys.stdout)
    elif command == "press":
        role, name = argv[2], argv[3]
        target = find(app, role, name)
        if not target:
            raise SystemExit(f"no {role} named {name!r}")
        deadline = time.monotonic() + 10
        while not target.get_state_set().contains(Atspi.StateType.SENSITIVE):
            if time.monotonic() > deadline:
                raise SystemExit(f"the {role} {name!r} takes no input")
            time.sleep(0.1)
        Atspi.Action.do_action(target, 0)
        print("ok")
    elif command == "window":
        window = app.get_child_at_index(int(argv[2]))
        json.dump(window and {"role": window.get_role_name(), "name": window.get_name() or ""},
                  sys.stdout)
    else:
        raise SystemExit(f"unknown command {command}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
