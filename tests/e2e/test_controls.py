"""The everyday controls and the data that lasts, in the real window: keys that reach the page
first, Reload, zoom remembered between starts, Find, Print, cookies across a restart, and what a
window that only shows a page costs."""

import http.server
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

import screen_reader
from harness import ShellTestCase, wait_until
from notifications import SYSTEM_PYTHON


def quit_shell(test, shell):
    """Quit through the application menu, as a person would, and wait for the exit."""
    shell.key("ctrl+q")
    test.assertEqual(shell.wait_exit(), 0)


class Keys(ShellTestCase):

    def test_editing_keys_reach_the_page_and_its_editing(self):
        shell = self.start_shell(page="/keys.html")
        shell.click(self.portal, 100, 35)
        self.portal.wait_report("focused")
        shell.key("a", "b", "c")
        self.portal.wait_report("field", value="abc")
        shell.key("ctrl+a")
        # The page's handler heard it, and the engine selected the field's text.
        self.portal.wait_report("keydown", key="a", ctrl=True)
        self.portal.wait_report("field", value="abc", start=0, end=3)
        shell.key("ctrl+z")
        self.portal.wait_report("keydown", key="z", ctrl=True)
        undone = wait_until(lambda: [r for r in self.portal.find_reports("field")
                                     if r["value"] != "abc"], what="the engine's undo")
        self.assertIn(undone[-1]["value"], ("", "a", "ab"))
        shell.key("ctrl+shift+z")
        self.portal.wait_report("keydown", key="Z", ctrl=True, shift=True)
        self.portal.wait_report("field", value="abc")
        # Cut, copy and paste: heard by the page, done by the engine.
        shell.key("ctrl+a", "ctrl+x")
        self.portal.wait_report("keydown", key="x", ctrl=True)
        self.portal.wait_report("field", value="")
        shell.key("ctrl+v", "ctrl+a", "ctrl+c", "End", "ctrl+v")
        for key in ("v", "c"):
            self.portal.wait_report("keydown", key=key, ctrl=True)
        self.portal.wait_report("field", value="abcabc")

    def test_spell_checking_starts_at_the_first_click(self):
        def spell_checker_loaded():
            with open(f"/proc/{shell.proc.pid}/maps", encoding="utf-8") as maps:
                return "/enchant-2/" in maps.read()

        shell = self.start_shell(page="/keys.html")
        self.portal.wait_report("load", page="/keys.html")
        # A page only looked at costs no spell checker, however long it is shown.
        time.sleep(2)
        self.assertFalse(spell_checker_loaded())
        shell.click(self.portal, 100, 35)
        self.portal.wait_report("focused")
        wait_until(spell_checker_loaded, what="the spell checker")
        shell.key("a", "b", "c")
        self.portal.wait_report("field", value="abc")

    def test_a_window_that_stops_drawing_gives_its_frame_uploads_back(self):
        def upload_pools():
            with open(f"/proc/{shell.proc.pid}/maps", encoding="utf-8") as maps:
                return [line for line in maps if "/SYSV" in line]

        shell = self.start_shell()
        self.portal.wait_report("load", page="/")
        # Drawn on the CPU under Xvfb, every frame reaches the X server through a System V
        # shared-memory pool: 4 to 8 MiB of a full frame that must not stay once nothing is
        # drawn, after the first page and after everything drawn later.
        for loads in (1, 2):
            if loads == 2:
                shell.key("F5")
                wait_until(lambda: len(self.portal.find_reports("load", page="/")) == 2,
                           what="the reload")
            wait_until(upload_pools, what="the frames' shared-memory uploads")
            wait_until(lambda: not upload_pools(), timeout=45, what="the upload pool given back")

    def test_f5_and_control_r_reload(self):
        shell = self.start_shell(page="/find.html")
        for count, key in ((2, "F5"), (3, "ctrl+r")):
            shell.key(key)
            wait_until(lambda: len(self.portal.find_reports("load", page="/find.html")) == count,
                       what=f"a reload by {key}")

    def test_back_and_forward_by_keys_and_mouse_buttons(self):
        shell = self.start_shell(page="/history.html")
        self.portal.wait_report("shown", search="?third")
        shell.viewport_origin(self.portal)
        # From the middle page, a step taken twice would show the wrong page.
        steps = (("button", "8", "?second"), ("key", "alt+Left", ""),
                 ("button", "9", "?second"), ("key", "alt+Right", "?third"))
        for count, (kind, what, search) in enumerate(steps, start=1):
            if kind == "key":
                shell.key(what)
            else:
                self.desktop.xdotool("click", what)
            wait_until(lambda: len(self.portal.find_reports("shown")) == 3 + count,
                       what=f"the page after {what}")
            self.assertEqual(self.portal.find_reports("shown")[-1]["search"], search, what)
        # One step each: nothing went two pages at once.
        time.sleep(0.5)
        self.assertEqual(len(self.portal.find_reports("shown")), 3 + len(steps))

    def test_find_selects_the_word_on_the_page(self):
        shell = self.start_shell(page="/find.html")
        shell.key("ctrl+f")
        time.sleep(0.5)
        self.desktop.xdotool("type", "--delay", "50", "marmalade")
        self.portal.wait_report("selection", text="marmalade")
        # Escape closes the bar; the Edit menu's Select All (Edit is the third menu, Select All
        # its sixth item) still acts on the page.
        shell.key("Escape", activate=False)
        shell.key("F10")
        for key in ("Right", "Right", "Down", "Down", "Down", "Down", "Down", "Return"):
            time.sleep(0.3)
            shell.key(key, activate=False)
        selected = wait_until(lambda: [r for r in self.portal.find_reports("selection")
                                       if r["text"].startswith("Breakfast")],
                              what="the menu's select-all")
        self.assertIn("second jar", selected[-1]["text"])


@unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
class Uploads(ShellTestCase):
    """The file chooser of an upload lets through what the file input accepts, extensions and
    media types alike, and offers "All files" beside; what the person chooses reaches the
    page."""

    def wait_active(self, title):
        """Waits for the window titled so to have the keyboard."""
        def active():
            window = self.desktop.xdotool("getactivewindow", check=False)
            return window and self.desktop.xdotool("getwindowname", window, check=False) == title
        wait_until(active, what=f"{title!r} to be active")
        time.sleep(0.3)

    def test_the_chooser_filters_by_what_the_input_accepts(self):
        folder = tempfile.mkdtemp(dir=self.desktop.tmp)
        for name in ("plan.pdf", "scan.JPG", "notes.txt"):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"x")
        shell = self.start_shell(page="/upload.html", env=screen_reader.ENV)
        for y, field, accepted, choose in (
                (35, "mixed", "Files the page accepts (.pdf, image/png)", "plan.pdf"),
                (85, "extensions", "Files the page accepts (.pdf, .jpg)", "scan.JPG")):
            with self.subTest(field=field):
                shell.click(self.portal, 60, y)
                wait_until(lambda: accepted in screen_reader.texts(shell),
                           what=f"the chooser's filter {accepted!r}")
                self.wait_active("Choose a File")
                # The location is typed, as a person may; the chooser takes only what its
                # filter lets through (the engine's own let no PDF through for the first).
                shell.key("ctrl+l", "ctrl+a", activate=False)
                time.sleep(0.5)
                self.desktop.xdotool("type", "--delay", "30", os.path.join(folder, choose))
                time.sleep(1)  # the location's completion settles first
                shell.key("Return", activate=False)
                chosen = self.portal.wait_report("chosen", input=field)
                self.assertEqual(chosen["files"], [choose])
        # Cancelled: the page keeps what it had, and hears of it.
        shell.click(self.portal, 60, 135)
        self.wait_active("Choose a File")
        shell.key("Escape", activate=False)
        self.portal.wait_report("cancelled", input="any")


class LoadFeedback(ShellTestCase):

    def top_edge_colours(self, shell):
        """The colours of the page's top four rows of pixels, as the screen shows them."""
        x, y = shell.viewport_origin(self.portal)
        shot = os.path.join(self.desktop.tmp, "top.png")
        self.desktop.screenshot(shot)
        out = subprocess.run(["convert", shot, "-crop", f"1280x4+{x}+{y}", "+repage",
                              "-unique-colors", "txt:-"], capture_output=True, text=True,
                             check=True).stdout
        return {line.split()[2] for line in out.splitlines()[1:]}

    def test_a_slow_load_shows_a_bar_over_the_page_that_keeps_its_size(self):
        answered = threading.Event()

        class Slow(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                time.sleep(4)
                body = b"<!doctype html><title>slow</title><p>Finally."
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                answered.set()

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Slow)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        target = urllib.parse.quote(f"http://127.0.0.1:{server.server_address[1]}/", safe="")
        shell = self.start_shell(page=f"/go.html?{target}#on-key")
        before = self.top_edge_colours(shell)
        shell.key("n")
        time.sleep(1.5)
        self.assertFalse(answered.is_set())
        bar = self.top_edge_colours(shell) - before
        self.assertTrue(bar, "no progress bar")
        # The bar lies over the page: the page kept its size.
        self.assertEqual(self.portal.find_reports("resize"), [])
        self.assertTrue(answered.wait(10))
        time.sleep(1)
        self.assertFalse(self.top_edge_colours(shell) & bar, "the bar stayed")


