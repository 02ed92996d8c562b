"""Keyboard and screen-reader users reach every control of the window: F6 and Shift+F6 go round
the page and each bar shown (the Find bar, another host's bar) and the downloads entry; Tab
leaves the page into them and comes back; the Find bar's controls are heard by their names.
What has the focus, and what each control is called, is read over AT-SPI as a screen reader
reads it."""

import glob
import json
import os
import time
import unittest

import screen_reader
from harness import OTHER, PORTAL, ShellTestCase, wait_until
from notifications import SYSTEM_PYTHON


def nodes(node):
    yield node
    for child in node.get("children", []):
        yield from nodes(child)


@unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
class Keyboard(ShellTestCase):

    def tree(self, shell):
        return json.loads(screen_reader.run(shell, "tree"))

    def focused(self, shell):
        """What has the keyboard focus: (role, name), the page being ("page", "")."""
        found = [(n["role"], n["name"]) for n in nodes(self.tree(shell)) if n.get("focused")]
        return [("page", "") if name == "WebKitWebView" else (role, name)
                for role, name in found]

    def press(self, shell, key, expected):
        shell.key(key)
        wait_until(lambda: self.focused(shell) == [expected],
                   what=f"{expected} to have the focus after {key}")

    def on_other_host(self, shell):
        """Follows the portal's link to the same page on another host: its bar shows."""
        shell.click(self.portal, 60, 125)
        wait_until(lambda: [r for r in self.portal.find_reports("load", page="/fields.html")
                            if r["_host"] == OTHER.split("//")[1]], what="the other host's page")
        shell._origin = None

    def test_find_bar_controls_are_heard_by_their_names(self):
        shell = self.start_shell(page="/find.html", env=screen_reader.ENV)
        shell.key("ctrl+f")
        time.sleep(0.5)
        self.desktop.xdotool("type", "--delay", "50", "marmalade")
        self.portal.wait_report("selection", text="marmalade")

        def find_bar():
            bars = [n for n in nodes(self.tree(shell))
                    if any(c["name"] == "Find" for c in n.get("children", []))]
            return bars[0] if bars else None

        bar = wait_until(find_bar, what="the Find bar")
        named = [(n["role"], n["name"]) for n in nodes(bar)]
        for control in [("entry", "Find"), ("push button", "Previous match"),
                        ("push button", "Next match"), ("push button", "Close")]:
            self.assertIn(control, named)
        # Nothing in it is heard by its kind of widget alone.
        self.assertEqual([name for _, name in named if name.startswith("Gtk")], [], named)

        def count():
            return [n.get("text") or n["name"] for n in nodes(find_bar() or {})
                    if n["role"] == "label"]

        wait_until(lambda: "1 of 2 matches" in count(), what="the count")
        shell.key("Return", activate=False)
        wait_until(lambda: "2 of 2 matches" in count(), what="the next match's count")
        shell.key("Return", activate=False)
        wait_until(lambda: "1 of 2 matches" in count(), what="round to the first")
        shell.key("shift+Return", activate=False)
        wait_until(lambda: "2 of 2 matches" in count(), what="back to the last")

    def test_f6_goes_round_the_page_the_bars_and_the_downloads(self):
        for path in glob.glob(os.path.join(self.desktop.env["HOME"], "Downloads", "*")):
            os.remove(path)
        shell = self.start_shell(page="/fields.html", env=screen_reader.ENV)
        shell.click(self.portal, 40, 175)
        wait_until(lambda: "1 download" in screen_reader.texts(shell), what="the downloads entry")
        # Shown until it is closed, however long the steps below take on a busy machine (of
        # itself the entry goes 5 s after the last download ends).
        shell.key("ctrl+shift+y")
        wait_until(lambda: "Show in folder" in screen_reader.texts(shell), what="the downloads list")
        shell.key("Escape")
        wait_until(lambda: "Show in folder" not in screen_reader.texts(shell),
                   what="the downloads list to close")
        shell.key("ctrl+f")
        wait_until(lambda: ("entry", "Find") in [(n["role"], n["name"])
                                                 for n in nodes(self.tree(shell))],
                   what="the Find bar")
        shell._origin = None  # the bar pushed the page down
        shell.click(self.portal, 100, 35)
        self.portal.wait_report("focus", field="first")
        find = ("entry", "Find")
        downloads = ("push button", "1 download")
        for key, expected in [("F6", find), ("F6", downloads), ("F6", ("page", "")),
                              ("shift+F6", downloads), ("shift+F6", find),
                              ("shift+F6", ("page", ""))]:
            with self.subTest(key=key, expected=expected):
                self.press(shell, key, expected)
        # Back in the page, where it was.
        shell.key("x")
        self.portal.wait_report("focus", field="first")

    def test_tab_leaves_the_page_into_the_bars_and_comes_back(self):
        shell = self.start_shell(page="/fields.html", env=screen_reader.ENV)
        self.on_other_host(shell)
        shell.click(self.portal, 100, 85)
        self.portal.wait_report("focus", field="second")
        # Past the page's last field: the other host's bar, whose "Back to KELUNA" is the way
        # home for a keyboard.
        self.press(shell, "Tab", ("push button", "Open in Browser"))
        self.press(shell, "Tab", ("push button", "Back to KELUNA"))
        self.press(shell, "shift+Tab", ("push button", "Open in Browser"))
        self.press(shell, "shift+Tab", ("page", ""))
        self.press(shell, "F6", ("push button", "Open in Browser"))
        self.press(shell, "Tab", ("push button", "Back to KELUNA"))
        shell.key("Return")
        wait_until(lambda: [r for r in self.portal.find_reports("load", page="/fields.html")
                            if r["_host"] == PORTAL.split("//")[1]][1:], what="the portal again")


if __name__ == "__main__":
    unittest.main()
