"""Tray icons of the portal's pages on the desktop's panel: the harness's StatusNotifierWatcher
on the test's session bus sees the icon register, reads it as a panel does (title, tooltip,
icon, menu), clicks it and chooses from its menu; the page hears both, and the icon leaves the
panel with its page. An icon made where no panel is registers once one appears."""

import base64
import time
import unittest

from harness import ShellTestCase
from tray_host import StatusNotifierWatcher, entry_id, gi_available, menu_entries


def entries(layout):
    """The menu's entries below its root, each (label or type, its own entries)."""
    return [(child["properties"].get("label", child["properties"].get("type")),
             entries(child)) for child in layout["children"]]


class TrayIcons(ShellTestCase):

    def setUp(self):
        if not gi_available():
            self.skipTest("needs Debian's python3-gi")
        super().setUp()

    def watcher(self, with_host=True):
        watcher = StatusNotifierWatcher(self.desktop.env, with_host=with_host)
        self.addCleanup(watcher.close)
        return watcher

    def test_a_panel_shows_the_icon_and_the_page_hears_the_user(self):
        watcher = self.watcher()
        shell = self.start_shell(page="/tray.html")
        tray = self.portal.wait_report("tray")["tray"]
        item = watcher.wait_registered()
        self.assertTrue(item["bus_name"].startswith(
            f"org.kde.StatusNotifierItem-{shell.proc.pid}-"), item)

        seen = watcher.read(item)
        properties = seen["properties"]
        self.assertEqual((properties["Id"], properties["Title"], properties["Status"]),
                         ("bookings", "KELUNA", "Active"))
        self.assertEqual((properties["ToolTip"]["title"], properties["ToolTip"]["text"]),
                         ("KELUNA", "2 bookings today"))
        # The page's two pixels, opaque red and half-transparent blue, in ARGB.
        [pixmap] = properties["IconPixmap"]
        self.assertEqual((pixmap["width"], pixmap["height"]), (2, 1))
        self.assertEqual(base64.b64decode(pixmap["argb"]), bytes([255, 255, 0, 0, 128, 0, 0, 255]))
        self.assertFalse(properties["ItemIsMenu"])
        layout = seen["menu"]["layout"]
        self.assertEqual(entries(layout), [
            ("Upcoming__bookings", []), ("Quiet hours", []), ("separator", []),
            ("Recent", [("Booking 42", [])]), ("Closed", []), ("Leave", [])])
        quiet = entry_id(layout, "Quiet hours")
        self.assertEqual(dict(menu_entries(layout))[quiet]["toggle-state"], 0)
        self.portal.wait_report("shown", shown=True)

        watcher.activate(item, 120, 8)
        self.assertEqual(self.portal.wait_report("tray://activated")["payload"], {
            "tray": tray["id"], "identifier": "bookings", "activation": "primary",
            "x": 120, "y": 8})
        watcher.activate(item, secondary=True)
        self.portal.wait_report("tray://activated", payload={
            "tray": tray["id"], "identifier": "bookings", "activation": "secondary",
            "x": 0, "y": 0})

        # A disabled entry is not heard; a check entry turns over, and the panel sees it.
        watcher.click(item, entry_id(layout, "Closed"))
        watcher.click(item, quiet)
        chosen = self.portal.wait_report("tray://item-chosen")["payload"]
        self.assertEqual(chosen, {"tray": tray["id"], "identifier": "bookings", "item": quiet,
                                  "action": "quiet", "checked": True})
        again = watcher.read(item)["menu"]
        self.assertGreater(again["revision"], seen["menu"]["revision"])
        self.assertEqual(dict(menu_entries(again["layout"]))[quiet]["toggle-state"], 1)

        # The page's choice takes the window to another page: the icon goes with its page.
        watcher.click(item, entry_id(layout, "Leave"))
        self.portal.wait_report("load", page="/links.html")
        watcher.wait_unregistered(item)
        self.assertEqual(watcher.registered(), [])
        self.assertEqual([r["payload"]["action"] for r in
                          self.portal.find_reports("tray://item-chosen")], ["quiet", "leave"])

    def test_an_icon_made_without_a_panel_shows_once_one_appears(self):
        self.start_shell(page="/tray.html")
        self.assertFalse(self.portal.wait_report("tray")["tray"]["shown"])
        # A watcher whose desktop has no panel: the item registers, and is still not shown.
        bare = self.watcher(with_host=False)
        item = bare.wait_registered()
        time.sleep(1)
        self.assertEqual(self.portal.find_reports("shown"), [])
        # Then a desktop with a panel takes over: the item registers with it, and shows.
        bare.close()
        watcher = self.watcher()
        self.assertEqual(watcher.wait_registered()["bus_name"], item["bus_name"])
        self.portal.wait_report("shown", shown=True)
        self.assertEqual(watcher.read(item)["properties"]["Title"], "KELUNA")


if __name__ == "__main__":
    unittest.main()
