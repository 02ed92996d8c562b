"""Pages that attack the window's bounds, served as an attacker would: frames that ride the
top-level page's load, frames and timers that reach for sign-in addresses, downloads cut off or
smuggled in, a context menu that would go around the rules, pages that would hide where the
person is, and folders in every state a home folder can be in."""

import glob
import os
import shutil
import socket
import stat
import time
import unittest

from harness import OTHER, PORT, PORTAL, ShellTestCase, recording_program, umask, wait_until
from test_contained import DownloadFolder, attachment as portal_attachment

APP_ID = "com.solvanta.keluna.desktop"


def slow(query, handler):
    time.sleep(float(query.get("seconds", ["5"])[0]))
    page = b'<!doctype html><meta charset="utf-8"><script src="/probe.js"></script><p>slow</p>'
    return 200, page, [("Content-Type", "text/html")]


def attachment(query, handler):
    if "cut" not in query:
        return portal_attachment(query, handler)
    # Announces 100,000 bytes, sends 1,000 and closes the connection, as an HTTP/1.0 server or
    # a "Connection: close" answer may.
    name = query.get("name", ["file.bin"])[0]
    handler.protocol_version = "HTTP/1.0"
    handler.send_response(200)
    handler.send_header("Content-Type", "application/pdf")
    handler.send_header("Content-Disposition", f'attachment; filename="{name}"')
    handler.send_header("Content-Length", "100000")
    handler.send_header("Connection", "close")
    handler.end_headers()
    handler.wfile.write(b"x" * 1000)
    handler.wfile.flush()
    handler.close_connection = True
    handler.connection.shutdown(socket.SHUT_RDWR)
    return "answered"


class Frames(ShellTestCase):
    """Which frame asked: only what the engine knows counts, never what a page can shape."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.portal.routes["/slow"] = slow

    def test_frames_riding_the_top_pages_load_start_no_handler(self):
        # The top-level page's load is sent by the frame (no Referer) or started by the portal
        # page itself; either way the frames' redirects to tel: are theirs.
        for page in ["/hostile-frames.html", "/hostile-frames.html?self"]:
            with self.subTest(page):
                shell = self.start_shell(page=page)
                self.portal.wait_report("load", page="/slow", timeout=30)
                time.sleep(1)
                self.assertEqual(shell.launches(), [])
                shell.stop()

    def test_frames_reaching_for_sign_in_addresses_start_no_browser(self):
        shell = self.start_shell(page="/hostile-sign-in.html")
        self.portal.wait_report("done")
        time.sleep(1.5)
        self.assertEqual(shell.launches(), [])
        # The other host's authorisation path is just that host's page, in its frame.
        self.assertTrue(any(r["host"].startswith("127.0.0.2") and
                            r["path"] == "/auth/v1/authorize" for r in self.portal.requests))

    def test_the_portals_own_redirect_to_sign_in_still_goes_out(self):
        # The start page's load, redirected by the portal: the user's sign-in still works.
        self.portal.start_page = "/redirect?to=%2Fauth%2Fv1%2Fauthorize%3Fvia%3Dstart"
        shell = self.start_shell()
        self.assertEqual(shell.wait_launches(1), [[f"{PORTAL}/auth/v1/authorize?via=start"]])


class Downloads(DownloadFolder, ShellTestCase):
    """Only whole files the user asked the portal for are saved."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.portal.routes["/attachment"] = attachment

    def test_a_cut_off_download_is_not_saved(self):
        shell = self.start_shell(page="/hostile-downloads.html")
        shell.click(self.portal, 60, 40)
        wait_until(lambda: any(r["path"] == "/attachment" for r in self.portal.requests),
                   what="the download's request")
        line = wait_until(shell.stderr_lines, what="the failure's line")
        self.assertEqual(line, ["could not save cut.pdf: the connection ended before all of it "
                                "arrived"])
        self.assertEqual(self.folder(), {})

    def test_downloads_from_frames_and_through_other_origins_are_refused(self):
        shell = self.start_shell(page="/hostile-downloads.html")
        shell.click(self.portal, 60, 90)     # a portal link bounced through another origin
        wait_until(lambda: any(r["path"] == "/attachment" for r in self.portal.requests) or
                   shell.stderr_lines(), what="the bounced download")
        time.sleep(1)
        shell.click(self.portal, 60, 150)    # a target=_top link in a frame of another origin
        wait_until(lambda: len([r for r in self.portal.requests
                                if r["path"] == "/attachment"]) >= 2 or
                   len(shell.stderr_lines()) >= 2,
                   what=f"both downloads: {self.portal.paths()} {shell.stderr_lines()}")
        time.sleep(1.5)
        self.assertEqual(self.folder(), {})
        self.assertEqual(shell.stderr_lines(), [
            f"refusing the download of {PORTAL}/attachment: its load passed through another "
            "origin",
            f"refusing the download of {PORTAL}/attachment: no portal page asked for it"])

    def test_leftovers_of_an_earlier_run_are_removed_at_start(self):
        leftover = os.path.join(self.downloads(), ".keluna-download-Ab12Cd")
        os.makedirs(leftover)
        with open(os.path.join(leftover, "partial"), "wb") as f:
            f.write(b"half of a file")
        with open(os.path.join(self.downloads(), "mine.txt"), "wb") as f:
            f.write(b"mine")
        self.start_shell(page="/hostile-downloads.html")
        wait_until(lambda: not os.path.exists(leftover), timeout=5, what="the leftover to go")
        self.assertEqual(self.folder(), {"mine.txt": b"mine"})


