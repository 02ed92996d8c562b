"""A desktop panel for the end-to-end tests of tray icons: a StatusNotifierWatcher on the test's
session bus that records which items register and leave, and a host that reads an item (its
title, tooltip, icon pixmaps, status, menu layout) and clicks it or chooses from its menu.

The D-Bus side is status_notifier.py, run by Debian's own interpreter (which has python3-gi) as
a process of its own with the desktop's environment; this module is the standard library alone,
like the rest of the harness.
"""

import json
import os
import subprocess
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "status_notifier.py")
# The interpreter that has the GObject bindings: Debian's, whatever runs the tests.
GI_PYTHON = "/usr/bin/python3"
TIMEOUT = float(os.environ.get("KELUNA_TEST_TIMEOUT", "20"))


def gi_available():
    """Whether status_notifier.py can run on this machine."""
    if not os.access(GI_PYTHON, os.X_OK):
        return False
    found = subprocess.run([GI_PYTHON, "-c", "import gi; gi.require_version('Gio', '2.0')"],
                           capture_output=True)
    return found.returncode == 0


def _run(env, *args):
    out = subprocess.run([GI_PYTHON, SCRIPT, *args], env=env, capture_output=True, text=True,
                         timeout=TIMEOUT)
    if out.returncode != 0:
        raise AssertionError(f"status_notifier.py {' '.join(args)}: {out.stderr.strip()}")
    return json.loads(out.stdout)


class ItemProcess:
    """A process of status_notifier.py that prints one JSON record a line, read as they come."""

    def __init__(self, env, *args):
        self.proc = subprocess.Popen([GI_PYTHON, SCRIPT, *args], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        self._records = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            try:
                record = json.loads(line)
            except ValueError:
                record = {"event": "unreadable", "line": line}
            with self._lock:
                self._records.append(record)

    def records(self, event=None):
        with self._lock:
            return [r for r in self._records if event is None or r.get("event") == event]

    def wait(self, event, count=1, timeout=TIMEOUT, **fields):
        """The `count`-th record of `event` with those fields."""
        deadline = time.monotonic() + timeout
        while True:
            found = [r for r in self.records(event)
                     if all(r.get(k) == v for k, v in fields.items())]
            if len(found) >= count:
                return found[count - 1]
            if self.proc.poll() is not None and len(found) < count:
                raise AssertionError(f"status_notifier.py ended ({self.proc.returncode}) before "
                                     f"{event} {fields or ''}: {self.proc.stderr.read().strip()}")
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout:.0f} s waiting for {event} "
                                     f"{fields or ''}; records: {self.records()}")
            time.sleep(0.05)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()


class StatusNotifierWatcher(ItemProcess):
    """Owns org.kde.StatusNotifierWatcher on the session bus of `env` (a Desktop's environment)
    and records what registers with it. with_host=False answers that no panel shows items."""

    def __init__(self, env, with_host=True):
        super().__init__(env, "watch", *([] if with_host else ["--without-host"]))
        self.env = env
        self.wait("ready")

    def registered(self):
        """The items registered now, each {"service", "bus_name", "path"}."""
        gone = {r["service"] for r in self.records("unregistered")}
        return [r for r in self.records("registered")
                if r["bus_name"] + r["path"] not in gone]

    def wait_registered(self, count=1, timeout=TIMEOUT):
        """The `count`-th item that registered."""
        return self.wait("registered", count, timeout)

    def wait_unregistered(self, item, timeout=TIMEOUT):
        return self.wait("unregistered", 1, timeout, bus_name=item["bus_name"], path=item["path"])

    # What a panel does with an item.
    def read(self, item):
        """{"properties": {"Title", "ToolTip": {"title", "text", "icon_pixmaps"}, "IconPixmap":
        [{"width", "height", "argb": base64}], "Status", "Menu", ...}, "menu": {"revision",
        "layout": {"id", "properties", "children"}} or None}."""
        return _run(self.env, "item", item["bus_name"], item["path"])

    def activate(self, item, x=0, y=0, secondary=False):
        _run(self.env, "activate", item["bus_name"], item["path"], str(x), str(y),
             *(["--secondary"] if secondary else []))

    def click(self, item, entry_id):
        _run(self.env, "click", item["bus_name"], item["path"], str(entry_id))


def menu_entries(layout):
    """The entries of a menu layout below its root, depth first, as (id, properties)."""
    for child in layout["children"]:
        yield child["id"], child["properties"]
        yield from menu_entries(child)


def entry_id(layout, label):
    """The id of the first entry with that label."""
    for item_id, properties in menu_entries(layout):
        if properties.get("label") == label:
            return item_id
    raise AssertionError(f"no menu entry {label!r} in {layout}")
