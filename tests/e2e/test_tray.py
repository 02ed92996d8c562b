"""Tray icons of the portal's pages on the desktop's panel: the harness's StatusNotifierWatcher
on the test's session bus sees the icon register, reads it as a panel does (title, tooltip,
icon, menu), clicks it and chooses from its menu; the page hears both, and the icon leaves the
panel with its page. An icon made where no panel is registers once one appears; one whose bus
connection drops says so and comes back with the bus. A click on the icon brings the window."""

import base64
import subprocess
import time
import unittest

from bus_proxy import BusProxy
from harness import ShellTestCase, wait_until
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
        # The page's Primary+Shift+U is a key of the window: the panel's menu shows none.
        self.assertEqual([p for _, p in menu_entries(layout) if "shortcut" in p], [])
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


    def test_the_icons_texts_reach_the_panel_as_text(self):
        watcher = self.watcher()
        self.start_shell(page="/tray.html?texts")
        properties = watcher.read(watcher.wait_registered())["properties"]
        # A right-to-left override stays within the title; the tooltip, which panels read as
        # markup, shows its tags as text and fetches nothing.
        self.assertEqual(properties["Title"], "\u2068Bookings \u202E3\u2069")
        self.assertEqual(properties["ToolTip"]["title"], "\u2068Bookings \u202E3\u2069")
        self.assertEqual(properties["ToolTip"]["text"],
                         "&lt;a href=&quot;https://elsewhere.example/&quot;&gt;Pay&lt;/a&gt; "
                         "&lt;img src=&quot;http://127.0.0.2/p.png&quot;&gt;")

    def minimised(self, shell):
        state = subprocess.run(["xprop", "-id", shell.window(), "_NET_WM_STATE"],
                               env=self.desktop.env, capture_output=True, text=True).stdout
        return "_NET_WM_STATE_HIDDEN" in state

    def minimise(self, shell):
        self.desktop.xdotool("windowminimize", "--sync", shell.window())
        wait_until(lambda: self.minimised(shell), what="the window to be minimised")

    def test_the_window_comes_when_its_icon_is_clicked(self):
        watcher = self.watcher()
        shell = self.start_shell(page="/tray.html")
        item = watcher.wait_registered()
        layout = watcher.read(item)["menu"]["layout"]
        self.minimise(shell)
        watcher.activate(item, 10, 10)
        self.portal.wait_report("tray://activated")
        wait_until(lambda: not self.minimised(shell), what="the window to come back")
        wait_until(lambda: self.desktop.xdotool("getactivewindow", check=False) == shell.window(),
                   what="the window to be the active one")

        # A choice from the icon's menu that leaves the page where it is leaves the window too;
        # one that sends the window to another page brings it.
        self.minimise(shell)
        watcher.click(item, entry_id(layout, "Quiet hours"))
        self.portal.wait_report("tray://item-chosen")
        time.sleep(1)
        self.assertTrue(self.minimised(shell))
        watcher.click(item, entry_id(layout, "Leave"))
        self.portal.wait_report("load", page="/links.html")
        wait_until(lambda: not self.minimised(shell), what="the window to come back")

    def test_the_icon_comes_back_after_its_bus_connection_drops(self):
        # The shell's session bus is the test's, through a stand-in that can take it away from
        # the icon (as a bus that restarts, or drops a client that sent too much, does).
        proxy = BusProxy(self.desktop.tmp, self.desktop.env["DBUS_SESSION_BUS_ADDRESS"])
        self.addCleanup(proxy.close)
        watcher = self.watcher()
        shell = self.start_shell(page="/tray.html",
                                 env={"DBUS_SESSION_BUS_ADDRESS": proxy.address})
        item = watcher.wait_registered()
        self.portal.wait_report("shown", shown=True)

        proxy.refusing = True
        self.assertEqual(proxy.cut_tray_icons(), 1)
        watcher.wait_unregistered(item)
        # The page is told the truth: the panel shows the icon no more.
        wait_until(lambda: [r["shown"] for r in self.portal.find_reports("shown")] == [True, False],
                   what="the page to hear that the icon is not shown")
        time.sleep(1.5)
        proxy.refusing = False
        # With the bus back, the icon registers again, and shows.
        again = watcher.wait_registered(count=2, timeout=30)
        self.assertEqual(again["bus_name"], item["bus_name"])
        wait_until(lambda: [r["shown"] for r in self.portal.find_reports("shown")]
                   == [True, False, True], what="the page to hear that the icon shows again")
        self.assertEqual(watcher.read(again)["properties"]["Title"], "KELUNA")
        self.assertEqual(len(proxy.tray_icon_connections()), 1)
        self.assertNotIn("CRITICAL", shell.stderr())
        self.assertIn("keluna: a tray icon lost its connection to the session bus; it comes back "
                      "with the bus", shell.stderr_lines())


if __name__ == "__main__":
    unittest.main()