class ContextMenu(DownloadFolder, ShellTestCase):
    """The page's menu, opened with a real right click and used over AT-SPI as a screen reader
    would: its items take the roads of a click."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.portal.routes["/attachment"] = attachment

    def open_menu(self, shell, top):
        """Right-clicks the link at `top` on /context-menu.html; gives the menu's items."""

        def items(node):
            found = [node["name"]] if node["role"] == "menu item" else []
            for child in node.get("children", []):
                found += items(child)
            return found

        def menu():
            popovers = []

            def collect(node):
                if node["role"] == "menu" and node["name"] == "GtkPopoverMenu":
                    popovers.append(items(node))
                for child in node.get("children", []):
                    collect(child)
            collect(shell.accessible_tree())
            return popovers and popovers[-1]
        # After an item was chosen over AT-SPI, the menu's pointer grab takes the next click:
        # click again until the menu is there.
        for _ in range(3):
            shell.click(self.portal, 60, top, button=3)
            try:
                return wait_until(menu, timeout=3, what="the page's menu")
            except AssertionError:
                pass
        self.fail("the page's menu did not open")

    def test_its_items_take_the_roads_of_a_click(self):
        shell = self.start_shell(page="/context-menu.html", env={"GTK_A11Y": "atspi"})
        # Another host's page: to the browser; nothing of it can be saved.
        self.assertEqual(self.open_menu(shell, 40),
                         ["Open Link", "Open Link in New Window", "Copy Link Location"])
        shell.press("menu item", "Open Link")
        self.assertEqual(shell.wait_launches(1), [[f"{OTHER}/elsewhere.html"]])
        # A mail link: to the mail handler.
        self.open_menu(shell, 90)
        shell.press("menu item", "Open Link")
        self.assertEqual(shell.wait_launches(2)[1], ["mailto:desk@solvanta.com"])
        # A portal attachment: saved, by either item, as a click on it would.
        self.assertIn("Download Linked File", self.open_menu(shell, 140))
        shell.press("menu item", "Download Linked File")
        wait_until(lambda: "menu.pdf" in self.folder(), what="the first download")
        self.open_menu(shell, 140)
        shell.press("menu item", "Open Link")
        wait_until(lambda: self.folder() == {"menu.pdf": b"attachment menu.pdf\n",
                                             "menu (1).pdf": b"attachment menu.pdf\n"},
                   what=f"both downloads, {self.folder()}")
        # A portal page "in a new window": in the one window.
        self.open_menu(shell, 190)
        shell.press("menu item", "Open Link in New Window")
        page = self.portal.wait_report("load", page="/elsewhere.html")
        self.assertEqual(page["_host"], PORTAL.split("//")[1])
        self.assertEqual(len(shell.launches()), 2)
        self.assertEqual(shell.stderr_lines(), [])


    def test_its_downloads_refuse_what_a_click_would(self):
        # Portal links whose answers send the load to another site's file, or through another
        # site back to a portal file.
        shell = self.start_shell(page="/context-menu.html", env={"GTK_A11Y": "atspi"})
        for top in (240, 290):
            self.open_menu(shell, top)
            shell.press("menu item", "Download Linked File")
            wait_until(lambda: len(shell.stderr_lines()) == (top - 190) // 50,
                       what=f"the refusal of the download at {top}")
        time.sleep(1)
        self.assertEqual(self.folder(), {})
        self.assertEqual(shell.stderr_lines(), [
            f"refusing the download of {OTHER}/attachment: its load passed through another "
            "origin",
            f"refusing the download of {PORTAL}/attachment: its load passed through another "
            "origin"])
        # The page stays, and nothing went elsewhere.
        self.assertEqual([r["page"] for r in self.portal.find_reports("load")],
                         ["/context-menu.html"])
        self.assertEqual(shell.launches(), [])