class Zoom(ShellTestCase):

    def test_zoom_makes_the_viewport_smaller_and_is_back_after_a_restart(self):
        shell = self.start_shell(page="/find.html")
        self.assertEqual(self.portal.find_reports("load")[-1]["width"], 1280)
        shell.key("ctrl+plus")
        self.portal.wait_report("resize", width=int(1280 / 1.1))
        shell.key("ctrl+equal")
        self.portal.wait_report("resize", width=int(1280 / 1.25))
        time.sleep(0.5)
        quit_shell(self, shell)

        self.portal.reset()
        shell = self.start_shell(page="/find.html")
        # The level arrives from its file as the page loads, never later than just after.
        wait_until(lambda: [r for r in self.portal.reports
                            if r.get("event") in ("load", "resize")
                            and r["width"] == int(1280 / 1.25)],
                   what="the remembered zoom")
        shell.key("ctrl+0")
        self.portal.wait_report("resize", width=1280)
        time.sleep(0.5)
        quit_shell(self, shell)

    def test_a_damaged_zoom_file_means_actual_size(self):
        folder = os.path.join(self.desktop.env["HOME"], ".local/state/com.solvanta.keluna.desktop")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "zoom"), "wb") as f:
            f.write(b"\x00\xffnot a level")
        self.start_shell(page="/find.html")
        time.sleep(1)
        self.assertEqual({r["width"] for r in self.portal.reports
                          if r.get("event") in ("load", "resize")}, {1280})

    def test_a_level_that_cannot_be_saved_is_said_and_kept_in_the_window(self):
        state = os.path.join(self.desktop.env["HOME"], ".local/state")
        os.makedirs(state, exist_ok=True)
        folder = os.path.join(state, "com.solvanta.keluna.desktop")
        shutil.rmtree(folder, ignore_errors=True)
        with open(folder, "w") as f:
            f.write("in the way of the folder")
        self.addCleanup(os.remove, folder)
        shell = self.start_shell(page="/find.html")
        shell.key("ctrl+plus")
        self.portal.wait_report("resize", width=int(1280 / 1.1))
        wait_until(lambda: [line for line in shell.stderr_lines()
                            if line.startswith("keluna: the zoom level could not be saved: ")],
                   what="the message that the level was not saved")
        self.assertIn(f"{folder} is a file, not a folder", shell.stderr())
        with open(folder) as f:
            self.assertEqual(f.read(), "in the way of the folder")


class Printing(ShellTestCase):

    def print_to_file(self, shell, key):
        shell.key(key)
        dialog = wait_until(lambda: self.desktop.xdotool("search", "--onlyvisible", "--name",
                                                         "^Print$", check=False),
                            what="the print dialog")
        self.assertTrue(dialog)
        time.sleep(1)
        # The only printer here is "Print to File", which writes output.pdf in the working
        # folder: choose it, then Print.
        for step in ("Down", "space", "alt+p"):
            shell.key(step, activate=False)
            time.sleep(0.5)

    def test_print_from_the_menu_key_and_from_the_page_make_a_pdf(self):
        for key in ("ctrl+p", "p"):
            with self.subTest(key=key):
                folder = os.path.join(self.desktop.tmp, "print-" + key)
                os.makedirs(folder)
                shell = self.start_shell(page="/find.html", cwd=folder)
                shell.click(self.portal, 600, 400)
                self.print_to_file(shell, key)
                output = os.path.join(folder, "output.pdf")
                wait_until(lambda: os.path.exists(output) and os.path.getsize(output) > 1000,
                           what="the PDF")
                time.sleep(0.5)
                with open(output, "rb") as f:
                    self.assertEqual(f.read(5), b"%PDF-")
                quit_shell(self, shell)
                self.portal.reset()


class WebsiteData(ShellTestCase):

    def test_a_lasting_cookie_and_storage_survive_quit_and_a_session_cookie_does_not(self):
        shell = self.start_shell(page="/cookies.html?set")
        first = self.portal.wait_report("cookies")
        self.assertEqual(sorted(first["cookies"].split("; ")), ["lasting=day", "session=now"])
        self.assertEqual(first["stored"], "yes")
        time.sleep(1)
        quit_shell(self, shell)

        self.portal.reset()
        self.start_shell(page="/cookies.html")
        again = self.portal.wait_report("cookies")
        self.assertEqual((again["cookies"], again["stored"]), ("lasting=day", "yes"))
        home = self.desktop.env["HOME"]
        for folder in (".local/share/com.solvanta.keluna.desktop",
                       ".cache/com.solvanta.keluna.desktop"):
            mode = os.stat(os.path.join(home, folder)).st_mode & 0o777
            self.assertEqual(mode, 0o700, folder)


if __name__ == "__main__":
    unittest.main()
