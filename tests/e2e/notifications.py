"""The test notification service (notification_service.py) as the end-to-end tests use it: started
on a desktop's session bus, it records what applications ask of org.freedesktop.Notifications,
and clicks or closes notifications as a person would. The stand-in location service
(location_service.py) is started the same way.

    service = NotificationService(desktop)
    note = service.wait_call("Notify", summary="Booking confirmed")
    service.click(note["id"])             # ActionInvoked "default"
    service.dismiss(note["id"])           # NotificationClosed, reason 2
    service.stop()
"""

import json
import os
import subprocess
import threading

from harness import TIMEOUT, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
SERVICE = os.path.join(HERE, "notification_service.py")
# Debian's own interpreter, which has python3-gi; the tests may run under another one.
SYSTEM_PYTHON = "/usr/bin/python3"

DISMISSED = 2


class JsonLinesProcess:
    """A helper run by Debian's interpreter that reports one JSON object a line on standard
    output and takes commands as JSON lines on standard input."""

    def __init__(self, args, env):
        self.records = []
        self._lock = threading.Lock()
        self.proc = subprocess.Popen([SYSTEM_PYTHON, *args], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            try:
                record = json.loads(line)
            except ValueError:
                record = {"error": "unreadable line: " + line.strip()}
            with self._lock:
                self.records.append(record)

    def find(self, **fields):
        """The records so far whose fields have the given values."""
        with self._lock:
            return [r for r in self.records if all(r.get(k, ...) == v for k, v in fields.items())]

    def wait(self, what, timeout=TIMEOUT, **fields):
        """The latest record with the given fields, once there is one."""
        return wait_until(lambda: self.find(**fields), timeout, what=what)[-1]

    def send(self, command):
        self.proc.stdin.write(json.dumps(command) + "\n")
        self.proc.stdin.flush()

    def stop(self):
        """Closes its standard input, which ends it."""
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._reader.join(5)
        self.proc.stdout.close()
        self.proc.stderr.close()


class NotificationService(JsonLinesProcess):
    def __init__(self, desktop, capabilities=None, keep_closed=False):
        args = [SERVICE]
        for capability in capabilities or ():
            args += ["--capability", capability]
        if keep_closed:
            args.append("--keep-closed")
        super().__init__(args, desktop.env)
        wait_until(lambda: self.find(), TIMEOUT,
                   what="the notification service")
        if not self.find(ready=True):
            self.stop()
            raise AssertionError(f"notification service: {self.records[0]}")

    def calls(self, method, **fields):
        """The calls of `method` so far whose fields have the given values."""
        return self.find(call=method, **fields)

    def wait_call(self, method, timeout=TIMEOUT, **fields):
        """The latest call of `method` with the given fields, once there is one."""
        return self.wait(f"a {method} call {fields or ''}", timeout, call=method, **fields)

    def click(self, notification_id, action="default"):
        """The person clicks the notification (or one of its buttons)."""
        self.send({"emit": "ActionInvoked", "id": notification_id, "action": action})
        self.wait("the service to emit ActionInvoked", emitted="ActionInvoked",
                  id=notification_id, action=action)

    def dismiss(self, notification_id, reason=DISMISSED):
        """The notification goes away on the desktop (dismissed by default)."""
        self.send({"emit": "NotificationClosed", "id": notification_id, "reason": reason})
        self.wait("the service to emit NotificationClosed", emitted="NotificationClosed",
                  id=notification_id, reason=reason)


LOCATION_SERVICE = os.path.join(HERE, "location_service.py")


class LocationService(JsonLinesProcess):
    """The stand-in location service (location_service.py) on a desktop's system bus (a Desktop
    made with system_bus=True)."""

    def __init__(self, desktop, at=(52.52, 13.405)):
        super().__init__([LOCATION_SERVICE, "--at", f"{at[0]},{at[1]}"], desktop.env)
        wait_until(lambda: self.find(), TIMEOUT, what="the location service")
        if not self.find(ready=True):
            self.stop()
            raise AssertionError(f"location service: {self.records[0]}")
