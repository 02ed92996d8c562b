"""Web content kept in its place: downloads only when the user asks the portal for one, pages
of other hosts shown as such, and sign-in results kept out of the engine's files."""

import glob
import os
import socket
import subprocess
import time
import unittest

import screen_reader
from harness import (OTHER, PORTAL, SHELL, TIMEOUT, ShellTestCase, recording_program, umask,
                     wait_until)
from notifications import SYSTEM_PYTHON


def attachment(query, handler):
    name = query.get("name", ["file.bin"])[0]
    if "broken" in query:
        # Promises far more than it sends, then hangs up: the download fails.
        handler.send_response(200)
        handler.send_header("Content-Type", "application/pdf")
        handler.send_header("Content-Disposition", f'attachment; filename="{name}"')
        handler.send_header("Content-Length", "1000000")
        handler.end_headers()
        handler.wfile.write(b"%PDF-1.7 partial")
        handler.wfile.flush()
        handler.close_connection = True
        handler.connection.shutdown(socket.SHUT_RDWR)
        return "answered"
    return 200, f"attachment {name}\n".encode(), [
        ("Content-Type", "application/pdf"),
        ("Content-Disposition", f'attachment; filename="{name}"')]


class DownloadFolder:
    """The user's download folder, emptied of its files before each test (a mixin for
    ShellTestCase)."""

    def downloads(self):
        return os.path.join(self.desktop.env["HOME"], "Downloads")

    def folder(self):
        """What the download folder holds, hidden files included: name -> content, and
        "name/" -> None for a folder."""
        found = {}
        for path in glob.glob(os.path.join(self.downloads(), "*")) + \
                glob.glob(os.path.join(self.downloads(), ".*")):
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    found[os.path.basename(path)] = f.read()
            else:
                found[os.path.basename(path) + "/"] = None
        return found

    def setUp(self):
        super().setUp()
        os.makedirs(self.downloads(), exist_ok=True)
        for path in glob.glob(os.path.join(self.downloads(), "*")):
            os.remove(path)


