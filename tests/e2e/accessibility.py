#!/usr/bin/python3
"""What a screen reader sees of a running application: its accessible tree over AT-SPI, the
desktop's accessibility bus, as JSON on standard output.

    accessibility.py tree PID              the tree of the application with that process id
    accessibility.py press PID ROLE NAME   runs the first action of the first object with that
                                           role and name (a button's click), then prints "ok"

Run by Debian's own interpreter, for which python3-gi and the AT-SPI bindings are installed;
the harness runs it with the desktop's environment (its session bus), as its own process.
"""

import json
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
    entry = {"role": accessible.get_role_name(), "name": accessible.get_name() or ""}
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


def main(argv):
    command, pid = argv[0], int(argv[1])
    app = application(pid)
    if command == "tree":
        json.dump(node(app), sys.stdout)
    elif command == "press":
        role, name = argv[2], argv[3]
        target = find(app, role, name)
        if not target:
            raise SystemExit(f"no {role} named {name!r}")
        Atspi.Action.do_action(target, 0)
        print("ok")
    else:
        raise SystemExit(f"unknown command {command}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
