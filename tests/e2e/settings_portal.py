#!/usr/bin/python3
"""A stand-in for the desktop's settings portal: org.freedesktop.portal.Desktop on the session
bus with the org.freedesktop.portal.Settings interface (Read, ReadOne, ReadAll and the
SettingChanged signal), holding the appearance setting that current desktops set,
org.freedesktop.appearance color-scheme (0 no preference, 1 dark, 2 light).

    settings_portal.py COLOR_SCHEME
        owns the name, prints {"ready": true}, then one JSON line per call it answers; reads
        commands as JSON lines on standard input: {"color-scheme": 1} changes the setting and
        emits SettingChanged. Ends when its standard input closes.

Run by Debian's own interpreter, for which python3-gi is installed.
"""

import json
import sys

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from stand_in import StandIn  # noqa: E402

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
NAMESPACE = "org.freedesktop.appearance"
KEY = "color-scheme"
INTERFACE_XML = f"""
<node>
  <interface name="{INTERFACE}">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{{sa{{sv}}}}" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


class Portal(StandIn):
    def __init__(self, scheme):
        super().__init__()
        self.scheme = scheme

    def on_call(self, _connection, _sender, _path, _interface, method, parameters, invocation):
        self.report(call=method, args=list(parameters.unpack()))
        if method == "ReadAll":
            (namespaces,) = parameters.unpack()
            settings = {}
            if not namespaces or NAMESPACE in namespaces:
                settings[NAMESPACE] = {KEY: GLib.Variant("u", self.scheme)}
            invocation.return_value(GLib.Variant("(a{sa{sv}})", (settings,)))
            return
        namespace, key = parameters.unpack()
        if (namespace, key) != (NAMESPACE, KEY):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound",
                                         "Requested setting not found")
            return
        value = GLib.Variant("u", self.scheme)
        # Read answers the value wrapped once more, as the portal's first version did.
        invocation.return_value(GLib.Variant(
            "(v)", (GLib.Variant("v", value) if method == "Read" else value,)))

    def on_get(self, *_):
        return GLib.Variant("u", 2)

    def command(self, line):
        self.scheme = int(json.loads(line)[KEY])
        self.connection.emit_signal(None, PATH, INTERFACE, "SettingChanged",
                                    GLib.Variant("(ssv)", (NAMESPACE, KEY,
                                                           GLib.Variant("u", self.scheme))))
        self.report(emitted="SettingChanged", value=self.scheme)

    def run(self):
        self.connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACE_XML).interfaces[0]
        self.connection.register_object(PATH, info, self.on_call, self.on_get, None)
        return self.serve(NAME)


if __name__ == "__main__":
    sys.exit(Portal(int(sys.argv[1])).run())