class Contained(DownloadFolder, ShellTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.portal.routes["/attachment"] = attachment

    def test_downloads_the_user_did_not_ask_for_write_nothing(self):
        with open(os.path.join(self.downloads(), "existing.txt"), "wb") as f:
            f.write(b"mine\n")
        shell = self.start_shell(page="/drive-by.html")
        self.portal.wait_report("done")
        time.sleep(1)
        self.assertEqual(self.folder(), {"existing.txt": b"mine\n"})
        refusals = [line for line in shell.stderr_lines()
                    if line.startswith("refusing the download of ")]
        # The timer's link, the data: link, the same-origin frame, the other origin's frame
        # (link and navigation) and the page's own navigation without a click.
        self.assertGreaterEqual(len(refusals), 5, shell.stderr_lines())
        self.assertEqual(len(refusals), len(shell.stderr_lines()), shell.stderr_lines())
        self.assertTrue(any(line.startswith("refusing the download of data:") for line in refusals))
        self.assertFalse(any("overwritten" in line for line in refusals), refusals)

    def test_what_the_user_asks_the_portal_for_is_saved_beside_existing_files(self):
        with open(os.path.join(self.downloads(), "invoice.pdf"), "wb") as f:
            f.write(b"mine\n")
        shell = self.start_shell(page="/downloads.html")
        shell.click(self.portal, 60, 90)   # an attachment from the portal
        shell.click(self.portal, 60, 40)   # a link with the download attribute
        shell.click(self.portal, 60, 140)  # a blob made by the page, for a click
        expected = {"invoice.pdf": b"mine\n",
                    "invoice (1).pdf": b"attachment invoice.pdf\n",
                    "report.txt": b"quarterly report\n",
                    "notes.txt": b"made in the page\n"}
        wait_until(lambda: self.folder() == expected, what=f"the downloads, {self.folder()}")
        self.assertEqual(shell.stderr_lines(), [])
        # The page stays where it was.
        self.assertEqual([r["page"] for r in self.portal.find_reports("load")],
                         ["/downloads.html"])

    @unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
    def test_downloads_share_one_entry_that_leaves_the_page_uncovered_when_done(self):
        shell = self.start_shell(page="/downloads.html", env=screen_reader.ENV)
        for y in (90, 40, 140):
            shell.click(self.portal, 60, y)
        wait_until(lambda: len(self.folder()) == 3, what="three downloads")
        shown = wait_until(lambda: "3 downloads" in screen_reader.texts(shell)
                           and screen_reader.texts(shell), what="the count")
        self.assertEqual(len([t for t in shown if t.startswith("Saved \u201c")]), 1, shown)
        # A few seconds after the last one, nothing of it is over the page.
        wait_until(lambda: not any(t == "3 downloads" or t.startswith("Saved \u201c")
                                   for t in screen_reader.texts(shell)),
                   timeout=10, what="the entry to leave the page")
        # The list keeps this session's downloads, each to open or show in its folder.
        shell.key("ctrl+shift+y")
        shown = wait_until(lambda: ("list", "GtkListBox") in screen_reader.items(shell)
                           and screen_reader.items(shell), what="the list")
        for button in ("Open", "Show in folder"):
            self.assertEqual(shown.count(("push button", button)), 3, shown)
        for name in ("invoice.pdf", "report.txt", "notes.txt"):
            self.assertIn(("label", f"Saved \u201c{name}\u201d"), shown)
        self.assertEqual(self.portal.find_reports("resize"), [])

    @unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
    def test_open_starts_the_files_program_with_the_users_umask(self):
        # The user's program for plain text, as the desktop names it: a desktop entry and the
        # user's choice in mimeapps.list. It writes down its umask and what it was given.
        program, seen = recording_program(self.desktop.tmp, "record-open", "$(umask) $1")
        entry = os.path.join(self.desktop.env["XDG_DATA_HOME"], "applications",
                             "keluna-test-open.desktop")
        choice = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "mimeapps.list")
        os.makedirs(os.path.dirname(entry), exist_ok=True)
        with open(entry, "w", encoding="utf-8") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Record\nExec={program} %f\n"
                    "MimeType=text/plain;\n")
        with open(choice, "w", encoding="utf-8") as f:
            f.write("[Default Applications]\ntext/plain=keluna-test-open.desktop\n")
        for path in (entry, choice, seen):
            self.addCleanup(lambda p=path: os.path.exists(p) and os.remove(p))
        with umask(0o022):
            shell = self.start_shell(page="/downloads.html", env=screen_reader.ENV)
        shell.click(self.portal, 60, 40)
        wait_until(lambda: "report.txt" in self.folder(), what="the download")
        shell.key("ctrl+shift+y")
        wait_until(lambda: ("push button", "Open") in screen_reader.items(shell), what="the list")
        screen_reader.press(shell, "push button", "Open")
        wait_until(lambda: os.path.exists(seen), what="the file's program")
        with open(seen, encoding="utf-8") as f:
            mask, path = f.read().strip().split(" ", 1)
        self.assertEqual((mask, path), ("0022", os.path.join(self.downloads(), "report.txt")))

    def default_program(self, mime_type):
        """Makes a recording program the user's default for `mime_type` (a desktop entry and
        the user's choice in mimeapps.list); gives the file it writes what it was given to."""
        program, seen = recording_program(self.desktop.tmp, "record-" + mime_type.split("/")[1],
                                          "$1")
        entry = os.path.join(self.desktop.env["XDG_DATA_HOME"], "applications",
                             "keluna-test-folder.desktop")
        choice = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "mimeapps.list")
        os.makedirs(os.path.dirname(entry), exist_ok=True)
        with open(entry, "w", encoding="utf-8") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Record\nExec={program} %f\n"
                    f"MimeType={mime_type};\n")
        with open(choice, "w", encoding="utf-8") as f:
            f.write(f"[Default Applications]\n{mime_type}=keluna-test-folder.desktop\n")
        for path in (entry, choice, seen):
            self.addCleanup(lambda p=path: os.path.exists(p) and os.remove(p))
        return seen

    def saved_report_listed(self):
        """The shell with report.txt downloaded and the list of downloads open."""
        shell = self.start_shell(page="/downloads.html", env=screen_reader.ENV)
        shell.click(self.portal, 60, 40)
        wait_until(lambda: "report.txt" in self.folder(), what="the download")
        shell.key("ctrl+shift+y")
        wait_until(lambda: ("push button", "Show in folder") in screen_reader.items(shell),
                   what="the list")
        return shell

    @unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
    def test_show_in_folder_without_a_file_manager_opens_the_folder(self):
        # No file manager on the bus: the folder goes to the user's program for folders.
        seen = self.default_program("inode/directory")
        shell = self.saved_report_listed()
        screen_reader.press(shell, "push button", "Show in folder")
        wait_until(lambda: os.path.exists(seen), what="the program for folders")
        with open(seen, encoding="utf-8") as f:
            self.assertEqual(f.read().strip(), self.downloads())

    @unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
    def test_the_list_says_when_nothing_opened(self):
        handlers = subprocess.run(["gio", "mime", "inode/directory"], env=self.desktop.env,
                                  capture_output=True, text=True).stdout
        if ".desktop" in handlers:
            self.skipTest("this system has a program for folders: " + handlers.strip())
        shell = self.saved_report_listed()
        for button, said in (("Show in folder", "No program showed the folder \u201cDownloads\u201d"),
                             ("Open", "No program opened \u201creport.txt\u201d")):
            with self.subTest(button=button):
                screen_reader.press(shell, "push button", button)
                wait_until(lambda: said in screen_reader.texts(shell), what=said)
        self.assertEqual(len([line for line in shell.stderr_lines()
                              if line.startswith("keluna: no program opened ")]), 2)

    def test_the_list_takes_the_pop_ups_colours(self):
        for theme in ("Adwaita", "Adwaita:dark"):
            with self.subTest(theme=theme):
                self.portal.reset()
                shell = self.start_shell(page="/downloads.html", env={"GTK_THEME": theme})
                shell.click(self.portal, 60, 40)
                wait_until(lambda: "report.txt" in self.folder(), what="the download")
                main = shell.window()
                shell.key("ctrl+shift+y")
                pop_up = wait_until(
                    lambda: [w for w in (self.desktop.xdotool(
                        "search", "--onlyvisible", "--pid", str(shell.proc.pid),
                        check=False) or "").split() if w != main],
                    what="the list's pop-up")[0]
                time.sleep(0.5)
                shot = os.path.join(self.desktop.tmp, "list.png")
                subprocess.run(["import", "-display", self.desktop.display, "-window", pop_up,
                                shot], check=True, capture_output=True)
                # The pop-up is dark (the entry's style); rows drawn white on it would be most
                # of its area. Its text and buttons are a small part.
                light = subprocess.run(
                    ["convert", shot, "-colorspace", "Gray", "-threshold", "80%", "-format",
                     "%[fx:mean]", "info:"], check=True, capture_output=True, text=True).stdout
                self.assertLess(float(light), 0.15, f"{theme}: {light} of the list is light")
                shell.stop()
                for path in glob.glob(os.path.join(self.downloads(), "*")):
                    os.remove(path)

    def test_a_failed_download_leaves_nothing(self):
        shell = self.start_shell(page="/downloads.html")
        shell.click(self.portal, 60, 190)
        wait_until(lambda: any(r["path"] == "/attachment" for r in self.portal.requests),
                   what="the download's request")
        time.sleep(2)
        self.assertEqual(self.folder(), {})
        self.assertEqual(shell.stderr_lines(), [])  # not refused: it failed
        self.assertEqual([r["page"] for r in self.portal.find_reports("load")],
                         ["/downloads.html"])

    def test_a_page_of_another_host_shows_its_host_until_back_on_the_portal(self):
        shell = self.start_shell(page="/leave.html")
        portal_height = self.portal.find_reports("load")[-1]["height"]
        shell.click(self.portal, 60, 40)
        other = self.portal.wait_report("load", page="/elsewhere.html")
        self.assertEqual(other["_host"], OTHER.split("//")[1])
        # The bar above the page takes some of its height; the title stays the product's.
        self.assertLess(other["height"], portal_height)
        self.assertEqual(shell.title(), "KELUNA")
        # "Open in Browser" and then "Back to KELUNA" are the bar's last two buttons, at its
        # right end, just above the page.
        shell._origin = None
        ox, oy = shell.viewport_origin(self.portal)
        x, _, width, _ = shell.geometry()
        self.desktop.xdotool("mousemove", str(x + width - 200), str(oy - 12))
        self.desktop.xdotool("click", "1")
        self.assertEqual(shell.wait_launches(1), [[f"{OTHER}/elsewhere.html"]])
        self.portal.reset()
        self.desktop.xdotool("mousemove", str(x + width - 40), str(oy - 12))
        self.desktop.xdotool("click", "1")
        home = self.portal.wait_report("load", page="/")
        self.assertEqual(home["_host"], PORTAL.split("//")[1])
        self.assertEqual(home["height"], portal_height)
        self.assertEqual(len(shell.launches()), 1)

    def test_a_sign_in_result_stays_out_of_the_engines_files(self):
        for name, headers in [
                ("cacheable", [("Cache-Control", "public, max-age=86400")]),
                ("heuristic", [("Cache-Control", None),
                               ("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT")])]:
            with self.subTest(name):
                self.portal.reset()
                code = f"code-{name}-5f3a9c"

                def root(query, handler, headers=headers):
                    if "code" not in query:
                        return None
                    page = (b'<!doctype html><meta charset="utf-8"><title>Portal</title>'
                            b'<script src="/probe.js"></script><p>signed in</p>')
                    return 200, page, [("Content-Type", "text/html"), *headers]

                self.portal.routes["/"] = root
                try:
                    shell = self.start_shell(wait_page="/")
                    second = subprocess.run(
                        [SHELL, f"com.solvanta.keluna://auth/callback?code={code}#token-{code}"],
                        env=shell.env, capture_output=True, timeout=TIMEOUT)
                    self.assertEqual(second.returncode, 0, second.stderr)
                    self.portal.wait_report("load", search=f"?code={code}")
                    time.sleep(2)
                    shell.stop()
                finally:
                    del self.portal.routes["/"]
                found = subprocess.run(["grep", "-rl", "--", code, self.desktop.env["HOME"]],
                                       capture_output=True, text=True).stdout.split()
                self.assertEqual(found, [])


