"""The harness's desktop panel (tray_host.py) against a small item exported from Python: it sees
the item register and leave, reads what a panel shows of it, and clicks it and its menu. The
shell's tray icons are tested with the same pieces."""

import base64
import os
import shutil
import tempfile
import unittest

from harness import start_session_bus
from tray_host import ItemProcess, StatusNotifierWatcher, entry_id, gi_available


class StatusNotifierHost(unittest.TestCase):

    def setUp(self):
        if not gi_available() or shutil.which("dbus-daemon") is None:
            raise unittest.SkipTest("needs dbus-daemon and Debian's python3-gi")
        self.tmp = tempfile.mkdtemp(prefix="keluna-tray-host-")
        self.env = dict(os.environ)
        self.bus, self.env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(self.tmp, self.env)
        self.addCleanup(self._stop_bus)
        self.watcher = StatusNotifierWatcher(self.env)
        self.addCleanup(self.watcher.close)

    def _stop_bus(self):
        self.bus.terminate()
        self.bus.wait(5)
        self.bus.stdout.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_reads_an_item_and_plays_the_user_on_it(self):
        demo = ItemProcess(self.env, "demo-item")
        self.addCleanup(demo.close)
        ready = demo.wait("ready")
        item = self.watcher.wait_registered()
        self.assertEqual((item["bus_name"], item["path"]), (ready["bus_name"], ready["path"]))
        self.assertEqual(self.watcher.registered(), [item])

        seen = self.watcher.read(item)
        properties = seen["properties"]
        self.assertEqual(properties["Title"], "Demo")
        self.assertEqual(properties["Id"], "demo")
        self.assertEqual(properties["Status"], "Active")
        self.assertEqual(properties["ToolTip"]["title"], "Demo")
        self.assertEqual(properties["ToolTip"]["text"], "a small item")
        self.assertEqual(properties["Menu"], "/MenuBar")
        [pixmap] = properties["IconPixmap"]
        self.assertEqual((pixmap["width"], pixmap["height"]), (2, 1))
        self.assertEqual(base64.b64decode(pixmap["argb"]), bytes([255, 255, 0, 0, 128, 0, 0, 255]))
        layout = seen["menu"]["layout"]
        self.assertEqual([(c["id"], c["properties"].get("label"), c["properties"].get("type"))
                          for c in layout["children"]],
                         [(1, "Open", None), (2, None, "separator"), (3, "Quit", None)])

        self.watcher.activate(item, 120, 8)
        self.assertEqual(demo.wait("activated"), {"event": "activated", "x": 120, "y": 8})
        self.watcher.activate(item, secondary=True)
        demo.wait("secondary-activated")
        self.watcher.click(item, entry_id(layout, "Quit"))
        self.assertEqual(demo.wait("clicked"), {"event": "clicked", "id": 3})

        # The item's name leaves the bus: the panel no longer has it.
        demo.close()
        self.watcher.wait_unregistered(item)
        self.assertEqual(self.watcher.registered(), [])


if __name__ == "__main__":
    unittest.main()
