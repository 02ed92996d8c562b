#!/usr/bin/python3
"""Two clients of the desktop's notification service, for checking the test service itself
(test_notification_service.py). Both report one JSON object a line on standard output and end
when their standard input ends.

    notification_client.py bus
        Calls org.freedesktop.Notifications directly. Standard input takes one JSON object a
        line, {"call": METHOD, "args": [...]}, answered by {"reply": [...]} or {"failed": ...};
        every signal of the interface is reported as {"signal": NAME, "args": [...]}.

    notification_client.py application ID
        A GApplication with that id that sends, once registered, a GNotification with the
        title "Booking confirmed", the body "Room 4 at 10:00" and the default action
        "app.show-booking" with the target "booking-7", then reports {"sent": true}; it
        reports {"action": NAME, "target": ...} when an action of it runs and {"activated":
        true} when the application is activated.

Run by Debian's own interpreter, for which python3-gi is installed.
"""

import json
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
SIGNATURES = {"Notify": "(susssasa{sv}i)", "CloseNotification": "(u)"}


def report(**fields):
    sys.stdout.write(json.dumps(fields) + "\n")
    sys.stdout.flush()


def on_input_lines(handle_line, at_end):
    """Calls handle_line for each line of standard input, and at_end at its end."""
    pending = [b""]

    def ready(channel, condition):
        data = os.read(sys.stdin.fileno(), 65536)
        if not data:
            at_end()
            return False
        pending[0] += data
        *lines, pending[0] = pending[0].split(b"\n")
        for line in lines:
            if line.strip():
                handle_line(line.decode("utf-8"))
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, ready)


def bus_client():
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()

    def on_signal(connection, sender, path, interface, signal, parameters):
        report(signal=signal, args=list(parameters.unpack()))

    connection.signal_subscribe(NAME, NAME, None, PATH, None, Gio.DBusSignalFlags.NONE,
                                on_signal)

    def handle(line):
        command = json.loads(line)
        method = command["call"]
        args = command.get("args", [])
        if method == "Notify":
            args[6] = {key: GLib.Variant(kind, value) for key, (kind, value) in args[6].items()}
        parameters = GLib.Variant(SIGNATURES[method], tuple(args)) if method in SIGNATURES \
            else None
        try:
            reply = connection.call_sync(NAME, PATH, NAME, method, parameters, None,
                                         Gio.DBusCallFlags.NONE, 5000, None)
            report(reply=list(reply.unpack()) if reply is not None else [])
        except GLib.Error as error:
            report(failed=error.message)

    on_input_lines(handle, loop.quit)
    loop.run()


def application_client(application_id):
    app = Gio.Application(application_id=application_id, flags=Gio.ApplicationFlags.FLAGS_NONE)
    GLib.set_application_name("KELUNA test")

    def on_action(action, target):
        report(action=action.get_name(), target=target.unpack() if target else None)

    def on_startup(app):
        action = Gio.SimpleAction.new("show-booking", GLib.VariantType.new("s"))
        action.connect("activate", on_action)
        app.add_action(action)
        notification = Gio.Notification.new("Booking confirmed")
        notification.set_body("Room 4 at 10:00")
        notification.set_default_action_and_target("app.show-booking",
                                                   GLib.Variant("s", "booking-7"))
        app.send_notification("booking-7", notification)
        report(sent=True)
        app.hold()
        on_input_lines(lambda line: None, app.quit)

    app.connect("startup", on_startup)
    app.connect("activate", lambda app: report(activated=True))
    return app.run(None)


def main():
    if sys.argv[1:2] == ["bus"]:
        bus_client()
    elif sys.argv[1:2] == ["application"] and len(sys.argv) == 3:
        sys.exit(application_client(sys.argv[2]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
