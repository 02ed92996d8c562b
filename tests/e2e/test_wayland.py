"""The shell under a Wayland compositor (weston's headless backend): what matters most to a
user, seen from the compositor's side where X11 tools cannot look, with clicks and keys
through the compositor's seat."""

import subprocess
import time
import unittest

from harness import PORT, SHELL, TIMEOUT, WaylandTestCase, wait_until

APP_ID = "com.solvanta.keluna.desktop"
CALLBACK = "com.solvanta.keluna://auth/callback?code=7#top"


class OnWayland(WaylandTestCase):

    def test_the_window_has_its_content_size_title_and_application_id(self):
        shell = self.start_shell(wait_page="/")
        load = self.portal.wait_report("load", page="/")
        self.assertEqual((load["width"], load["height"]), (1280, 840))
        window = shell.window()
        self.assertEqual(window["title"], "KELUNA")
        # The compositor finds the icon in the installed desktop file named after this id.
        self.assertEqual(window["app_id"], APP_ID)
        self.assertTrue(window["active"])
        self.assertGreaterEqual((window["width"], window["height"]), (1280, 840))

    def test_a_click_on_a_link_to_another_host_goes_to_the_launcher(self):
        shell = self.start_shell(page="/bootstrap.html")
        self.portal.wait_report("marker")
        shell.click(self.portal, 60, 40)
        self.assertEqual(shell.wait_launches(1), [["https://elsewhere.example/page?q=1"]])
        self.assertTrue(self.portal.wait_report("click", id="other-host")["prevented"])
        time.sleep(0.5)
        self.assertEqual(len(self.portal.find_reports("load", page="/bootstrap.html")), 1)

    def test_a_click_on_a_mail_link_goes_to_the_launcher(self):
        shell = self.start_shell(page="/routing.html")
        shell.click(self.portal, 60, 40)
        self.assertEqual(shell.wait_launches(1), [["mailto:desk@solvanta.com?subject=Hello"]])

    def test_a_deep_link_is_handed_to_the_running_instance(self):
        shell = self.start_shell(wait_page="/")
        second = subprocess.run([SHELL, CALLBACK], env=shell.env, capture_output=True,
                                timeout=TIMEOUT)
        self.assertEqual(second.returncode, 0, second.stderr)
        page = self.portal.wait_report("load", search="?code=7")
        self.assertEqual(page["hash"], "#top")
        # One window, the running instance's.
        self.assertEqual([w["pid"] for w in self.desktop.windows()
                          if w["app_id"] == APP_ID], [shell.proc.pid])
        self.assertEqual(shell.stderr_lines(), [])

    def test_control_w_closes_the_window_and_ends_the_process(self):
        shell = self.start_shell(wait_page="/")
        shell.window()
        shell.key("ctrl+w")
        self.assertEqual(shell.wait_exit(), 0)

    def test_the_compositors_close_ends_the_process(self):
        shell = self.start_shell(wait_page="/")
        shell.window()
        self.desktop.command(f"close {APP_ID}")
        self.assertEqual(shell.wait_exit(), 0)

    def test_screen_positions_are_refused_and_sizes_still_answered(self):
        # Wayland tells no client where its window or the pointer is on the screen.
        self.start_shell(page="/bridge.html")
        answers = self.portal.wait_report("bridge", _host=f"127.0.0.1:{PORT}")["answers"]
        self.assertEqual(answers["windows.inner_size"],
                         {"ok": True, "value": {"width": 1280, "height": 840}})
        self.assertEqual(answers["windows.title"], {"ok": True, "value": "KELUNA"})
        for name, what in [("windows.outer_position", "the window's position"),
                           ("windows.inner_position", "the window's position"),
                           ("windows.cursor_position", "the cursor position")]:
            self.assertEqual(answers[name], {"ok": False, "error": f'request "{name}" failed: '
                                             f"{what} is not known on this windowing system"})
        self.assertEqual(answers["windows.set_position"], {
            "ok": False, "error": 'request "windows.set_position" is not allowed for this page'})


if __name__ == "__main__":
    unittest.main()
