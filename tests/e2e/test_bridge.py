"""The script bridge in the real window: what the portal's own pages may ask, what every other
page is refused, and what the link-opening facility's page script does."""

import base64
import json
import os
import re
import struct
import time
import unittest
import urllib.parse
import zlib

from harness import PORT, PORTAL, ShellTestCase

# What the shell answers a request that does not carry the token of the document it shows.
REFUSED_DOCUMENT = "the request did not come from the document the window shows"

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "..", "..", "docs", "bridge.md")


def granted_requests():
    """The requests granted to the portal's pages, as the page authors' reference lists them
    (a unit test holds it to the request table)."""
    with open(REFERENCE, encoding="utf-8") as f:
        return re.findall(r"^### `([a-z_]+\.[a-z_]+)` · granted$", f.read(), re.MULTILINE)


def png(width, height, rgba):
    """A PNG file of RGBA pixels, rows from the top."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    rows = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def pixels(answer):
    """The pixels of an images.rgba answer, as a list of numbers."""
    assert answer["ok"], answer
    return list(base64.b64decode(answer["value"]["rgba"]))


class Bridge(ShellTestCase):

    def survey(self, page="/bridge.html"):
        self.start_shell(page=page)
        return self.portal.wait_report("bridge", _host=f"127.0.0.1:{PORT}")

    def test_a_portal_page_reads_the_window_and_is_refused_changes(self):
        report = self.survey()
        answers = report["answers"]
        self.assertEqual(answers["windows.inner_size"],
                         {"ok": True, "value": {"width": 1280, "height": 840}})
        self.assertEqual(answers["windows.scale_factor"], {"ok": True, "value": 1})
        monitors = answers["windows.available_monitors"]
        self.assertTrue(monitors["ok"], monitors)
        self.assertGreaterEqual(len(monitors["value"]), 1)
        self.assertEqual(monitors["value"][0]["size"], {"width": 2600, "height": 1800})
        self.assertEqual(answers["windows.title"], {"ok": True, "value": "KELUNA"})
        self.assertEqual(answers["application.name"], {"ok": True, "value": "KELUNA"})
        self.assertEqual(answers["application.version"], {"ok": True, "value": "0.1.0"})
        self.assertEqual(answers["paths.join"], {"ok": True, "value": "a/c"})
        self.assertEqual(answers["heard"]["event"], "booking-changed")
        self.assertEqual(answers["heard"]["payload"], {"booking": 42})
        for name in ("windows.close", "windows.set_size", "webviews.navigate", "links.open_url",
                     "deep_link.current", "deep_link.register"):
            self.assertEqual(answers[name],
                             {"ok": False, "error": f'request "{name}" is not allowed for this page'})
        self.assertEqual(answers["menus.create"]["value"]["items"], [], answers["menus.create"])
        self.assertEqual(answers["keluna.secret"],
                         {"ok": False, "error": 'request "keluna.secret" does not exist'})

    def test_pages_see_the_entry_point_and_nothing_else_of_the_shell(self):
        report = self.survey()
        self.assertEqual(report["entry"], "function")
        self.assertEqual(report["globals"], ["__KELUNA_DESKTOP__", "__KELUNA_INVOKE__"])
        # The engine's namespace of message handlers, with the one the entry point posts to,
        # which answers only the page's own requests (as a frame finds below).
        self.assertEqual(report["webkit"], "object")

    def test_a_page_of_another_origin_is_refused_everything(self):
        # The same server under another host name is another origin.
        self.start_shell(page=f"http://localhost:{PORT}/bridge.html")
        report = self.portal.wait_report("bridge", _host=f"localhost:{PORT}")
        answers = report["answers"]
        # Its listener was refused, so it hears nothing.
        self.assertIsNone(answers.pop("heard"))
        for name, answer in answers.items():
            self.assertFalse(answer["ok"], name)
        self.assertEqual(answers["windows.inner_size"]["error"],
                         'request "windows.inner_size" is not allowed for this page')
        self.assertEqual(answers["keluna.secret"]["error"], 'request "keluna.secret" does not exist')

    def test_a_cross_origin_frame_cannot_reach_the_bridge(self):
        self.survey()
        tries = self.portal.wait_report("frame-bridge")
        self.assertEqual(tries["entry"], "undefined")
        self.assertEqual(tries["parentEntry"], "SecurityError")
        self.assertEqual(tries["parentDocument"], "SecurityError")
        self.assertIsNone(tries["token"])
        # The shell's handler is there, as in every frame, and answers no token but the
        # top-level document's.
        for forged, answer in tries["posted"].items():
            self.assertEqual(answer, {"ok": False, "error": REFUSED_DOCUMENT}, forged)

    def test_a_portal_link_aimed_at_a_new_window_opens_in_the_browser(self):
        # The link-opening facility's script turns the click into the page's request for a new
        # window, which the shell hands to the opener: the browser opens it, once, and the
        # window stays on its page.
        shell = self.start_shell(page="/bridge.html")
        self.portal.wait_report("bridge")
        shell.click(self.portal, 60, 40)
        self.assertEqual(shell.wait_launches(1), [[f"{PORTAL}/bridge.html?blank"]])
        time.sleep(1.5)
        self.assertEqual(len(shell.launches()), 1)
        self.assertNotIn("/bridge.html?blank", self.portal.paths())
        windows = self.desktop.xdotool("search", "--onlyvisible", "--pid", str(shell.proc.pid))
        self.assertEqual(len(windows.split()), 1)
        self.assertEqual(len(self.portal.find_reports("load", page="/bridge.html")), 1)

    def test_every_granted_request_is_carried_out(self):
        names = granted_requests()
        for name in ("images.from_bytes", "images.from_path", "menus.popup",
                     "menus.set_as_application_menu", "menus.set_as_window_menu",
                     "menus.set_window_submenu", "menus.set_help_submenu", "tray.create"):
            self.assertIn(name, names)
        self.portal.routes["/granted.json"] = lambda query, handler: (
            200, json.dumps(names).encode(), [("Content-Type", "application/json")])
        self.start_shell(page="/granted.html")
        report = self.portal.wait_report("granted")
        self.assertEqual(sorted(report["answers"]), sorted(names))
        for name, answer in report["answers"].items():
            error = answer.get("error", "")
            self.assertNotIn("is not provided by this shell", error, name)
            self.assertNotIn("cannot show a page's images, menus or tray icons", error, name)
        # What the window manager (openbox) allows of the window.
        self.assertEqual(report["window"], {
            "is_minimisable": {"ok": True, "value": True},
            "is_maximisable": {"ok": True, "value": True},
            "is_closable": {"ok": True, "value": True},
            "activity_name": {"ok": True, "value": None},
            "scene_identifier": {"ok": True, "value": None},
        })

    def test_a_page_brought_back_from_the_back_forward_cache_is_answered(self):
        # Each document is named to the shell as it starts, and again when it comes back.
        self.start_shell(page="/bridge-back.html")
        answered = {"ok": True, "value": "KELUNA"}
        for event in ("bridge-back-first", "bridge-back-away", "bridge-back-again"):
            self.assertEqual(self.portal.wait_report(event)["answer"], answered, event)

    def test_a_pages_own_scripts_cannot_change_the_document_the_bridge_speaks_for(self):
        # A token a page's script hands the entry point is not taken, and one it makes up is
        # refused; the document's own, which the page may learn, is its own to use.
        self.start_shell(page="/bridge-events.html")
        answers = self.portal.wait_report("bridge-events")["answers"]
        self.assertEqual(answers, {
            "afterForged": {"ok": True, "value": "KELUNA"},
            "forged": {"ok": False, "error": REFUSED_DOCUMENT},
            "own": {"ok": True, "value": "KELUNA"},
        })

    def test_images_come_back_as_they_went_in(self):
        # A file with the last pixel half transparent: the decoder leaves it unpremultiplied.
        file_pixels = [255, 255, 255, 255, 1, 2, 3, 4, 200, 100, 50, 255, 0, 128, 255, 128]
        path = os.path.join(self.desktop.tmp, "logo.png")
        with open(path, "wb") as f:
            f.write(png(2, 2, file_pixels))
        self.start_shell(page="/images.html?path=" + urllib.parse.quote(path))
        report = self.portal.wait_report("images")
        self.assertEqual(pixels(report["fromRgba"]),
                         [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40])
        self.assertEqual(pixels(report["fromBytes"]), report["drawn"])
        self.assertEqual(report["fromBytes"]["value"]["width"], 3)
        self.assertEqual(pixels(report["fromPath"]), file_pixels)
        self.assertEqual(report["notAnImage"]["ok"], False)
        self.assertIn("the data is no image this system reads", report["notAnImage"]["error"])


class BridgeWithoutWindowManager(ShellTestCase):
    window_manager = False

    def test_a_window_without_a_window_manager_cannot_be_minimised_maximised_or_closed(self):
        # Only the window manager does those; without one, nothing would happen.
        self.portal.routes["/granted.json"] = lambda query, handler: (
            200, b"[]", [("Content-Type", "application/json")])
        self.start_shell(page="/granted.html")
        window = self.portal.wait_report("granted")["window"]
        for name in ("is_minimisable", "is_maximisable", "is_closable"):
            self.assertEqual(window[name], {"ok": True, "value": False}, name)


if __name__ == "__main__":
    unittest.main()
