"""What the tests' stand-in D-Bus services share (location_service.py, notification_service.py,
settings_portal.py): they tell what happened as JSON lines on standard output, take commands as
lines on standard input, and own their name on a connection their subclass has set up, until
standard input ends."""

import json
import os
import sys

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


class StandIn:
    def __init__(self):
        self.connection = None
        self.loop = GLib.MainLoop()
        self.exit_status = 0
        self._pending = b""

    def report(self, **fields):
        sys.stdout.write(json.dumps(fields) + "\n")
        sys.stdout.flush()

    def command(self, line):
        """One line of standard input, not empty."""
        raise NotImplementedError

    def serve(self, name):
        """Owns `name` on self.connection, says {"ready": true} once it does, and answers
        until standard input ends; the exit status."""

        def acquired(*_):
            self.report(ready=True)

        def lost(*_):
            self.report(error=f"could not own {name}")
            self.exit_status = 1
            self.loop.quit()

        Gio.bus_own_name_on_connection(self.connection, name, Gio.BusNameOwnerFlags.NONE,
                                       acquired, lost)
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                          GLib.IOCondition.IN | GLib.IOCondition.HUP, self._on_input)
        self.loop.run()
        return self.exit_status

    def _on_input(self, _channel, _condition):
        data = os.read(sys.stdin.fileno(), 65536)
        if not data:
            self.loop.quit()
            return False
        self._pending += data
        *lines, self._pending = self._pending.split(b"\n")
        for line in lines:
            if line.strip():
                self.command(line.decode("utf-8", "replace"))
        return True
