"""The portal window: title, size limits, the menu's ways to end the application, start-up
failures of broken builds, and the single instance on the session bus."""

import os
import shutil
import signal
import subprocess
import time
import unittest

from harness import HERE, SHELL, TIMEOUT, Desktop, Portal, ShellTestCase, wait_until
from notifications import SYSTEM_PYTHON
from tray_host import StatusNotifierWatcher, menu_entries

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

    def test_no_gl_is_started_where_the_server_offers_no_gpu(self):
        # Xvfb offers no DRI: the window and the page draw on the CPU, and neither the UI process
        # nor the web process starts the software rasteriser that GL would be (Mesa's llvmpipe
        # threads and its shader cache's thread).
        shell = self.start_shell(wait_page="/")
        self.portal.wait_report("load", page="/")
        time.sleep(1)
        for pid in [shell.proc.pid, *wait_until(shell.web_processes, what="a web process")]:
            names = set()
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/comm", encoding="utf-8") as f:
                    names.add(f.read().strip())
            self.assertEqual({name for name in names
                              if name.startswith("llvmpipe") or ":disk$" in name}, set(), pid)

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
        # "About KELUNA", "Site Permissions…", then "Quit KELUNA".
        self.choose_from_menu(shell, "Down", "Down", "Return")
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


@unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
class NothingLostOnClose(ShellTestCase):
    """Every way to close the window asks the page first, as leaving it for another page does:
    a half-filled form's beforeunload has the window ask "Leave Page?" ("Leave Page" with
    Enter, or "Stay on Page" with Escape), and the person may stay."""

    def unsaved(self):
        """The shell on a form that something was typed into."""
        shell = self.start_shell(page="/unsaved.html")
        self.portal.wait_report("tray-made")
        shell.click(self.portal, 100, 35)
        self.portal.wait_report("focused")
        shell.key("a")
        self.portal.wait_report("unsaved")
        return shell

    def question(self):
        """The window's question, once it is shown (it has the keyboard)."""
        return wait_until(lambda: (self.desktop.xdotool(
            "search", "--onlyvisible", "--name", "^Leave Page\\?$", check=False) or "").split(),
            what="the question whether to leave the page")

    def close(self, shell, way, watcher):
        if way == "the tray's Quit":
            item = watcher.registered()[-1]
            layout = watcher.read(item)["menu"]["layout"]
            quit_item = next(item_id for item_id, properties in menu_entries(layout)
                             if properties.get("label", "").startswith("Quit"))
            watcher.click(item, quit_item)
        else:
            shell.key(way)

    def test_every_way_to_close_asks_the_page_and_the_person_may_stay(self):
        watcher = StatusNotifierWatcher(self.desktop.env)
        self.addCleanup(watcher.close)
        for way in ("ctrl+w", "alt+F4", "ctrl+q", "the tray's Quit"):
            with self.subTest(way=way):
                self.portal.reset()
                registered = len(watcher.records("registered"))
                shell = self.unsaved()
                watcher.wait_registered(registered + 1)
                self.close(shell, way, watcher)
                self.portal.wait_report("asked-to-leave")
                self.question()
                shell.key("Escape", activate=False)  # "Stay on Page"
                time.sleep(6)  # longer than a page that does not answer is waited for
                self.assertIsNone(shell.proc.poll(), shell.stderr())
                self.assertEqual(self.portal.find_reports("left"), [])

                # Asked again, the person leaves: the window closes as before.
                self.close(shell, way, watcher)
                wait_until(lambda: len(self.portal.find_reports("asked-to-leave")) == 2,
                           what="the page's question, again")
                self.question()
                shell.key("Return", activate=False)  # "Leave Page"
                self.assertEqual(shell.wait_exit(), 0)
                self.portal.wait_report("left")

    def test_a_page_that_does_not_answer_does_not_keep_the_window(self):
        shell = self.start_shell(page="/unsaved.html")
        self.portal.wait_report("tray-made")
        shell.click(self.portal, 600, 400)
        shell.key("h")
        self.portal.wait_report("hanging")
        started = time.monotonic()
        shell.key("ctrl+w")
        self.assertEqual(shell.wait_exit(), 0)
        self.assertLess(time.monotonic() - started, 15)


