"""The portal window: title, size limits, the menu's ways to end the application, start-up
failures of broken builds, and the single instance on the session bus."""

import os
import signal
import subprocess
import time
import unittest

from harness import SHELL, TIMEOUT, Desktop, Portal, ShellTestCase, wait_until

BIN = os.environ.get("KELUNA_TEST_BIN", "")


class PortalWindow(ShellTestCase):

    def test_opens_on_the_portal_titled_with_the_product_name(self):
        shell = self.start_shell(wait_page="/")
        self.assertEqual(self.portal.paths()[0], "/")
        load = self.portal.wait_report("load", page="/")
        self.assertEqual((load["width"], load["height"]), (1280, 840))
        # The page retitles itself; the window keeps its own title.
        self.portal.wait_report("retitled")
        time.sleep(0.3)
        self.assertEqual(shell.title(), "KELUNA")

    def test_content_area_has_a_minimum_size(self):
        shell = self.start_shell(wait_page="/")
        self.desktop.xdotool("windowsize", shell.window(), "500", "300")
        resized = wait_until(lambda: [r for r in self.portal.find_reports("resize")
                                      if (r["width"], r["height"]) != (1280, 840)],
                             what="a resize")[-1]
        time.sleep(0.5)
        last = self.portal.find_reports("resize")[-1]
        self.assertEqual((last["width"], last["height"]), (900, 600), resized)

    def test_content_area_is_in_logical_units_at_any_scale(self):
        self.start_shell(env={"GDK_SCALE": "2"})
        load = self.portal.wait_report("load", page="/")
        self.assertEqual((load["width"], load["height"], load["dpr"]), (1280, 840, 2))

    def test_control_w_closes_the_window_and_ends_the_process(self):
        shell = self.start_shell(wait_page="/")
        shell.key("ctrl+w")
        self.assertEqual(shell.wait_exit(), 0)

    def choose_from_menu(self, shell, *keys):
        """Opens the menu bar with F10 (its first menu, the application menu, opens on its
        first item) and presses `keys` in the open menus."""
        shell.key("F10")
        for key in keys:
            time.sleep(0.3)
            shell.key(key, activate=False)

    def test_close_window_in_the_file_menu_ends_the_process(self):
        shell = self.start_shell(wait_page="/")
        # "File" is the next menu; its first item is "Close Window".
        self.choose_from_menu(shell, "Right", "Return")
        self.assertEqual(shell.wait_exit(), 0)

    def test_quit_in_the_application_menu_ends_the_process(self):
        shell = self.start_shell(wait_page="/")
        # "About KELUNA", then "Quit KELUNA".
        self.choose_from_menu(shell, "Down", "Return")
        self.assertEqual(shell.wait_exit(), 0)

    def test_closing_the_window_through_the_window_manager_ends_the_process(self):
        shell = self.start_shell(wait_page="/")
        # The window manager's close (its button, or Alt+F4) asks the window to close.
        shell.key("alt+F4")
        self.assertEqual(shell.wait_exit(), 0)

    def test_a_second_start_hands_over_to_the_running_instance(self):
        shell = self.start_shell(wait_page="/")
        second = subprocess.run([SHELL], env=shell.env, capture_output=True, timeout=TIMEOUT)
        self.assertEqual(second.returncode, 0, second.stderr)
        time.sleep(0.5)
        windows = self.desktop.xdotool("search", "--onlyvisible", "--name", "^KELUNA$")
        self.assertEqual(len(windows.split()), 1)
        self.assertEqual(len(self.portal.find_reports("load", page="/")), 1)


class BrokenBuilds(ShellTestCase):
    """A build whose portal setting is unusable stops before any window, with one line."""

    def run_broken(self, name):
        binary = os.path.join(BIN, name)
        shell = self.start_shell(binary=binary)
        status = shell.wait_exit()
        self.assertEqual(status, -signal.SIGABRT)
        self.assertIsNone(self.desktop.xdotool("search", "--pid", str(shell.proc.pid),
                                               check=False))
        self.assertEqual(self.portal.paths(), [])
        return shell.stderr_lines()

    def test_a_portal_url_that_does_not_parse(self):
        lines = self.run_broken("keluna-test-not-a-url")
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].endswith(
            'built-in settings: KELUNA_PORTAL_URL: "keluna portal" is not an absolute URL'),
            lines)

    def test_a_local_folder_instead_of_the_portal_url(self):
        lines = self.run_broken("keluna-test-folder")
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].endswith("built-in settings: KELUNA_PORTAL_URL must be the portal URL"),
                        lines)


class WithoutSessionBus(unittest.TestCase):

    def test_the_shell_still_runs(self):
        if not SHELL:
            self.skipTest("KELUNA_TEST_SHELL does not name the test build of the shell")
        desktop = Desktop(bus=False)
        portal = Portal()
        try:
            from harness import Shell
            shell = Shell(desktop)
            try:
                portal.wait_report("load", page="/")
                shell.key("ctrl+w")
                self.assertEqual(shell.wait_exit(), 0)
            finally:
                shell.stop()
        finally:
            portal.close()
            desktop.close()


if __name__ == "__main__":
    unittest.main()
