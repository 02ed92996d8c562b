"""The sign-in return: links delivered to the application, end to end through the session
bus, and the full round trip through a stand-in browser and xdg-open."""

import os
import shutil
import subprocess
import time
import unittest

from harness import HERE, PORTAL, SHELL, TIMEOUT, ShellTestCase, wait_until

CALLBACK = "com.solvanta.keluna://auth/callback?code=1#top"
# The desktop file as the build generates it (build/bundle/linux), beside the shell's build.
DESKTOP_FILE = os.path.join(os.path.dirname(SHELL), "..", "..", "bundle", "linux",
                            "com.solvanta.keluna.desktop.desktop")


class SignIn(ShellTestCase):

    def deliver(self, shell, *links):
        """Starts the shell again with links, as the system does; it hands them over and ends."""
        second = subprocess.run([SHELL, *links], env=shell.env, capture_output=True,
                                timeout=TIMEOUT)
        self.assertEqual(second.returncode, 0, second.stderr)

    def minimised(self, shell):
        state = subprocess.run(["xprop", "-id", shell.window(), "_NET_WM_STATE"],
                               env=self.desktop.env, capture_output=True, text=True).stdout
        return "_NET_WM_STATE_HIDDEN" in state

    def test_a_callback_loads_the_portal_and_brings_the_window_back(self):
        shell = self.start_shell(wait_page="/")
        shell.window()
        self.desktop.xdotool("windowminimize", "--sync", shell.window())
        wait_until(lambda: self.minimised(shell), what="the window to be minimised")

        self.deliver(shell, CALLBACK)
        page = self.portal.wait_report("load", search="?code=1")
        self.assertEqual(page["hash"], "#top")
        self.assertIn("/?code=1", self.portal.paths())
        wait_until(lambda: not self.minimised(shell), what="the window to come back")
        self.assertEqual(shell.stderr_lines(), [])

    def test_other_links_are_reported_without_query_or_fragment(self):
        shell = self.start_shell(wait_page="/")
        self.deliver(shell, "https://example.org/path?secret=1#frag",
                     "com.solvanta.keluna://AUTH/callback?code=2",
                     "http://127.0.0.1:38600/x?secret=3")
        lines = wait_until(lambda: len(shell.stderr_lines()) >= 3 and shell.stderr_lines(),
                           what="the messages")
        self.assertEqual(lines, ["ignoring deep link https://example.org/path",
                                 "ignoring deep link com.solvanta.keluna://AUTH/callback",
                                 "ignoring deep link http://127.0.0.1:38600/x"])
        self.assertNotIn("secret", shell.stderr())
        time.sleep(0.5)
        self.assertEqual(len(self.portal.find_reports("load")), 1)

    def test_a_link_that_starts_the_application_is_handled_once_the_window_exists(self):
        shell = self.start_shell(args=["com.solvanta.keluna://auth/callback?code=3"])
        self.portal.wait_report("load", search="?code=3")
        self.assertEqual(shell.stderr_lines(), [])

    def test_the_full_round_trip_through_the_browser(self):
        # The desktop file, as installed, with its Exec pointing at the build under test; the
        # user's default handler for the scheme is this application.
        data = self.desktop.env["XDG_DATA_HOME"]
        applications = os.path.join(data, "applications")
        os.makedirs(applications, exist_ok=True)
        with open(DESKTOP_FILE, encoding="utf-8") as f:
            entry = f.read().replace("Exec=keluna ", f"Exec={SHELL} ")
        name = os.path.basename(DESKTOP_FILE)
        with open(os.path.join(applications, name), "w", encoding="utf-8") as f:
            f.write(entry)
        config = self.desktop.env["XDG_CONFIG_HOME"]
        with open(os.path.join(config, "mimeapps.list"), "w", encoding="utf-8") as f:
            f.write(f"[Default Applications]\nx-scheme-handler/com.solvanta.keluna={name}\n")

        shell = self.start_shell(page="/signin.html",
                                 env={"KELUNA_TEST_LAUNCH_THEN": os.path.join(HERE, "stand-in-browser")})
        shell.click(self.portal, 60, 40)
        self.assertEqual(shell.wait_launches(1),
                         [[f"{PORTAL}/auth/v1/authorize?provider=test&state=s-42"]])
        page = self.portal.wait_report("load", search="?code=test-code&state=s-42")
        self.assertEqual(page["hash"], "#signed-in")
        self.assertEqual(shell.stderr_lines(), [])


if __name__ == "__main__":
    unittest.main()
