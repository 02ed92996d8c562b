#!/usr/bin/python3
"""A desktop panel's side of tray icons, for the end-to-end tests: the StatusNotifierWatcher that
items register with, and a host that reads an item and its DBusMenu and plays the user on them.

    status_notifier.py watch [--without-host]
        owns org.kde.StatusNotifierWatcher on the session bus and prints one JSON line for each
        thing that happens: {"event": "ready"}, then {"event": "registered" | "unregistered",
        "service": what the item registered, "bus_name", "path"}; until it is terminated.
        --without-host: answers that no panel shows items (IsStatusNotifierHostRegistered).
    status_notifier.py item BUS_NAME PATH
        prints the item's properties and its menu's layout as JSON.
    status_notifier.py activate BUS_NAME PATH X Y [--secondary]
        clicks the item (Activate, or SecondaryActivate), as a panel does.
    status_notifier.py click BUS_NAME PATH ID
        chooses the item's menu entry ID (the DBusMenu event "clicked"), as a panel does.
    status_notifier.py demo-item [--tooltip TITLE TEXT]
        exports a small item with a menu and registers it; prints {"event": "ready", "bus_name",
        "path"}, then {"event": "activated", "x", "y"} and {"event": "clicked", "id"} for what
        it hears; for the harness's own test, and as a panel's picture of a tooltip of known
        words (--tooltip; "Demo", "a small item" without).

Run by Debian's own interpreter, for which python3-gi is installed; the harness (tray_host.py)
runs it with the desktop's environment, its session bus, as its own process.
"""

import base64
import json
import os
import signal
import sys

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
CALL_TIMEOUT_MS = 5000

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""

ITEM_XML = """
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="Status" type="s" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <signal name="LayoutUpdated"><arg type="u"/><arg type="i"/></signal>
  </interface>
</node>
"""


def say(**record):
    print(json.dumps(record), flush=True)


def session_bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def run_until_terminated(loop):
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    loop.run()


# --- The watcher --------------------------------------------------------------------------


