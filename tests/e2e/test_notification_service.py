"""The test notification service works as a desktop's would, before any test relies on it: it
answers a direct client over the bus, and GLib's notifications reach it on a plain session bus
(no desktop portal, no org.gtk.Notifications), with the click coming back to the application.
"""

import os
import unittest

from harness import Desktop, wait_until
from notifications import SYSTEM_PYTHON, JsonLinesProcess, NotificationService

HERE = os.path.dirname(os.path.abspath(__file__))
CLIENT = os.path.join(HERE, "notification_client.py")
CLOSED_BY_CALL = 3


@unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
class NotificationServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(window_manager=False)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.service = NotificationService(self.desktop, capabilities=["actions", "body"])
        self.addCleanup(self.service.stop)

    def client(self, *args):
        client = JsonLinesProcess([CLIENT, *args], self.desktop.env)
        self.addCleanup(client.stop)
        return client

    def call(self, client, method, *args):
        """Calls `method` through a "bus" client and gives its answer."""
        def answers():
            return [r for r in client.find() if "reply" in r or "failed" in r]

        before = len(answers())
        client.send({"call": method, "args": list(args)})
        answer = wait_until(lambda: answers()[before:], what=f"the answer to {method}")[0]
        self.assertNotIn("failed", answer, answer)
        return answer["reply"]

    def test_a_direct_client_is_answered_recorded_and_signalled(self):
        client = self.client("bus")
        self.assertEqual(self.call(client, "GetCapabilities"), [["actions", "body"]])
        self.assertEqual(self.call(client, "GetServerInformation")[3], "1.2")

        hints = {"desktop-entry": ["s", "com.solvanta.keluna.desktop"], "urgency": ["y", 1]}
        (first,) = self.call(client, "Notify", "KELUNA", 0, "com.solvanta.keluna.desktop",
                             "Booking confirmed", "Room 4 at 10:00", ["default", "Open"],
                             hints, -1)
        note = self.service.wait_call("Notify", id=first)
        self.assertEqual(
            {k: note[k] for k in ("app_name", "replaces_id", "app_icon", "summary", "body",
                                  "actions", "hints", "expire_timeout")},
            {"app_name": "KELUNA", "replaces_id": 0, "app_icon": "com.solvanta.keluna.desktop",
             "summary": "Booking confirmed", "body": "Room 4 at 10:00",
             "actions": ["default", "Open"],
             "hints": {"desktop-entry": "com.solvanta.keluna.desktop", "urgency": 1},
             "expire_timeout": -1})

        # Replacing keeps the id; a new one gets its own.
        (replaced,) = self.call(client, "Notify", "KELUNA", first, "", "Booking changed", "",
                                [], {}, -1)
        self.assertEqual(replaced, first)
        (second,) = self.call(client, "Notify", "KELUNA", 0, "", "Check-in opens", "", [], {},
                              -1)
        self.assertNotEqual(second, first)

        # A click and a dismissal, as a person would make them, reach the client.
        self.service.click(first)
        client.wait("ActionInvoked", signal="ActionInvoked", args=[first, "default"])
        self.service.dismiss(first)
        client.wait("NotificationClosed", signal="NotificationClosed", args=[first, 2])

        # Closing by call is recorded and signalled.
        self.call(client, "CloseNotification", second)
        self.service.wait_call("CloseNotification", id=second)
        client.wait("NotificationClosed", signal="NotificationClosed",
                    args=[second, CLOSED_BY_CALL])

    def test_an_applications_notification_reaches_it_and_its_click_runs_the_default_action(self):
        app = self.client("application", "com.solvanta.keluna.NotificationProbe")
        app.wait("the notification to be sent", sent=True)
        note = self.service.wait_call("Notify", summary="Booking confirmed")
        # GLib's own backend for org.freedesktop.Notifications: the application's name, its id
        # as the desktop entry, and the default action as the "default" key.
        self.assertEqual(note["app_name"], "KELUNA test")
        self.assertEqual(note["body"], "Room 4 at 10:00")
        self.assertEqual(note["hints"].get("desktop-entry"),
                         "com.solvanta.keluna.NotificationProbe")
        self.assertEqual(note["actions"][0], "default")

        # The click runs that action, not another activation of the application (the one
        # activation is its start's).
        activations = len(app.find(activated=True))
        self.service.click(note["id"])
        app.wait("the default action", action="show-booking", target="booking-7")
        self.assertEqual(len(app.find(activated=True)), activations)


if __name__ == "__main__":
    unittest.main()
