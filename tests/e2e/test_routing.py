"""Link routing in the real window: what leaves for the default handlers, what stays, and
what the page sees meanwhile."""

import os
import time
import unittest

from harness import PORTAL, ShellTestCase, wait_until

BIN = os.environ.get("KELUNA_TEST_BIN", "")


def center(top):
    """Client coordinates inside the fixed-position element whose top edge is at `top`."""
    return 60, top + 20


class Routing(ShellTestCase):

    def assert_page_stays(self, shell, page="/routing.html", settle=0.7):
        time.sleep(settle)
        loads = self.portal.find_reports("load")
        self.assertEqual([r["page"] for r in loads], [page], "the window left its page")

    def test_links_aimed_at_a_new_window_go_to_their_handlers_once(self):
        # A portal link, a mail link and a phone link aimed at a new window, and a Ctrl-click on
        # a portal link: each reaches the launcher once, and the window keeps its page. The
        # other site's frame that follows such a link by itself launches nothing.
        shell = self.start_shell(page="/new-window-links.html")
        cases = [((60, 40), (), f"{PORTAL}/terms.html"),
                 ((60, 90), (), "mailto:desk@solvanta.com"),
                 ((60, 140), (), "tel:+49301"),
                 ((60, 190), ("ctrl",), f"{PORTAL}/invoice.html?id=7")]
        for count, (point, modifiers, url) in enumerate(cases, 1):
            shell.click(self.portal, *point, modifiers=modifiers)
            self.assertEqual(shell.wait_launches(count)[-1], [url])
        time.sleep(1.5)
        self.assertEqual([launch[0] for launch in shell.launches()], [c[2] for c in cases])
        self.assert_page_stays(shell, "/new-window-links.html", settle=0)
        self.assertFalse([p for p in self.portal.paths()
                          if p.startswith(("/terms.html", "/invoice.html"))])

    def test_mailto_link_goes_to_the_launcher_once(self):
        shell = self.start_shell(page="/routing.html")
        shell.click(self.portal, *center(20))
        self.assertEqual(shell.wait_launches(1), [["mailto:desk@solvanta.com?subject=Hello"]])
        self.assert_page_stays(shell)
        self.assertEqual(len(shell.launches()), 1)
        self.assertEqual(shell.stderr_lines(), [])

    def test_authorisation_path_goes_to_the_launcher(self):
        shell = self.start_shell(page="/routing.html")
        shell.click(self.portal, *center(70))
        self.assertEqual(shell.wait_launches(1),
                         [[f"{PORTAL}/auth/v1/authorize?provider=test"]])
        self.assert_page_stays(shell)
        self.assertNotIn("/auth/v1/authorize?provider=test", self.portal.paths())

    def test_server_redirect_to_the_authorisation_path_goes_to_the_launcher(self):
        shell = self.start_shell(page="/routing.html")
        shell.click(self.portal, *center(120))
        self.assertEqual(shell.wait_launches(1), [[f"{PORTAL}/auth/v1/authorize?via=redirect"]])
        self.assert_page_stays(shell)
        paths = self.portal.paths()
        self.assertIn("/redirect?to=%2Fauth%2Fv1%2Fauthorize%3Fvia%3Dredirect", paths)
        self.assertNotIn("/auth/v1/authorize?via=redirect", paths)

    def test_window_open_goes_to_the_launcher_and_gives_null(self):
        shell = self.start_shell(page="/routing.html")
        shell.click(self.portal, *center(170))
        opened = self.portal.wait_report("opened")
        self.assertEqual(opened["result"], "null")
        # Scheme and host arrive lower-cased, the blank escaped; the requested size and
        # position change nothing.
        self.assertEqual(shell.wait_launches(1), [["https://elsewhere.example/a%20b?x=1"]])
        windows = self.desktop.xdotool("search", "--onlyvisible", "--pid", str(shell.proc.pid))
        self.assertEqual(len(windows.split()), 1)
        self.assert_page_stays(shell)

    def test_two_requests_are_launched_in_order(self):
        # The first launch takes a while: the second starts only after it has ended.
        shell = self.start_shell(page="/routing.html", env={"KELUNA_TEST_LAUNCH_SLEEP": "0.5"})
        shell.click(self.portal, *center(220))
        self.assertEqual(shell.wait_launches(2),
                         [["https://first.example/"], ["https://second.example/"]])
        self.assertEqual(self.portal.wait_report("opened-twice")["second"], "null")

    def test_sms_link_aimed_at_a_new_window_is_launched_once(self):
        shell = self.start_shell(page="/routing.html")
        shell.click(self.portal, *center(270))
        self.assertEqual(shell.wait_launches(1), [["sms:+4930123"]])
        time.sleep(1)
        self.assertEqual(len(shell.launches()), 1)
        self.assert_page_stays(shell, settle=0)

    def test_forms_aimed_at_a_new_window_are_opened_by_their_url_alone(self):
        shell = self.start_shell(page="/routing.html")
        shell.click(self.portal, *center(370))
        self.assertEqual(shell.wait_launches(1), [[f"{PORTAL}/routing.html?q=rooms+for+2"]])
        shell.click(self.portal, *center(420))
        self.assertEqual(shell.wait_launches(2)[1], [f"{PORTAL}/routing.html?posted"])
        self.assert_page_stays(shell)
        self.assertNotIn("POST", [r["method"] for r in self.portal.requests])

    def test_a_frame_on_the_authorisation_path_is_not_loaded(self):
        shell = self.start_shell(page="/frame-host.html")
        self.assertEqual(shell.wait_launches(1), [[f"{PORTAL}/auth/v1/authorize?frame=1"]])
        self.assertNotIn("/auth/v1/authorize?frame=1", self.portal.paths())

    def test_a_failing_launcher_is_reported_and_the_window_stays(self):
        shell = self.start_shell(page="/routing.html", env={"KELUNA_TEST_LAUNCH_EXIT": "3"})
        shell.click(self.portal, *center(20))
        shell.wait_launches(1)
        launcher = os.path.join(os.path.dirname(os.path.abspath(__file__)), "record-launcher")
        line = wait_until(shell.stderr_lines, what="the message")
        # The message names the URL without its query, in both places.
        self.assertEqual(line, [
            "could not open mailto:desk@solvanta.com in the default browser: "
            f'Launcher "{launcher}" "mailto:desk@solvanta.com" '
            "failed with exit status 3"])
        self.assert_page_stays(shell)

    def test_a_missing_launcher_is_reported_and_the_navigation_still_refused(self):
        shell = self.start_shell(binary=os.path.join(BIN, "keluna-test-no-launcher"),
                                 page="/routing.html")
        shell.click(self.portal, *center(70))
        line = wait_until(shell.stderr_lines, what="the message")
        self.assertEqual(line, [
            f"could not open {PORTAL}/auth/v1/authorize in the default browser: "
            "No such file or directory (os error 2)"])
        self.assert_page_stays(shell)

    def test_a_link_to_the_portal_loads_in_the_window(self):
        shell = self.start_shell(page="/routing.html")
        shell.click(self.portal, *center(320))
        self.portal.wait_report("load", search="?again")
        self.assertEqual(shell.launches(), [])


if __name__ == "__main__":
    unittest.main()