class HostBar(ShellTestCase):
    """The bar above a page of another site always says which site it is, read as a screen
    reader reads it (AT-SPI)."""

    A11Y = {"GTK_A11Y": "atspi"}

    def bar(self, shell):
        """The bar's label and its "Open in Browser" button, as accessibles; None while the
        bar is hidden (GTK leaves hidden widgets out of the tree)."""
        def find(node):
            children = node.get("children", [])
            if any(c["role"] == "push button" and c["name"] == "Open in Browser"
                   for c in children):
                return ([c for c in children if c["role"] == "label"][0],
                        [c for c in children if c["name"] == "Open in Browser"][0])
            return next(filter(None, map(find, children)), None)
        return find(shell.accessible_tree())

    def test_a_long_host_keeps_not_secure_and_both_its_ends_in_sight(self):
        host = ".".join(["a" * 55, "b" * 55, "c" * 55, "d" * 55]) + ".localhost"
        self.assertGreaterEqual(len(host), 230)
        shell = self.start_shell(page=f"http://{host}:{PORT}/elsewhere.html", env=self.A11Y)
        label, button = wait_until(lambda: self.bar(shell), what="the bar")
        text = label["text"]
        self.assertRegex(text, rf"^Not secure — a+…d+\.localhost:{PORT}$")
        self.assertLessEqual(len(text), len("Not secure — ") + 60)
        # The label is drawn whole, left of the buttons.
        x, _, width, _ = label["extents"]
        self.assertLessEqual(x + width, button["extents"][0])

    def test_pages_without_a_site_of_their_own_are_named_by_their_maker(self):
        # A page of another host that leaves for a page it made, or for about:blank.
        for mode, shown in [("blob", "blob-shown"), ("blank", "left")]:
            with self.subTest(mode):
                self.portal.reset()
                shell = self.start_shell(page=f"{OTHER}/foreign.html?{mode}", env=self.A11Y)
                self.portal.wait_report(shown)
                time.sleep(1)
                found = self.bar(shell)
                self.assertIsNotNone(found, "the bar is hidden")
                self.assertEqual(found[0]["text"], f"Not secure — {OTHER.split('//')[1]}")
                shell.stop()

    def test_an_unknown_scheme_is_refused_as_such(self):
        shell = self.start_shell(page=f"{OTHER}/foreign.html?scheme", env=self.A11Y)
        self.portal.wait_report("left")
        line = wait_until(shell.stderr_lines, what="the failure's line")
        self.assertEqual(line, ["keluna: could not load keluna-test-nothing:anything: "
                                "unsupported address"])
        # The bar still names the page that asked for it.
        self.assertEqual(wait_until(lambda: self.bar(shell), what="the bar")[0]["text"],
                         f"Not secure — {OTHER.split('//')[1]}")


