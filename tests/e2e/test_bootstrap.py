"""The page bootstrap script in the real window: the desktop marker, and real clicks on links
of every kind."""

import os
import time
import unittest

from harness import PORT, Portal, ShellTestCase

BIN = os.environ.get("KELUNA_TEST_BIN", "")

PAGE = "/bootstrap.html"


def at(top, left=20):
    return left + 40, top + 20


class Bootstrap(ShellTestCase):

    def start(self):
        shell = self.start_shell(page=PAGE)
        self.portal.wait_report("marker")
        return shell

    def assert_stays(self, shell, settle=0.8):
        time.sleep(settle)
        self.assertEqual([r["page"] for r in self.portal.find_reports("load")
                          if r["page"] == PAGE], [PAGE])

    def test_the_page_finds_a_frozen_read_only_marker(self):
        self.start_shell(page=PAGE)
        marker = self.portal.wait_report("marker")
        self.assertEqual(marker["fields"], ["platform", "version"])
        self.assertEqual((marker["platform"], marker["version"]), ("linux", "0.1.0"))
        self.assertEqual((marker["frozen"], marker["writable"], marker["enumerable"],
                          marker["configurable"]), (True, False, False, False))
        self.assertEqual((marker["assignGlobal"], marker["assignField"], marker["redefine"]),
                         ("TypeError", "TypeError", "TypeError"))
        self.assertEqual(marker["after"], '{"platform":"linux","version":"0.1.0"}')
        self.assertFalse(marker["homeHostVisible"])

    def test_a_link_to_another_host_goes_to_the_launcher(self):
        shell = self.start()
        shell.click(self.portal, *at(20))
        self.assertEqual(shell.wait_launches(1), [["https://elsewhere.example/page?q=1"]])
        self.assertTrue(self.portal.wait_report("click", id="other-host")["prevented"])
        self.assert_stays(shell)
        # Also from an element inside the link.
        shell.click(self.portal, *at(420))
        self.assertEqual(shell.wait_launches(2)[1], ["https://elsewhere.example/nested"])

    def test_links_to_the_portal_host_load_in_the_window(self):
        shell = self.start()
        shell.click(self.portal, *at(70))
        self.portal.wait_report("load", search="?same-host")
        self.portal.reset()
        shell.click(self.portal, *at(120))
        self.portal.wait_report("load", search="?capitals")
        self.assertEqual(shell.launches(), [])

    def test_another_port_on_the_portal_host_goes_to_the_launcher(self):
        shell = self.start()
        shell.click(self.portal, *at(170))
        self.assertEqual(shell.wait_launches(1), [[f"http://127.0.0.1:{PORT + 1}/"]])
        self.assert_stays(shell)

    def test_mail_and_phone_links_reach_the_launcher_once_through_the_policy(self):
        shell = self.start()
        shell.click(self.portal, *at(220))
        self.assertEqual(shell.wait_launches(1), [["mailto:desk@solvanta.com"]])
        self.assertFalse(self.portal.wait_report("click", id="mailto")["prevented"])
        shell.click(self.portal, *at(270))
        self.assertEqual(shell.wait_launches(2)[1], ["tel:+4930123"])
        time.sleep(0.7)
        self.assertEqual(len(shell.launches()), 2)
        self.assert_stays(shell, settle=0)

    def test_a_javascript_link_is_left_to_the_page(self):
        shell = self.start()
        shell.click(self.portal, *at(320))
        self.portal.wait_report("javascript-link")
        self.assertEqual(shell.launches(), [])

    def test_a_click_the_page_prevented_is_left_alone(self):
        shell = self.start()
        shell.click(self.portal, *at(370))
        self.assertTrue(self.portal.wait_report("click", id="prevented-by-page")["prevented"])
        time.sleep(0.7)
        self.assertEqual(shell.launches(), [])
        self.assert_stays(shell, settle=0)

    def test_a_middle_click_is_left_alone(self):
        shell = self.start()
        shell.click(self.portal, *at(20), button=2)
        report = self.portal.wait_report("auxclick", id="other-host")
        self.assertEqual((report["button"], report["prevented"]), (1, False))
        self.assertEqual(self.portal.find_reports("click", id="other-host"), [])

    def test_a_frame_has_no_marker_and_its_clicks_are_not_handled(self):
        shell = self.start()
        self.assertEqual(self.portal.wait_report("frame")["marker"], "undefined")
        # The frame's link to another host loads in the frame, not in the browser.
        shell.click(self.portal, *at(45, left=420))
        followed = self.portal.wait_report("load", search="?followed")
        self.assertEqual(followed["_host"], f"localhost:{PORT}")
        self.assertEqual(shell.launches(), [])


class PortalOnItsDefaultPort(ShellTestCase):
    """A portal at http://localhost/: the home host carries no port, so a link that writes the
    default port out, or the host in capitals, still counts as the portal's own."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.default_port_portal = Portal(port=80)
        except OSError as error:
            super().tearDownClass()
            raise unittest.SkipTest(f"port 80 is not available here: {error}")

    @classmethod
    def tearDownClass(cls):
        cls.default_port_portal.close()
        super().tearDownClass()

    def test_host_comparison_follows_the_parser(self):
        portal = self.default_port_portal
        portal.reset()
        portal.start_page = "/hosts.html"
        shell = self.start_shell(binary=os.path.join(BIN, "keluna-test-default-port"))
        portal.wait_report("load", page="/hosts.html")
        shell.click(portal, *at(20))
        portal.wait_report("load", search="?default-port")
        shell.click(portal, *at(70))
        portal.wait_report("load", search="?capitals")
        self.assertEqual(shell.launches(), [])
        shell.click(portal, *at(120))
        self.assertEqual(shell.wait_launches(1), [["http://sub.localhost/hosts.html"]])


if __name__ == "__main__":
    unittest.main()
