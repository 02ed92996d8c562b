"""The script bridge in the real window: what the portal's own pages may ask, what every other
page is refused, and what the link-opening facility's page script does."""

import time
import unittest

from harness import PORT, PORTAL, ShellTestCase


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
        self.assertEqual(report["webkit"], "undefined")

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
        self.assertEqual(tries["webkit"], "undefined")
        self.assertEqual(tries["parentEntry"], "SecurityError")
        self.assertEqual(tries["parentDocument"], "SecurityError")
        self.assertFalse(tries["answered"])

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

if __name__ == "__main__":
    unittest.main()
