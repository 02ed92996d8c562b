"""The page's notifications on the desktop, bounded to their page: a page that makes them in a
loop gets a few on the desktop and the rest dropped with one line; they leave the desktop with
the page's document, and a click on one whose page is gone only brings the window back; the
page's images are never fetched; a reset in "Site Permissions…" tells the running page "denied".
"""

import os
import unittest

import screen_reader
from harness import PORT, ShellTestCase, wait_until
from notifications import SYSTEM_PYTHON, NotificationService
from test_permissions import reset_in_the_list

PAGE = "/notifications.html"
PORTAL_ORIGIN = f"http://127.0.0.1:{PORT}"
MOST_ON_DESKTOP = 10


@unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
class PageNotifications(ShellTestCase):

    def setUp(self):
        super().setUp()
        folder = os.path.join(self.desktop.env["HOME"],
                              ".local/state/com.solvanta.keluna.desktop")
        os.makedirs(folder, exist_ok=True)
        self.state = os.path.join(folder, "site-permissions")
        with open(self.state, "w", encoding="utf-8") as f:
            f.write(f"keluna-site-permissions 1\n{PORTAL_ORIGIN} notifications allow\n")
        self.service = NotificationService(self.desktop, capabilities=["actions", "body",
                                                                       "body-markup"])
        self.addCleanup(lambda: self.service.stop())

    def open_on_desktop(self):
        """The ids the service shows: notified, and not closed since."""
        shown = [call["id"] for call in self.service.calls("Notify")]
        closed = {call["id"] for call in self.service.calls("CloseNotification")}
        return [i for i in dict.fromkeys(shown) if i not in closed]

    def test_a_flood_leaves_a_few_on_the_desktop_and_one_line(self):
        shell = self.start_shell(page=PAGE)
        shell.key("f")
        flooded = self.portal.wait_report("flooded")
        calls = self.service.calls("Notify")
        self.assertEqual(len(calls), MOST_ON_DESKTOP)
        self.assertEqual([c["summary"] for c in calls],
                         [f"Flood {i}" for i in range(MOST_ON_DESKTOP)])
        self.assertLessEqual(len(self.open_on_desktop()), MOST_ON_DESKTOP)
        # The rest were closed at once, each hearing "close".
        self.assertEqual(flooded["closed"], 300 - MOST_ON_DESKTOP)
        self.assertEqual(shell.stderr_lines(), [
            f"too many notifications from {PORTAL_ORIGIN}: more than 10 a minute, the rest "
            "are dropped"])

    def test_notifications_leave_the_desktop_with_their_page(self):
        # A service that keeps what the application closes: the person may still click it.
        self.service.stop()
        self.service = NotificationService(self.desktop, keep_closed=True)
        shell = self.start_shell(page=PAGE)
        shell.key("n")
        note = self.service.wait_call("Notify", summary="Booking confirmed")

        shell.key("g")  # the page goes to another page
        self.portal.wait_report("load", page="/elsewhere.html")
        self.service.wait_call("CloseNotification", id=note["id"])
        # A click that still comes brings the window back, and reaches no page.
        self.desktop.xdotool("windowminimize", "--sync", shell.window())
        self.portal.wait_report("visibility", page="/elsewhere.html", state="hidden")
        self.service.click(note["id"])
        wait_until(lambda: self.desktop.xdotool("getactivewindow", check=False) == shell.window(),
                   what="the window to be raised")
        self.assertEqual(self.portal.find_reports("notification", type="click"), [])
        self.assertEqual(shell.stderr_lines(), [])
        # The page's image, of another site, was never fetched: the desktop shows the
        # application's icon.
        self.assertEqual([r for r in self.portal.requests if r["path"] == "/icon.png"], [])

    def test_a_reset_tells_the_running_page_denied(self):
        shell = self.start_shell(page=PAGE, env=screen_reader.ENV)
        shell.key("p")
        self.assertEqual(self.portal.wait_report("permission")["permission"], "granted")
        self.portal.reset()
        reset_in_the_list(shell, "Notifications")
        shell.click(self.portal, 100, 150)
        shell.key("p")
        told = self.portal.wait_report("permission")
        self.assertEqual((told["permission"], told["requested"]), ("denied", "denied"))
        shell.key("n")
        wait_until(lambda: shell.stderr_lines(), what="the refusal")
        self.assertEqual(self.service.calls("Notify"), [])
        self.assertEqual(shell.stderr_lines(), [
            f"refusing notifications for {PORTAL_ORIGIN}: they are not allowed"])

        # So do the pages it loads after.
        self.portal.reset()
        shell.key("F5")
        self.portal.wait_report("load", page=PAGE)
        shell.click(self.portal, 100, 150)
        shell.key("p")
        self.assertEqual(self.portal.wait_report("permission")["permission"], "denied")


if __name__ == "__main__":
    unittest.main()
