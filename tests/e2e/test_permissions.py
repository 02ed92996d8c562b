"""The portal may ask, the person decides: the bar's "Allow" and "Block" pressed as a screen
reader would (over AT-SPI), a double-click meant for the page that never answers it, the answers
remembered across a restart and reset from the application menu (reaching the running page),
another site's frame refused without a bar, the camera (the test build offers stand-in
devices), the location (from a stand-in location service), the page's notifications on the
desktop's notification service, and the file of answers in any state and shared with another
running shell."""

import json
import os
import shutil
import stat
import time
import unittest

import screen_reader
from harness import PORT, ShellTestCase, wait_until
from notifications import SYSTEM_PYTHON, LocationService, NotificationService

PAGE = "/permissions.html"
PORTAL_ORIGIN = f"http://127.0.0.1:{PORT}"
ASKS_NOTIFICATIONS = "KELUNA wants to show notifications"
ASKS_CAMERA = "KELUNA wants to use your camera"


class NoAnswersYet(ShellTestCase):
    """Each test starts with no answer remembered (the file of answers is removed)."""

    @classmethod
    def setUpClass(cls):
        if not os.access(SYSTEM_PYTHON, os.X_OK):
            raise unittest.SkipTest("Debian's python3 is not installed")
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.state = os.path.join(self.desktop.env["HOME"],
                                  ".local/state/com.solvanta.keluna.desktop/site-permissions")
        if os.path.exists(self.state):
            os.remove(self.state)


