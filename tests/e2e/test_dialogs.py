"""The window's dialogs and pop-ups open and close any number of times: About, Site Permissions,
the downloads list, the Find bar and the print dialog, each opened three times and closed by the
window manager's close (what its × sends), Escape and its own buttons, with the window answering
after each. What is shown is read as a screen reader reads it (over AT-SPI): a dialog that is
only a black frame shows nothing there."""

import base64
import glob
import http.server
import os
import threading
import time
import unittest

import screen_reader
from harness import PORTAL, ShellTestCase, wait_until
from notifications import SYSTEM_PYTHON

# A host of its own on the scheme's default port, for the sign-in dialog's words.
DEFAULT_PORT_HOST = "127.0.0.41"


def protected(query, handler):
    """A page behind HTTP sign-in (Basic): its content, once signed in, tells the portal who
    signed in."""
    given = handler.headers.get("Authorization", "")
    if not given.startswith("Basic "):
        return 401, b"sign in first", [("WWW-Authenticate", 'Basic realm="Bookings"'),
                                       ("Content-Type", "text/plain")]
    user = base64.b64decode(given[6:]).decode("utf-8", "replace")
    body = ("<!doctype html><meta charset=utf-8><title>In</title><p>Signed in.<script>"
            f"navigator.sendBeacon({PORTAL + '/__report'!r}, JSON.stringify({{event: "
            f"'signed-in', user: {user!r}, host: location.host}}));</script>")
    return 200, body.encode(), [("Content-Type", "text/html; charset=utf-8")]


SITE_PERMISSIONS_TEXT = ("What the portal asked for and what you answered. After a reset, the "
                         "portal asks again the next time it needs it.")


@unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
class Dialogs(ShellTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.portal.routes["/protected"] = protected

    def start(self, page="/find.html"):
        return self.start_shell(page=page, env=screen_reader.ENV)

    def shown(self, shell, text, present=True):
        what = f"{text!r} to {'show' if present else 'go'}"
        wait_until(lambda: (text in screen_reader.texts(shell)) == present, what=what)

    def visible_window(self, title):
        return self.desktop.xdotool("search", "--onlyvisible", "--name", f"^{title}$",
                                    check=False)

    def close_by(self, shell, how, button=None):
        """Closes what is open: "escape", "manager" (the window manager's close, as its × or
        Alt+F4 asks) or "button" (pressed as a screen reader presses it)."""
        if how == "escape":
            shell.key("Escape", activate=False)
        elif how == "manager":
            shell.key("alt+F4", activate=False)
        else:
            screen_reader.press_button(shell, button)

    def assert_window_answers(self, shell, page="/find.html"):
        """The window still takes keys and its page still loads: Reload reaches the portal."""
        loads = len(self.portal.find_reports("load", page=page))
        shell.key("ctrl+r")
        wait_until(lambda: len(self.portal.find_reports("load", page=page)) > loads,
                   what="the reload")
        self.assertIsNone(shell.proc.poll())

    def assert_gone_for_readers(self, shell, title):
        """A screen reader that counted the windows before one closed and then asks for the
        last of them is not handed the closed one: GTK answers a question past the windows
        shown with the last window it holds, and a window kept hidden there can take the
        application down with it."""
        window = screen_reader.window_past_end(shell)
        self.assertNotEqual(window and window[1], title, "a closed window is still held")
        self.assertIsNone(shell.proc.poll())

    def from_application_menu(self, shell, *keys):
        """Opens the application menu with F10 (on its first item) and presses `keys`."""
        shell.key("F10")
        for key in keys:
            time.sleep(0.3)
            shell.key(key, activate=False)

    def test_site_permissions(self):
        shell = self.start()
        for how in ("escape", "manager", "escape"):
            with self.subTest(how=how):
                # "About KELUNA", then "Site Permissions…".
                self.from_application_menu(shell, "Down", "Return")
                self.shown(shell, SITE_PERMISSIONS_TEXT)
                self.shown(shell, "No answers are remembered.")
                self.close_by(shell, how)
                self.shown(shell, SITE_PERMISSIONS_TEXT, present=False)
                wait_until(lambda: not self.visible_window("Site Permissions"),
                           what="the dialog's window to go")
                self.assert_gone_for_readers(shell, "Site Permissions")
                self.assert_window_answers(shell)

    def test_about(self):
        shell = self.start()
        for how in ("escape", "button", "manager"):
            with self.subTest(how=how):
                self.from_application_menu(shell, "Return")
                self.shown(shell, "0.1.0")
                self.close_by(shell, how, "Close")
                self.shown(shell, "0.1.0", present=False)
                self.assert_gone_for_readers(shell, "About KELUNA")
                self.assert_window_answers(shell)

    def test_find(self):
        shell = self.start()
        for how in ("escape", "button", "escape"):
            with self.subTest(how=how):
                shell.key("ctrl+f")
                self.shown(shell, "Find")
                self.close_by(shell, how, "Close")
                self.shown(shell, "Find", present=False)
                self.assert_window_answers(shell)

    def test_print(self):
        shell = self.start()
        for how in ("escape", "button", "manager"):
            with self.subTest(how=how):
                shell.key("ctrl+p")
                wait_until(lambda: self.visible_window("Print"), what="the print dialog")
                time.sleep(0.5)
                self.close_by(shell, how, "Cancel")
                wait_until(lambda: not self.visible_window("Print"),
                           what="the print dialog to go")
                self.assert_gone_for_readers(shell, "Print")
                self.assert_window_answers(shell)

    def test_http_sign_in_names_the_site_as_its_address_does(self):
        class DefaultPort(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                status, body, headers = protected({}, self)
                self.send_response(status)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        try:
            server = http.server.ThreadingHTTPServer((DEFAULT_PORT_HOST, 80), DefaultPort)
        except OSError as error:
            self.skipTest(f"cannot listen on {DEFAULT_PORT_HOST}:80: {error}")
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)

        shell = self.start(page="/protected.html")
        port = PORTAL.rsplit(":", 1)[1]
        for how, (y, site) in (("escape", (40, f"127.0.0.1:{port}")),
                               ("manager", (90, DEFAULT_PORT_HOST)),
                               ("button", (40, f"127.0.0.1:{port}"))):
            with self.subTest(how=how, site=site):
                shell.click(self.portal, 60, y)
                self.shown(shell, f"Sign in to {site}")
                self.shown(shell, "The site says: \u201cBookings\u201d")
                self.close_by(shell, how, "Cancel")
                self.shown(shell, f"Sign in to {site}", present=False)
                self.assert_window_answers(shell, page="/protected.html")
        # Signed in, the page behind it opens.
        shell.click(self.portal, 60, 90)
        self.shown(shell, f"Sign in to {DEFAULT_PORT_HOST}")
        self.desktop.xdotool("type", "--delay", "50", "guest")
        shell.key("Tab", activate=False)
        self.desktop.xdotool("type", "--delay", "50", "secret")
        shell.key("Return", activate=False)
        signed_in = self.portal.wait_report("signed-in")
        self.assertEqual((signed_in["user"], signed_in["host"]),
                         ("guest:secret", DEFAULT_PORT_HOST))

    def test_downloads_list(self):
        downloads = os.path.join(self.desktop.env["HOME"], "Downloads")
        for path in glob.glob(os.path.join(downloads, "*")):
            os.remove(path)
        shell = self.start(page="/downloads.html")
        shell.click(self.portal, 60, 40)
        wait_until(lambda: os.path.exists(os.path.join(downloads, "report.txt")),
                   what="the download")
        for how in ("escape", "button", "escape"):
            with self.subTest(how=how):
                shell.key("ctrl+shift+y")
                self.shown(shell, "Show in folder")
                self.close_by(shell, how, "Close")
                self.shown(shell, "Show in folder", present=False)
                self.assert_window_answers(shell, page="/downloads.html")


if __name__ == "__main__":
    unittest.main()