def watch(with_host):
    bus = session_bus()
    loop = GLib.MainLoop()
    items = {}  # key (bus name + path) -> name watch id

    def emit(signal_name, parameters):
        bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME, signal_name, parameters)

    def vanished(_connection, name, key):
        watch_id = items.pop(key, None)
        if watch_id is None:
            return
        Gio.bus_unwatch_name(watch_id)
        emit("StatusNotifierItemUnregistered", GLib.Variant("(s)", (key,)))
        bus_name, _, path = key.partition("/")
        say(event="unregistered", service=key, bus_name=bus_name, path="/" + path)

    def on_call(_connection, sender, _path, _interface, method, parameters, invocation):
        (service,) = parameters.unpack()
        if method == "RegisterStatusNotifierItem":
            # An item names itself by its bus name, or by its object path on the sender's.
            if service.startswith("/"):
                bus_name, path = sender, service
            else:
                bus_name, path = service, "/StatusNotifierItem"
            key = bus_name + path
            if key not in items:
                items[key] = Gio.bus_watch_name_on_connection(
                    bus, bus_name, Gio.BusNameWatcherFlags.NONE, None,
                    lambda c, n, k=key: vanished(c, n, k))
                emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (key,)))
                say(event="registered", service=service, bus_name=bus_name, path=path)
        invocation.return_value(None)

    def on_get(_connection, _sender, _path, _interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", sorted(items))
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", with_host)
        return GLib.Variant("i", 0)

    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    bus.register_object(WATCHER_PATH, info, on_call, on_get, None)

    def acquired(_connection, _name):
        say(event="ready")

    def lost(_connection, _name):
        say(event="error", message="the watcher's name is owned by another")
        loop.quit()

    Gio.bus_own_name_on_connection(bus, WATCHER_NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   acquired, lost)
    run_until_terminated(loop)


# --- The host's reading -------------------------------------------------------------------


def base64_text(data):
    # PyGObject unpacks "ay" as a list of numbers.
    return base64.b64encode(bytes(data)).decode("ascii")


def plain(value):
    """A D-Bus value as JSON: structures as lists."""
    if isinstance(value, bytes):
        return base64_text(value)
    if isinstance(value, dict):
        return {key: plain(item) for key, item in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(item) for item in value]
    return value


def pixmaps(value):
    return [{"width": width, "height": height, "argb": base64_text(data)}
            for width, height, data in value]


def call(bus, bus_name, path, interface, method, parameters, reply_type=None):
    reply = bus.call_sync(bus_name, path, interface, method, parameters,
                          GLib.VariantType.new(reply_type) if reply_type else None,
                          Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
    return reply.unpack() if reply is not None else None


def layout_json(node):
    """An entry of a DBusMenu layout: its icon (PNG data) as base64 text."""
    item_id, properties, children = node
    properties = plain(properties)
    if "icon-data" in properties:
        properties["icon-data"] = base64_text(properties["icon-data"])
    return {"id": item_id, "properties": properties,
            "children": [layout_json(child) for child in children]}


def read_item(bus_name, path):
    bus = session_bus()
    (properties,) = call(bus, bus_name, path, "org.freedesktop.DBus.Properties", "GetAll",
                         GLib.Variant("(s)", (ITEM_INTERFACE,)), "(a{sv})")
    item = {}
    for name, value in properties.items():
        if name.endswith("Pixmap"):
            item[name] = pixmaps(value)
        elif name == "ToolTip":
            icon_name, icon_pixmaps, title, text = value
            item[name] = {"icon_name": icon_name, "icon_pixmaps": pixmaps(icon_pixmaps),
                          "title": title, "text": text}
        else:
            item[name] = plain(value)
    menu = None
    menu_path = item.get("Menu")
    if menu_path and menu_path != "/":
        revision, layout = call(bus, bus_name, menu_path, MENU_INTERFACE, "GetLayout",
                                GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        menu = {"revision": revision, "layout": layout_json(layout)}
    return {"properties": item, "menu": menu}


def activate(bus_name, path, x, y, secondary):
    call(session_bus(), bus_name, path, ITEM_INTERFACE,
         "SecondaryActivate" if secondary else "Activate", GLib.Variant("(ii)", (x, y)))


def click(bus_name, path, item_id):
    bus = session_bus()
    (menu_path,) = call(bus, bus_name, path, "org.freedesktop.DBus.Properties", "Get",
                        GLib.Variant("(ss)", (ITEM_INTERFACE, "Menu")), "(v)")
    # As panels do: the menu is about to show, then the entry is clicked.
    call(bus, bus_name, menu_path, MENU_INTERFACE, "AboutToShow", GLib.Variant("(i)", (0,)))
    call(bus, bus_name, menu_path, MENU_INTERFACE, "Event",
         GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)))


# --- A small item ---------------------------------------------------------------------------

DEMO_MENU = (0, {"children-display": GLib.Variant("s", "submenu")}, [
    (1, {"label": GLib.Variant("s", "Open"), "enabled": GLib.Variant("b", True)}, []),
    (2, {"type": GLib.Variant("s", "separator")}, []),
    (3, {"label": GLib.Variant("s", "Quit"), "enabled": GLib.Variant("b", True)}, []),
])


def demo_item(tooltip=("Demo", "a small item")):
    bus = session_bus()
    loop = GLib.MainLoop()
    name = f"org.kde.StatusNotifierItem-{os.getpid()}-1"
    path = "/StatusNotifierItem"
    menu_path = "/MenuBar"
    # Two pixels, opaque red and half-transparent blue, ARGB in network byte order.
    pixels = bytes([255, 255, 0, 0, 128, 0, 0, 255])
    values = {
        "Category": GLib.Variant("s", "ApplicationStatus"),
        "Id": GLib.Variant("s", "demo"),
        "Title": GLib.Variant("s", "Demo"),
        "Status": GLib.Variant("s", "Active"),
        "IconName": GLib.Variant("s", ""),
        "IconPixmap": GLib.Variant("a(iiay)", [(2, 1, pixels)]),
        "ToolTip": GLib.Variant("(sa(iiay)ss)", ("", [], *tooltip)),
        "ItemIsMenu": GLib.Variant("b", False),
        "Menu": GLib.Variant("o", menu_path),
    }

    def layout_variant(node):
        item_id, properties, children = node
        return GLib.Variant("(ia{sv}av)", (item_id, properties,
                                           [layout_variant(child) for child in children]))

    def on_item_call(_connection, _sender, _path, _interface, method, parameters, invocation):
        if method in ("Activate", "SecondaryActivate"):
            x, y = parameters.unpack()
            say(event="activated" if method == "Activate" else "secondary-activated", x=x, y=y)
        invocation.return_value(None)

    def on_menu_call(_connection, _sender, _path, _interface, method, parameters, invocation):
        if method == "GetLayout":
            invocation.return_value(GLib.Variant.new_tuple(
                GLib.Variant("u", 1), layout_variant(DEMO_MENU)))
        elif method == "Event":
            item_id, event_id, _data, _timestamp = parameters.unpack()
            if event_id == "clicked":
                say(event="clicked", id=item_id)
            invocation.return_value(None)
        elif method == "AboutToShow":
            invocation.return_value(GLib.Variant("(b)", (False,)))
        else:
            invocation.return_value(None)

    def on_menu_get(_connection, _sender, _path, _interface, property_name):
        return GLib.Variant("u", 3) if property_name == "Version" else GLib.Variant("s", "normal")

    node = Gio.DBusNodeInfo.new_for_xml(ITEM_XML)
    bus.register_object(path, node.lookup_interface(ITEM_INTERFACE), on_item_call,
                        lambda *args: values[args[4]], None)
    bus.register_object(menu_path, node.lookup_interface(MENU_INTERFACE), on_menu_call,
                        on_menu_get, None)

    def acquired(_connection, _name):
        call(bus, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierItem",
             GLib.Variant("(s)", (name,)))
        say(event="ready", bus_name=name, path=path)

    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, acquired, None)
    run_until_terminated(loop)


def main(argv):
    command, args = (argv[1], argv[2:]) if len(argv) > 1 else ("", [])
    try:
        if command == "watch":
            watch(with_host="--without-host" not in args)
        elif command == "item" and len(args) == 2:
            print(json.dumps(read_item(*args)))
        elif command == "activate" and len(args) >= 4:
            activate(args[0], args[1], int(args[2]), int(args[3]), "--secondary" in args[4:])
            print(json.dumps({"ok": True}))
        elif command == "click" and len(args) == 3:
            click(args[0], args[1], int(args[2]))
            print(json.dumps({"ok": True}))
        elif command == "demo-item" and args[:1] == ["--tooltip"] and len(args) == 3:
            demo_item((args[1], args[2]))
        elif command == "demo-item" and not args:
            demo_item()
        else:
            raise SystemExit(__doc__)
    except GLib.Error as error:
        raise SystemExit(f"status_notifier.py {command}: {error.message}") from None


if __name__ == "__main__":
    main(sys.argv)
