#!/usr/bin/python3
"""A desktop notification service for tests: owns org.freedesktop.Notifications on the session
bus of DBUS_SESSION_BUS_ADDRESS and reports every call as one JSON line on standard output.

    notification_service.py [--capability NAME]... [--keep-closed]

With --keep-closed it keeps a notification that an application closes (as a notification centre
may keep it listed), so that the person can still click it: CloseNotification is recorded, and
nothing else is done.

Standard output, one JSON object a line:
    {"ready": true}                         the name is owned; calls are answered from now on
    {"call": "Notify", "id": N, "app_name": ..., "replaces_id": ..., "app_icon": ...,
     "summary": ..., "body": ..., "actions": [...], "hints": {...}, "expire_timeout": ...}
    {"call": "CloseNotification", "id": N}
    {"call": "GetCapabilities"} and {"call": "GetServerInformation"}
    {"emitted": "ActionInvoked" | "NotificationClosed", ...}
    {"error": "..."}                        the name could not be owned (then it exits with 1)

Standard input, one JSON object a line, makes it emit a signal as a notification server would:
    {"emit": "ActionInvoked", "id": N, "action": "default"}   the person clicked the notification
    {"emit": "NotificationClosed", "id": N, "reason": 2}      closed (1 expired, 2 dismissed,
                                                              3 by CloseNotification)
It ends when its standard input ends.

Run by Debian's own interpreter, for which python3-gi is installed; the harness starts it with
the desktop's environment (notifications.py).
"""

import argparse
import hashlib
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from stand_in import StandIn  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities">
      <arg direction="out" type="as"/>
    </method>
    <method name="Notify">
      <arg direction="in" type="s" name="app_name"/>
      <arg direction="in" type="u" name="replaces_id"/>
      <arg direction="in" type="s" name="app_icon"/>
      <arg direction="in" type="s" name="summary"/>
      <arg direction="in" type="s" name="body"/>
      <arg direction="in" type="as" name="actions"/>
      <arg direction="in" type="a{sv}" name="hints"/>
      <arg direction="in" type="i" name="expire_timeout"/>
      <arg direction="out" type="u" name="id"/>
    </method>
    <method name="CloseNotification">
      <arg direction="in" type="u" name="id"/>
    </method>
    <method name="GetServerInformation">
      <arg direction="out" type="s" name="name"/>
      <arg direction="out" type="s" name="vendor"/>
      <arg direction="out" type="s" name="version"/>
      <arg direction="out" type="s" name="spec_version"/>
    </method>
    <signal name="NotificationClosed">
      <arg type="u" name="id"/>
      <arg type="u" name="reason"/>
    </signal>
    <signal name="ActionInvoked">
      <arg type="u" name="id"/>
      <arg type="s" name="action_key"/>
    </signal>
  </interface>
</node>
"""
CLOSED_BY_CALL = 3


def plain(value):
    """A hint's value as JSON can hold it; byte arrays (image data) become their length and
    their SHA-256."""
    if isinstance(value, (bytes, bytearray)):
        return {"bytes": len(value), "sha256": hashlib.sha256(value).hexdigest()}
    if isinstance(value, (list, tuple)):
        if value and all(isinstance(v, int) for v in value) and len(value) > 64:
            return plain(bytes(value))
        return [plain(v) for v in value]
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    return value


class Service(StandIn):
    def __init__(self, capabilities, keep_closed=False):
        super().__init__()
        self.capabilities = capabilities
        self.keep_closed = keep_closed
        self.next_id = 1
        self.open = set()

    def emit(self, signal, parameters):
        self.connection.emit_signal(None, PATH, NAME, signal, parameters)

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "GetCapabilities":
            self.report(call=method)
            invocation.return_value(GLib.Variant("(as)", (self.capabilities,)))
        elif method == "GetServerInformation":
            self.report(call=method)
            invocation.return_value(GLib.Variant(
                "(ssss)", ("keluna-test-notifications", "KELUNA tests", "1", "1.2")))
        elif method == "Notify":
            (app_name, replaces_id, app_icon, summary, body, actions, hints,
             expire_timeout) = parameters.unpack()
            if replaces_id in self.open:
                notification_id = replaces_id
            else:
                notification_id = self.next_id
                self.next_id += 1
            self.open.add(notification_id)
            self.report(call=method, id=notification_id, sender=sender, app_name=app_name,
                        replaces_id=replaces_id, app_icon=app_icon, summary=summary, body=body,
                        actions=actions, hints=plain(hints), expire_timeout=expire_timeout)
            invocation.return_value(GLib.Variant("(u)", (notification_id,)))
        elif method == "CloseNotification":
            (notification_id,) = parameters.unpack()
            self.report(call=method, id=notification_id)
            invocation.return_value(None)
            if notification_id in self.open and not self.keep_closed:
                self.open.discard(notification_id)
                self.emit("NotificationClosed",
                          GLib.Variant("(uu)", (notification_id, CLOSED_BY_CALL)))
                self.report(emitted="NotificationClosed", id=notification_id,
                            reason=CLOSED_BY_CALL)

    def command(self, line):
        try:
            command = json.loads(line)
            notification_id = int(command["id"])
            if command["emit"] == "ActionInvoked":
                action = str(command.get("action", "default"))
                self.emit("ActionInvoked", GLib.Variant("(us)", (notification_id, action)))
                self.report(emitted="ActionInvoked", id=notification_id, action=action)
            elif command["emit"] == "NotificationClosed":
                reason = int(command.get("reason", 2))
                self.open.discard(notification_id)
                self.emit("NotificationClosed", GLib.Variant("(uu)", (notification_id, reason)))
                self.report(emitted="NotificationClosed", id=notification_id, reason=reason)
            else:
                self.report(error="unknown command: " + line.strip())
        except (ValueError, KeyError, TypeError) as error:
            self.report(error=f"bad command {line.strip()!r}: {error}")

    def run(self):
        self.connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACE_XML).interfaces[0]
        self.connection.register_object(PATH, info, self.on_call, None, None)
        return self.serve(NAME)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--capability", action="append", dest="capabilities",
                        help="a capability to announce (default: actions, body)")
    parser.add_argument("--keep-closed", action="store_true",
                        help="keep what an application closes, for the person to click")
    args = parser.parse_args()
    sys.exit(Service(args.capabilities or ["actions", "body"], args.keep_closed).run())


if __name__ == "__main__":
    main()