class Links(ShellTestCase):

    def test_area_svg_and_shadow_root_links_go_to_the_launcher(self):
        shell = self.start_shell(page="/links.html")
        expected = []
        for top, url in [(20, "https://area.example/"), (70, "https://svg.example/"),
                         (120, "https://xlink.example/"), (170, "https://shadow.example/")]:
            shell.click(self.portal, 60, top + 20)
            expected.append([url])
            self.assertEqual(shell.wait_launches(len(expected)), expected)
        time.sleep(0.5)
        self.assertEqual([r["page"] for r in self.portal.find_reports("load")], ["/links.html"])


class Opener(ShellTestCase):

    def test_frames_and_timers_start_no_handler(self):
        shell = self.start_shell(page="/hidden-frames.html")
        self.portal.wait_report("done")
        time.sleep(1)
        self.assertEqual(shell.launches(), [])
        # The authorisation path of another host is just that host's page: its frame shows it.
        self.assertIn(("127.0.0.2", "/auth/v1/authorize?frame=other"),
                      [(r["host"].split(":")[0], r["target"]) for r in self.portal.requests])
        self.assertEqual([r["page"] for r in self.portal.find_reports("load")],
                         ["/hidden-frames.html"])

    def test_a_slow_launcher_leaves_the_window_answering(self):
        shell = self.start_shell(page="/opener.html", env={"KELUNA_TEST_LAUNCH_SLEEP": "10"})
        shell.click(self.portal, 60, 190)
        time.sleep(0.5)  # the launcher is running now
        started = time.monotonic()
        second = subprocess.run([SHELL, "com.solvanta.keluna://auth/callback?code=quick"],
                                env=shell.env, capture_output=True, timeout=TIMEOUT)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.portal.wait_report("load", search="?code=quick")
        self.assertLess(time.monotonic() - started, 5)
        self.assertEqual(shell.wait_launches(1, timeout=15),
                         [["https://user:pw@elsewhere.example/path?token=SECRET-42#frag-SECRET"]])

    def test_a_window_open_loop_is_bounded(self):
        shell = self.start_shell(page="/opener.html")
        shell.click(self.portal, 60, 40)
        looped = self.portal.wait_report("looped", timeout=120)
        self.assertEqual(looped["nulls"], 10000)
        dropped = wait_until(lambda: [line for line in shell.stderr_lines() if "dropped" in line],
                             what="the message on dropped requests")
        time.sleep(3)
        launched = len(shell.launches())
        counts = [int(word) for line in dropped for word in line.split() if word.isdigit()]
        self.assertEqual(launched + sum(counts), 10000, dropped)
        self.assertLessEqual(launched, 9 + 4 * 60)
        self.assertLess(launched, 100)
        for line in dropped:
            self.assertRegex(line, r"^too many requests to open links: \d+ dropped$")

    def test_the_applications_own_scheme_is_not_handed_to_the_system(self):
        shell = self.start_shell(page="/opener.html")
        shell.click(self.portal, 60, 90)
        self.portal.wait_report("own-scheme")
        time.sleep(1.5)
        self.assertEqual(shell.launches(), [])
        self.assertNotIn("/?code=ATTACKER", self.portal.paths())

    def test_mail_links_lose_their_attachments(self):
        shell = self.start_shell(page="/opener.html")
        shell.click(self.portal, 60, 140)
        self.assertEqual(shell.wait_launches(1), [["mailto:desk@solvanta.com?subject=Hi"]])

    def test_a_failing_launchers_message_keeps_the_secrets_out(self):
        shell = self.start_shell(page="/opener.html", env={"KELUNA_TEST_LAUNCH_EXIT": "3"})
        shell.click(self.portal, 60, 190)
        shell.wait_launches(1)
        launcher = os.path.join(os.path.dirname(os.path.abspath(__file__)), "record-launcher")
        line = wait_until(shell.stderr_lines, what="the message")
        self.assertEqual(line, [
            "could not open https://elsewhere.example/path in the default browser: "
            f'Launcher "{launcher}" "https://elsewhere.example/path" failed with exit status 3'])
        self.assertNotIn("SECRET", shell.stderr())
        self.assertNotIn("pw@", shell.stderr())


if __name__ == "__main__":
    unittest.main()