class Permissions(NoAnswersYet):

    def answer(self, shell, question, button):
        """Waits for the bar to ask `question`, then presses its `button`."""
        wait_until(lambda: question in screen_reader.texts(shell), what=f"the bar: {question}")
        screen_reader.press(shell, "push button", button)
        wait_until(lambda: question not in screen_reader.texts(shell), what="the bar to go")

    def assert_no_bar(self, shell):
        shown = screen_reader.texts(shell)
        self.assertNotIn("Allow", shown)
        self.assertNotIn("Block", shown)

    def remembered(self):
        with open(self.state, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual(os.stat(self.state).st_mode & 0o777, 0o600)
        return lines[1:]

    def start(self, page=PAGE):
        shell = self.start_shell(page=page, env=screen_reader.ENV)
        return shell, self.portal.wait_report("permissions")

    def restart(self, shell, page=PAGE):
        shell.key("ctrl+q")
        self.assertEqual(shell.wait_exit(), 0)
        self.portal.reset()
        return self.start(page)

    def test_allowed_notifications_reach_the_desktop_and_their_click_comes_back(self):
        service = NotificationService(self.desktop)
        self.addCleanup(service.stop)
        shell, first = self.start()
        self.assertEqual((first["notification"], first["notifications"]), ("default", "prompt"))
        shell.key("a")
        self.answer(shell, ASKS_NOTIFICATIONS, "Allow")
        self.portal.wait_report("asked", result="granted")
        self.assertEqual(self.remembered(), [f"{PORTAL_ORIGIN} notifications allow"])

        shell.key("n")
        note = service.wait_call("Notify", summary="Booking confirmed")
        self.assertEqual((note["app_name"], note["app_icon"], note["body"], note["replaces_id"]),
                         ("KELUNA", "com.solvanta.keluna.desktop", "Room 4 at 10:00", 0))
        self.assertEqual(note["hints"]["desktop-entry"], "com.solvanta.keluna.desktop")
        self.assertEqual(note["actions"][0], "default")
        # A click on the desktop brings the window back and reaches the page's listener.
        self.desktop.xdotool("windowminimize", "--sync", shell.window())
        # Clicked once the shell knows it is minimised, as it does long before a person's
        # click: a click in the same instant races the window manager's own minimising.
        self.portal.wait_report("visibility", state="hidden")
        service.click(note["id"])
        self.portal.wait_report("notification", type="click", title="Booking confirmed")
        wait_until(lambda: self.desktop.xdotool("getactivewindow", check=False) == shell.window(),
                   what="the window to be raised")

        # The same tag takes its place; the page's close() removes it.
        shell.key("r")
        changed = service.wait_call("Notify", summary="Booking changed")
        self.assertEqual((changed["replaces_id"], changed["id"]), (note["id"], note["id"]))
        shell.key("c")
        service.wait_call("CloseNotification", id=note["id"])
        self.portal.wait_report("notification", type="close", title="Booking changed")

        # After a restart the page knows it may, from its first load, and is not asked again.
        shell, again = self.restart(shell)
        self.assertEqual((again["notification"], again["notifications"]), ("granted", "granted"))
        shell.key("a")
        self.portal.wait_report("asked", result="granted")
        self.assert_no_bar(shell)
        self.assertEqual(shell.stderr_lines(), [])

    def test_block_is_remembered_until_reset_from_the_menu(self):
        shell, _ = self.start()
        shell.key("a")
        self.answer(shell, ASKS_NOTIFICATIONS, "Block")
        self.portal.wait_report("asked", result="denied")
        self.assertEqual(self.remembered(), [f"{PORTAL_ORIGIN} notifications block"])

        # The engine shows a refusal as "default" until the page asks (so that pages cannot
        # tell who turned them down); asked, it is refused without a bar.
        shell, again = self.restart(shell)
        self.assertEqual((again["notification"], again["notifications"]), ("default", "prompt"))
        shell.key("a")
        self.portal.wait_report("asked", result="denied")
        self.assert_no_bar(shell)
        self.assertEqual(shell.stderr_lines(),
                         [f"refusing notifications for {PORTAL_ORIGIN}: it was blocked"])

        # The application menu's second item.
        shell.key("F10")
        for key in ("Down", "Return"):
            time.sleep(0.3)
            shell.key(key, activate=False)
        reset = f"Reset Notifications for {PORTAL_ORIGIN}"
        wait_until(lambda: reset in screen_reader.texts(shell), what="the site permissions")
        screen_reader.press(shell, "push button", reset)
        wait_until(lambda: self.remembered() == [], what="the decision to be forgotten")
        wait_until(lambda: "No answers are remembered." in screen_reader.texts(shell),
                   what="the emptied list")

        # Pages loaded from then on are asked again.
        shell, fresh = self.restart(shell)
        self.assertEqual(fresh["notification"], "default")
        shell.key("a")
        self.answer(shell, ASKS_NOTIFICATIONS, "Not now")
        self.portal.wait_report("asked", result="denied")
        self.assertFalse(os.path.exists(self.state) and self.remembered())

    def test_a_damaged_file_is_set_aside_and_the_portal_asked_again(self):
        os.makedirs(os.path.dirname(self.state), exist_ok=True)
        with open(self.state, "wb") as f:
            f.write(b"keluna-site-permissions 1\n" + PORTAL_ORIGIN.encode() + b" notifications al")
        shell, first = self.start()
        self.assertEqual(first["notification"], "default")
        self.assertEqual(shell.stderr_lines(), [
            "keluna: the site permissions file is damaged (line 2: the decision is neither allow "
            "nor block); every site will be asked again"])
        shell.key("a")
        self.answer(shell, ASKS_NOTIFICATIONS, "Allow")
        self.portal.wait_report("asked", result="granted")
        self.assertEqual(self.remembered(), [f"{PORTAL_ORIGIN} notifications allow"])

    def test_a_double_click_where_allow_appears_does_not_answer(self):
        # The page asks on the press of the button under the pointer; the bar then pushes the
        # page down, and the double-click's second press lands where "Allow" is.
        for attempt in range(3):
            self.portal.reset()
            shell = self.start_shell(page="/ask-on-press.html", env=screen_reader.ENV)
            x, y = self.where_allow_appears(shell)
            # A double-click, the pointer moved by a pixel between its clicks (a hand's), so
            # that the second goes to whatever is under the pointer by then.
            self.desktop.xdotool("mousemove", str(x), str(y), "click", "1", "sleep", "0.4",
                                 "mousemove_relative", "1", "0", "click", "1")
            wait_until(lambda: self.portal.find_reports("asked")
                       or ASKS_NOTIFICATIONS in screen_reader.texts(shell),
                       what="the bar, or an answer")
            if len(self.portal.find_reports("press")) == 1:
                break
            shell.stop()  # the bar came after the second press: that press was the page's
        else:
            self.fail("the bar never came between the two presses")
        time.sleep(0.5)
        self.assertEqual(self.portal.find_reports("asked"), [])
        self.assertFalse(os.path.exists(self.state))
        self.assertIn(ASKS_NOTIFICATIONS, screen_reader.texts(shell))

        # The same spot, a moment later, is the person's answer.
        time.sleep(1)
        self.desktop.xdotool("mousemove_relative", "--", "-1", "0", "click", "1")
        self.assertEqual(self.portal.wait_report("asked")["result"], "granted")
        self.assertEqual(self.remembered(), [f"{PORTAL_ORIGIN} notifications allow"])

    def where_allow_appears(self, shell):
        """The screen point of the bar's "Allow" once the bar is up, found with a question that
        the page may ask again (the camera), and the page's own point under it."""
        def find(role, name):
            tree = json.loads(screen_reader.run(shell, "tree"))
            return next(n for n in screen_reader.nodes(tree)
                        if n["role"] == role and n["name"] == name)
        origin_x, origin_y = shell.viewport_origin(self.portal)
        view_x, view_y = find("filler", "WebKitWebView")["extents"][:2]
        shell.key("v")
        wait_until(lambda: ASKS_CAMERA in screen_reader.texts(shell), what="the camera's bar")
        x, y, width, height = find("push button", "Allow")["extents"]
        screen_reader.press(shell, "push button", "Not now")
        wait_until(lambda: ASKS_CAMERA not in screen_reader.texts(shell), what="the bar to go")
        return origin_x - view_x + x + width // 2, origin_y - view_y + y + height // 2

    def test_another_sites_frame_is_refused_without_a_bar(self):
        shell, _ = self.start()
        self.portal.wait_report("load", page="/permission-frame.html")
        shell.click(self.portal, 760, 320)
        self.assertEqual(self.portal.wait_report("frame-asked")["result"], "denied")
        self.assert_no_bar(shell)
        self.assertFalse(os.path.exists(self.state))

    def test_the_camera_is_asked_for_and_the_answer_remembered(self):
        # On a page without another site's frame, which the camera could be given to.
        alone = PAGE + "?alone"
        shell, first = self.start(alone)
        self.assertEqual(first["camera"], "prompt")
        shell.key("v")
        self.answer(shell, ASKS_CAMERA, "Allow")
        self.portal.wait_report("camera", result="granted")
        self.assertEqual(self.remembered(), [f"{PORTAL_ORIGIN} camera allow"])

        shell, again = self.restart(shell, alone)
        self.assertEqual(again["camera"], "granted")
        shell.key("v")
        self.portal.wait_report("camera", result="granted")
        self.assert_no_bar(shell)


def reset_in_the_list(shell, kind):
    """Resets the portal's answer for `kind` in "Site Permissions…" (the application menu's
    second item), closes the list and gives the page the keyboard again."""
    shell.key("F10")
    for key in ("Down", "Return"):
        time.sleep(0.3)
        shell.key(key, activate=False)
    reset = f"Reset {kind} for {PORTAL_ORIGIN}"
    wait_until(lambda: reset in screen_reader.texts(shell), what="the site permissions")
    screen_reader.press(shell, "push button", reset)
    wait_until(lambda: reset not in screen_reader.texts(shell), what="the reset")
    shell.key("Escape")


class Location(NoAnswersYet):
    """The location, from a stand-in location service on the desktop's system bus."""

    system_bus = True
    ASKS = "KELUNA wants to know your location"

    def setUp(self):
        super().setUp()
        self.service = LocationService(self.desktop, at=(52.52, 13.405))
        self.addCleanup(self.service.stop)

    def located(self, shell, key="l", event="located"):
        """The page's answer to a request made with `key`."""
        before = len(self.portal.find_reports(event))
        shell.click(self.portal, 100, 150)
        shell.key(key)
        return wait_until(lambda: self.portal.find_reports(event)[before:],
                          what=f"the answer to {key}")[0]

    def allow(self, shell):
        wait_until(lambda: self.ASKS in screen_reader.texts(shell), what="the bar")
        screen_reader.press(shell, "push button", "Allow")

    def test_a_page_holding_another_sites_frame_is_not_asked_for_what_it_can_give_it(self):
        # The page gives its frame of another site the location ("allow"): the engine would
        # let that frame ask, and does not say which frame asks.
        shell = self.start_shell(page="/location.html?frame", env=screen_reader.ENV)
        self.portal.wait_report("load", page="/location-frame.html")
        shell.click(self.portal, 760, 320)
        self.assertEqual(self.portal.wait_report("frame-located")["code"], 1)  # denied
        self.assertEqual(self.located(shell)["code"], 1)
        # The camera too, which the page gives that frame as well.
        shell.click(self.portal, 760, 380)
        self.assertEqual(self.portal.wait_report("frame-camera")["result"], "NotAllowedError")
        self.assertNotIn(self.ASKS, screen_reader.texts(shell))
        self.assertNotIn(ASKS_CAMERA, screen_reader.texts(shell))
        refusal = (f"refusing location for {PORTAL_ORIGIN}: the page holds a frame of another "
                   "origin, which may be the one asking")
        self.assertEqual(shell.stderr_lines(), [
            refusal, refusal,
            f"refusing camera for {PORTAL_ORIGIN}: the page holds a frame of another origin, "
            "which may be the one asking"])
        self.assertFalse(os.path.exists(self.state))

        # Without such a frame the page is asked, and the location is the service's.
        shell.stop()
        self.portal.reset()
        shell = self.start_shell(page="/location.html", env=screen_reader.ENV)
        shell.click(self.portal, 100, 150)
        shell.key("l")
        self.allow(shell)
        self.assertEqual(self.portal.wait_report("located")["latitude"], 52.52)
        with open(self.state, encoding="utf-8") as f:
            self.assertEqual(f.read().splitlines()[1:], [f"{PORTAL_ORIGIN} location allow"])

    def test_a_reset_reaches_the_running_page_at_once(self):
        shell = self.start_shell(page="/location.html", env=screen_reader.ENV)
        shell.key("w")
        self.allow(shell)
        self.assertEqual(self.portal.wait_report("watched")["latitude"], 52.52)

        self.portal.reset()
        reset_in_the_list(shell, "Location")
        # The page's watch hears that it may not, and gets no position after that.
        watched = self.portal.wait_report("watched")
        self.assertEqual((watched["code"], watched["message"]),
                         (2, "the location is not allowed"))
        # The shell no longer asks the service.
        self.service.wait("the location client to stop", call="Stop")
        self.service.send({"move": [48.137, 11.575]})
        # What it asks for now fails at once, while its watch runs and once it has ended.
        for key, event in (("l", "located"), ("c", "cleared")):
            self.assertEqual(self.located(shell, key, event)["code"], 2, key)
        self.assertEqual(self.located(shell)["message"], "the location is not allowed")
        self.assertEqual([r for r in self.portal.find_reports("watched") if "latitude" in r], [])
        self.assertNotIn(self.ASKS, screen_reader.texts(shell))
        with open(self.state, encoding="utf-8") as f:
            self.assertEqual(f.read().splitlines()[1:], [])

        # A page loaded anew is asked again.
        self.portal.reset()
        shell.key("F5")
        self.portal.wait_report("load", page="/location.html")
        shell.key("l")
        wait_until(lambda: self.ASKS in screen_reader.texts(shell), what="the bar again")


@unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
class AnswersFile(ShellTestCase):
    """The file of answers in whatever state it is found, and shared with another shell."""

    def setUp(self):
        super().setUp()
        self.folder = os.path.join(self.desktop.env["HOME"],
                                   ".local/state/com.solvanta.keluna.desktop")
        self.state = os.path.join(self.folder, "site-permissions")
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)

    def answer_allow(self, shell):
        shell.key("a")
        wait_until(lambda: ASKS_NOTIFICATIONS in screen_reader.texts(shell), what="the bar")
        screen_reader.press(shell, "push button", "Allow")
        self.portal.wait_report("asked", result="granted")

    def lines(self):
        self.assertTrue(stat.S_ISREG(os.lstat(self.state).st_mode))
        self.assertEqual(os.stat(self.state).st_mode & 0o777, 0o600)
        with open(self.state, encoding="utf-8") as f:
            return f.read().splitlines()[1:]

    def test_what_is_no_file_is_set_aside_and_the_start_goes_on(self):
        for what, make in (("a named pipe", lambda: os.mkfifo(self.state, 0o600)),
                           ("a folder", lambda: os.mkdir(self.state))):
            with self.subTest(what):
                shutil.rmtree(self.folder, ignore_errors=True)
                os.makedirs(self.folder)
                make()
                self.portal.reset()
                # Nothing waits on a pipe: the page loads.
                shell = self.start_shell(page=PAGE, env=screen_reader.ENV)
                self.portal.wait_report("permissions")
                (aside,) = [n for n in os.listdir(self.folder) if ".set-aside-" in n]
                self.assertEqual(shell.stderr_lines(), [
                    f"keluna: the site permissions file {self.state} is {what}, not a file; it "
                    f"was kept as {os.path.join(self.folder, aside)} and every site will be "
                    "asked again"])
                # The answers are kept in a file of its own again.
                self.answer_allow(shell)
                self.assertEqual(self.lines(), [f"{PORTAL_ORIGIN} notifications allow"])
                shell.stop()

    def test_another_running_shells_answers_are_kept(self):
        shell = self.start_shell(page=PAGE, env=screen_reader.ENV)
        self.portal.wait_report("permissions")
        # Another shell of the same user blocks the location meanwhile; it writes the file
        # whole, as this one does.
        other = self.state + ".other"
        with open(other, "w", encoding="utf-8") as f:
            f.write(f"keluna-site-permissions 1\n{PORTAL_ORIGIN} location block\n")
        os.chmod(other, 0o600)
        os.rename(other, self.state)
        self.answer_allow(shell)
        self.assertEqual(self.lines(), [f"{PORTAL_ORIGIN} notifications allow",
                                        f"{PORTAL_ORIGIN} location block"])


class WithoutNotificationService(ShellTestCase):

    def test_the_page_hears_error_and_standard_error_has_one_line(self):
        state = os.path.join(self.desktop.env["HOME"],
                             ".local/state/com.solvanta.keluna.desktop")
        os.makedirs(state, exist_ok=True)
        with open(os.path.join(state, "site-permissions"), "w", encoding="utf-8") as f:
            f.write(f"keluna-site-permissions 1\n{PORTAL_ORIGIN} notifications allow\n")
        shell = self.start_shell(page=PAGE)
        self.assertEqual(self.portal.wait_report("permissions")["notification"], "granted")
        for count in (1, 2):
            shell.key("n")
            wait_until(lambda: len(self.portal.find_reports("notification", type="error"))
                       == count, what=f"error event {count}")
        self.assertEqual(shell.stderr_lines(), [
            "could not show the notification \u201cBooking confirmed\u201d: there is no "
            "notification service on the session bus"])
        self.assertIsNone(shell.proc.poll())


if __name__ == "__main__":
    unittest.main()