class Folders(ShellTestCase):
    """The window opens on the portal whatever state the user's folders are in."""

    def data_folder(self):
        return os.path.join(self.desktop.env["XDG_DATA_HOME"], APP_ID)

    def tearDown(self):
        super().tearDown()
        path = self.data_folder()
        if os.path.isfile(path):
            os.remove(path)

    def test_a_data_folder_that_is_a_file_leaves_website_data_in_memory(self):
        shutil.rmtree(self.data_folder(), ignore_errors=True)
        with open(self.data_folder(), "wb") as f:
            f.write(b"not a folder")
        shell = self.start_shell(page="/index.html")
        time.sleep(0.5)
        self.assertIsNone(shell.proc.poll())
        lines = shell.stderr_lines()
        self.assertEqual(lines, [
            "keluna: website data is kept in memory for this run only: "
            f"{self.data_folder()} is a file, not a folder"])

    def test_a_damaged_cookie_store_is_kept_aside_and_a_new_one_started(self):
        os.makedirs(self.data_folder(), exist_ok=True)
        store = os.path.join(self.data_folder(), "cookies.sqlite")
        with open(store, "wb") as f:
            f.write(b"this is no database" * 50)
        shell = self.start_shell(page="/index.html")
        kept = glob.glob(store + ".damaged-*")
        self.assertEqual(len(kept), 1)
        with open(kept[0], "rb") as f:
            self.assertEqual(f.read(), b"this is no database" * 50)
        self.assertEqual(shell.stderr_lines(), [
            "keluna: the cookie store could not be read; it was kept as "
            f"{kept[0]} and a new one started"])
        shell.stop()
        # The next start finds the engine's new store sound and says nothing.
        shell = self.start_shell(page="/index.html")
        time.sleep(0.5)
        self.assertEqual(shell.stderr_lines(), [])

    def test_what_the_shell_makes_is_the_users_alone_whatever_the_umask(self):
        home = os.path.join(self.desktop.tmp, "fresh-home")
        env = {"HOME": home,
               "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
               "XDG_CACHE_HOME": os.path.join(home, ".cache"),
               "XDG_STATE_HOME": os.path.join(home, ".local", "state")}
        with umask(0):
            shell = self.start_shell(page="/cookies.html?set", env=env)
        shell.key("ctrl+equal")
        zoom = os.path.join(env["XDG_STATE_HOME"], APP_ID, "zoom")
        wait_until(lambda: os.path.exists(zoom), what="the zoom file")
        time.sleep(1)
        shell.stop()
        wrong = []
        for root, folders, files in os.walk(home):
            for name in folders + files:
                path = os.path.join(root, name)
                # The engine's network process can outlive the window by a moment and close
                # its database journals while the walk runs: a file gone is no file of others.
                try:
                    mode = stat.S_IMODE(os.lstat(path).st_mode)
                except FileNotFoundError:
                    continue
                if mode & 0o077:
                    wrong.append(f"{path[len(home):]} {mode:o}")
        self.assertEqual(wrong, [])

    def test_a_program_the_shell_starts_for_the_user_gets_the_users_umask(self):
        # The shell keeps its own files private; the browser it starts is the user's.
        then, seen = recording_program(self.desktop.tmp, "record-umask", "$(umask)")
        with umask(0o022):
            shell = self.start_shell(page="/routing.html", env={"KELUNA_TEST_LAUNCH_THEN": then})
        shell.click(self.portal, 60, 40)
        shell.wait_launches(1)
        wait_until(lambda: os.path.exists(seen), what="the launched program's umask")
        with open(seen, encoding="utf-8") as f:
            self.assertEqual(f.read().strip(), "0022")

    def test_a_program_the_shell_starts_gets_the_users_environment(self):
        # The switches that keep GL out of the shell's own start are not passed on: a browser
        # the shell starts chooses its drawing for itself, with what the user set.
        then, seen = recording_program(self.desktop.tmp, "record-environment",
                                       "${GDK_DEBUG-unset} ${WEBKIT_DISABLE_DMABUF_RENDERER-unset}")
        for users, expected in (({}, "unset unset"),
                                ({"GDK_DEBUG": "nograbs"}, "nograbs unset")):
            with self.subTest(users=users):
                if os.path.exists(seen):
                    os.remove(seen)
                shell = self.start_shell(page="/routing.html",
                                         env={"KELUNA_TEST_LAUNCH_THEN": then, **users})
                shell.click(self.portal, 60, 40)
                shell.wait_launches(1)
                wait_until(lambda: os.path.exists(seen), what="the launched program's environment")
                with open(seen, encoding="utf-8") as f:
                    self.assertEqual(f.read().strip(), expected)
                shell.stop()


if __name__ == "__main__":
    unittest.main()