class AboutDialog(ShellTestCase):
    """The About dialog as a screen reader reads it: over AT-SPI, the desktop's accessibility
    bus, from the dialog's own widgets (tests/e2e/accessibility.py)."""

    def dialog(self, shell):
        def find(node):
            if node["name"] == "About KELUNA":
                return node
            return next(filter(None, map(find, node.get("children", []))), None)
        return wait_until(lambda: find(shell.accessible_tree()), what="the About dialog")

    def fields(self, shell):
        """The dialog's texts (labels and text views) and its images."""
        texts, images = [], []

        def collect(node):
            if node["role"] in ("label", "text") and node.get("text"):
                texts.append(node["text"])
            if node["role"] == "image":
                images.append(node)
            for child in node.get("children", []):
                collect(child)
        collect(self.dialog(shell))
        return texts, images

    def installed_icons(self):
        return os.path.join(self.desktop.env["XDG_DATA_HOME"], "icons", "hicolor", "128x128",
                            "apps")

    def open_about(self, shell):
        # The application menu opens on its first item, "About KELUNA".
        shell.key("F10")
        time.sleep(0.3)
        shell.key("Return", activate=False)
        return self.dialog(shell)

    def test_the_logo_is_the_programs_own_icon_where_none_is_installed(self):
        shutil.rmtree(self.installed_icons(), ignore_errors=True)
        shell = self.start_shell(wait_page="/", env={"GTK_A11Y": "atspi"})
        self.open_about(shell)
        texts, images = wait_until(lambda: self.fields(shell)[1] and self.fields(shell),
                                   what="the logo")
        self.assertEqual(len(images), 1, images)
        # The pixels the program carries (32 by 32), drawn at the logo's size.
        self.assert_logo_is_the_icon(self.dialog(shell)["extents"], images[0]["extents"],
                                     os.path.join(HERE, "..", "..", "bundle", "icons",
                                                  "32x32.png"))

    def test_shows_the_identity_of_the_product(self):
        # The icon where the package puts it, in the icon theme under the application id.
        icons = self.installed_icons()
        os.makedirs(icons, exist_ok=True)
        shutil.copy(os.path.join(HERE, "..", "..", "bundle", "icons", "128x128.png"),
                    os.path.join(icons, "com.solvanta.keluna.desktop.png"))
        shell = self.start_shell(wait_page="/", env={"GTK_A11Y": "atspi"})
        self.open_about(shell)
        # The licence is on a page of its own: turn to it as a user would.
        shell.press("page tab", "License")
        licence = "Proprietary software. All rights reserved."
        texts, images = wait_until(lambda: licence in self.fields(shell)[0] and self.fields(shell),
                                   what="the licence's page")
        for field in ["KELUNA", "0.1.0", "KELUNA desktop shell", "https://keluna.solvanta.com/",
                      "Copyright © 2026 Solvanta", licence]:
            self.assertIn(field, texts)
        self.assertEqual(len(images), 1, images)
        self.assert_logo_is_the_icon(self.dialog(shell)["extents"], images[0]["extents"])

    def assert_logo_is_the_icon(self, dialog, image, icon=None):
        """The logo's pixels, from a screenshot of the dialog, are the application's icon's
        (`icon`, the 128-pixel one by default, scaled to the logo's 128 pixels)."""
        window = wait_until(lambda: self.desktop.xdotool("search", "--onlyvisible", "--name",
                                                         "^About KELUNA$", check=False),
                            what="the About dialog's window").split()[0]
        shot = os.path.join(self.desktop.tmp, "about.png")
        subprocess.run(["import", "-display", self.desktop.display, "-window", window, shot],
                       check=True, capture_output=True)
        # The accessible extents are the dialog's own; its X window adds the border that GTK
        # draws around it, the same on every side.
        size = subprocess.run(["identify", "-format", "%w %h", shot], check=True,
                              capture_output=True, text=True).stdout.split()
        border_x = (int(size[0]) - dialog[2]) // 2
        border_y = (int(size[1]) - dialog[3]) // 2
        x, y, width, _ = image
        left, top = border_x + x + (width - 128) // 2, border_y + y
        logo = os.path.join(self.desktop.tmp, "logo.png")
        subprocess.run(["convert", shot, "-crop", f"128x128+{left}+{top}", "+repage",
                        "PNG32:" + logo], check=True, capture_output=True)
        icon = icon or os.path.join(HERE, "..", "..", "bundle", "icons", "128x128.png")
        # The icon drawn over the dialog's background, which the logo's corner shows.
        background = subprocess.run(["convert", logo, "-format", "%[pixel:p{0,0}]", "info:"],
                                    check=True, capture_output=True, text=True).stdout
        expected = os.path.join(self.desktop.tmp, "expected.png")
        subprocess.run(["convert", icon, "-resize", "128x128", "-background", background,
                        "-flatten", "PNG32:" + expected], check=True, capture_output=True)
        # Root-mean-square difference, 0 to 1: the icon's anti-aliased rim blends a little
        # differently; another image (a missing icon's, a blank) is far off.
        compared = subprocess.run(["compare", "-metric", "RMSE", logo, expected, "null:"],
                                  capture_output=True, text=True)
        difference = float(compared.stderr.split("(")[1].rstrip(")"))
        self.assertLess(difference, 0.1, "the logo is not the application's icon")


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
