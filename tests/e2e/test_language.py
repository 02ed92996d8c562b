"""The shell in the person's language: started under a German or a French locale, every text of
its own that a person meets (the menus, the About and Site Permissions dialogs, the permission
bar, the bar above another site's page, the downloads entry and its list, the Find bar, the
page's context menu and the error page) is in that language, as a screen reader reads it over
AT-SPI; none is left in English, and none is unknown to the catalogues.

The locales are the test's own: made with localedef from Debian's locale definitions (the
locales package) into a folder the shell is pointed at (LOCPATH), so that LANG=de_DE.UTF-8 works
on a machine where no one generated it, without root."""

import gettext
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

import screen_reader
from harness import OTHER, PORT, SHELL, Desktop, Shell, ShellTestCase, wait_until
from notifications import SYSTEM_PYTHON

HERE = os.path.dirname(os.path.abspath(__file__))
PO_DIR = os.path.join(HERE, "..", "..", "po")
sys.path.insert(0, os.path.join(HERE, "..", "language"))
from check_catalogues import read_catalogue  # noqa: E402  (the catalogues' own reader)

PRODUCT = "KELUNA"
# Names that are the same in every language: the product's, and the application's identifier
# (the accessible application's name).
NAMES = {PRODUCT, "com.solvanta.keluna.desktop"}
PLACEHOLDER = re.compile(r"\\\{[a-z_]+\\\}")


def shown(text):
    """A text as GTK shows it: without its mnemonic's mark."""
    return re.sub(r"_(?=[^\W_])", "", text)


def pattern(text):
    """A catalogue's text as a pattern of what is shown, each placeholder any text."""
    return PLACEHOLDER.sub(".+", re.escape(shown(text)))


class Catalogue:
    """What the shell shows in one language: its catalogue's translations (each beside the
    English text it translates), and the toolkit's and the engine's translations, which their
    own windows and items show."""

    def __init__(self, language):
        self.entries = {}       # English text -> its translation's forms
        self.english = []       # patterns of the English texts
        self.translations = []  # patterns of their translations
        for entry in read_catalogue(os.path.join(PO_DIR, language + ".po")):
            if not entry.msgid:
                continue
            forms = [text for _, text in sorted(entry.strings.items())]
            self.entries[entry.msgid] = forms
            self.english += [re.compile(pattern(t)) for t in [entry.msgid, entry.plural] if t]
            self.translations += [re.compile(pattern(t)) for t in forms]
        self.others = set()          # the toolkit's and the engine's translations
        self.engine_english = set()  # the engine's own English texts
        for domain in ("gtk40", "WebKitGTK-6.0"):
            path = f"/usr/share/locale/{language}/LC_MESSAGES/{domain}.mo"
            if os.path.exists(path):
                with open(path, "rb") as f:
                    catalogue = gettext.GNUTranslations(f)._catalog
                self.others |= {shown(text) for text in catalogue.values()}
                if domain.startswith("WebKit"):
                    # Keys: the text, after its context and "\x04" if it has one; a plural
                    # form's key is (text, form).
                    self.engine_english |= {shown(key if isinstance(key, str) else key[0])
                                            .split("\x04")[-1] for key in catalogue}

    def __call__(self, text, form=0, **values):
        """The translation of `text` as the shell shows it, its placeholders filled."""
        translated = shown(self.entries[text][form])
        for name, value in values.items():
            translated = translated.replace("{" + name + "}", str(value))
        return translated

    def unexplained(self, texts, data=()):
        """The texts that are neither a translation (the shell's, the toolkit's or the engine's)
        nor the given data (names, hosts, numbers): each with what it is. A text of the shell's
        in English is one, whatever the toolkit's catalogue holds."""
        found = []
        for text in texts:
            if (not text or text in data or re.fullmatch(r"(Gtk|WebKit)[A-Za-z]+", text)
                    or any(p.fullmatch(text) for p in self.translations)):
                continue
            if any(p.fullmatch(text) for p in self.english):
                found.append(f"{text!r} (English)")
            elif text not in self.others:
                found.append(f"{text!r} (in no catalogue)")
        return found


def make_locale(folder, name):
    """Makes the locale `name` ("de_DE.UTF-8") in `folder`, from Debian's definitions."""
    source, charset = name.split(".")
    made = subprocess.run(["localedef", "--quiet", "-i", source, "-f", charset,
                           os.path.join(folder, name)], capture_output=True, text=True)
    if not os.path.isdir(os.path.join(folder, name, "LC_MESSAGES")):
        raise AssertionError(f"localedef could not make {name} (the locales package, in the "
                             f"Makefile's PACKAGES, holds its definition): {made.stderr}")


class Language(ShellTestCase):
    """The checks, for the language a subclass names."""

    language = None  # "de"
    locale = None    # "de_DE.UTF-8"

    @classmethod
    def setUpClass(cls):
        if cls.language is None:
            raise unittest.SkipTest("the checks run for the languages below")
        if not os.access(SYSTEM_PYTHON, os.X_OK):
            raise unittest.SkipTest("Debian's python3 is not installed")
        super().setUpClass()
        cls.locales = tempfile.mkdtemp(prefix="locales-", dir=cls.desktop.tmp)
        make_locale(cls.locales, cls.locale)
        cls.tr = Catalogue(cls.language)

    def environment(self):
        return dict(screen_reader.ENV, LOCPATH=self.locales, LANG=self.locale)

    def start(self, page, **kwargs):
        return self.start_shell(page=page, env=self.environment(), **kwargs)

    def assert_all_translated(self, texts, *data):
        self.assertEqual(self.tr.unexplained(texts, set(data) | NAMES), [], texts)

    def test_menus_and_dialogs(self):
        shell = self.start("/index.html")
        tr = self.tr
        titles = [tr("File"), tr("Edit"), tr("View"), tr("Window"), tr("Help")]
        bar = wait_until(lambda: all(t in screen_reader.texts(shell) for t in titles)
                         and screen_reader.texts(shell), what="the menu bar")
        self.assert_all_translated(bar)
        # Each menu, opened from the keyboard: F10 opens the first, Right the next.
        shell.key("F10")
        menus = []
        for title in [PRODUCT] + titles:
            time.sleep(0.5)
            items = [name for role, name in screen_reader.items(shell) if role == "menu item"]
            menus.append(items)
            shell.key("Right", activate=False)
        self.assertIn(tr("About {product}", product=PRODUCT), menus[0])
        self.assertIn(tr("Quit {product}", product=PRODUCT), menus[0])
        self.assertIn(tr("Site Permissions…"), menus[0])
        self.assertIn(tr("Show Downloads"), menus[3])
        self.assertIn(tr("Zoom"), menus[4])
        self.assert_all_translated([item for items in menus for item in items])
        shell.key("Escape", activate=False)

        # The About dialog: the application menu's first item.
        shell.key("F10")
        time.sleep(0.3)
        shell.key("Return", activate=False)
        about = wait_until(lambda: tr("KELUNA desktop shell") in screen_reader.texts(shell)
                           and screen_reader.texts(shell), what="the About dialog")
        self.assertIn(tr("About {product}", product=PRODUCT), about)
        self.assert_all_translated(about, "0.1.0", "https://keluna.solvanta.com/",
                                   "Copyright © 2026 Solvanta")
        shell.key("Escape", activate=False)
        wait_until(lambda: tr("KELUNA desktop shell") not in screen_reader.texts(shell),
                   what="the About dialog to close")

        # Site Permissions, the second.
        shell.key("F10")
        for key in ("Down", "Return"):
            time.sleep(0.3)
            shell.key(key, activate=False)
        dialog = wait_until(lambda: tr("No answers are remembered.") in screen_reader.texts(shell)
                            and screen_reader.texts(shell), what="the site permissions")
        self.assertIn(tr("Site Permissions"), dialog)
        self.assert_all_translated(dialog)

    def test_permission_bar_and_the_answer_listed(self):
        state = os.path.join(self.desktop.env["HOME"],
                             ".local/state/com.solvanta.keluna.desktop/site-permissions")
        if os.path.exists(state):
            os.remove(state)
        shell = self.start("/permissions.html")
        self.portal.wait_report("permissions")
        shell.key("a")
        question = self.tr("{product} wants to show notifications", product=PRODUCT)
        bar = wait_until(lambda: question in screen_reader.texts(shell)
                         and screen_reader.items(shell), what="the bar")
        for button in (self.tr("Block"), self.tr("Allow"), self.tr("Not now")):
            self.assertIn(("push button", button), bar)
        self.assert_all_translated([text for _, text in bar])

        # The answer, as Site Permissions lists it.
        screen_reader.press(shell, "push button", self.tr("Block"))
        self.portal.wait_report("asked", result="denied")
        shell.key("F10")
        for key in ("Down", "Return"):
            time.sleep(0.3)
            shell.key(key, activate=False)
        blocked = self.tr("Notifications: Blocked")
        listed = wait_until(lambda: blocked in screen_reader.texts(shell)
                            and screen_reader.items(shell), what="the site permissions")
        origin = f"http://127.0.0.1:{PORT}"
        self.assertIn(("push button", self.tr("Reset Notifications for {origin}", origin=origin)),
                      listed)
        self.assert_all_translated([text for _, text in listed], origin)

    def test_another_sites_bar(self):
        shell = self.start(f"{OTHER}/elsewhere.html")
        host = OTHER.split("//")[1]
        secure = self.tr("Not secure — {host}", host=host)
        bar = wait_until(lambda: secure in screen_reader.texts(shell)
                         and screen_reader.items(shell), what="the bar")
        self.assertIn(("push button", self.tr("Open in Browser")), bar)
        self.assertIn(("push button", self.tr("Back to {product}", product=PRODUCT)), bar)
        self.assert_all_translated([text for _, text in bar], host)

    def test_downloads_and_the_find_bar(self):
        shell = self.start("/downloads.html")
        shell.click(self.portal, 60, 40)
        saved = self.tr("Saved “{file}”", file="report.txt")
        count = self.tr("{count} download", 0, count=1)
        entry = wait_until(lambda: saved in screen_reader.texts(shell)
                           and screen_reader.texts(shell), what="the downloads entry")
        self.assertIn(count, entry)
        shell.key("ctrl+shift+y")
        listed = wait_until(lambda: ("push button", self.tr("Open")) in screen_reader.items(shell)
                            and screen_reader.items(shell), what="the list")
        self.assertIn(("push button", self.tr("Show in folder")), listed)
        self.assert_all_translated([text for _, text in listed])

        shell.key("Escape")
        shell.key("ctrl+f")
        shell.key("z", "q", "x", activate=False)
        none = self.tr("No matches")
        found = wait_until(lambda: none in screen_reader.texts(shell)
                           and screen_reader.texts(shell), what="the Find bar's count")
        self.assert_all_translated(found, "zqx")
        # The buttons' tooltips, with their keys as the toolkit names them.
        tooltips = screen_reader.descriptions(shell)
        self.assertTrue(any(re.fullmatch(pattern(self.tr("Previous match ({key})")), text)
                            for text in tooltips), tooltips)
        self.assert_all_translated(tooltips)

    def test_context_menu(self):
        shell = self.start("/context-menu.html")
        opened = None
        for _ in range(3):
            shell.click(self.portal, 60, 140, button=3)
            try:
                opened = wait_until(
                    lambda: self.tr("Open Link in New _Window") in screen_reader.texts(shell)
                    and screen_reader.texts(shell), timeout=5, what="the context menu")
                break
            except AssertionError:
                pass
        self.assertIsNotNone(opened, "the context menu did not open")
        self.assertIn(self.tr("_Download Linked File"), opened)
        # The items the shell leaves as they are ("Copy Link Location") are the engine's, named
        # by its web process, whose sandbox does not see the test's own locale folder: on a
        # machine with the locale installed they come from the engine's catalogue.
        self.assert_all_translated(opened, *self.tr.engine_english)


class German(Language):
    language = "de"
    locale = "de_DE.UTF-8"


class French(Language):
    language = "fr"
    locale = "fr_FR.UTF-8"


class ErrorPage(unittest.TestCase):
    """The shell's own error page, in each language: the portal is not there."""

    @classmethod
    def setUpClass(cls):
        if not SHELL or not os.access(SHELL, os.X_OK):
            raise unittest.SkipTest("KELUNA_TEST_SHELL does not name the test build of the shell")
        if not os.access(SYSTEM_PYTHON, os.X_OK):
            raise unittest.SkipTest("Debian's python3 is not installed")
        cls.desktop = Desktop()
        cls.locales = tempfile.mkdtemp(prefix="locales-", dir=cls.desktop.tmp)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def test_the_error_page_speaks_the_persons_language(self):
        for language, locale in (("de", "de_DE.UTF-8"), ("fr", "fr_FR.UTF-8")):
            with self.subTest(language):
                make_locale(self.locales, locale)
                tr = Catalogue(language)
                shell = Shell(self.desktop, env=dict(screen_reader.ENV, LOCPATH=self.locales,
                                                     LANG=locale))
                try:
                    refused = tr("The server refused the connection.")
                    page = wait_until(lambda: refused in screen_reader.page_texts(shell)
                                      and screen_reader.page_texts(shell), timeout=30,
                                      what="the error page")
                    for text in (tr("Server"), tr("Address"), tr("Try again")):
                        self.assertIn(text, page)
                    self.assertEqual(tr.unexplained(page, NAMES | {
                        "127.0.0.1", f"http://127.0.0.1:{PORT}/"}), [], page)
                    # Standard error stays English, for logs and bug reports.
                    self.assertIn(f"could not load http://127.0.0.1:{PORT}/: connection refused",
                                  shell.stderr())
                finally:
                    shell.stop()


class Installed(ShellTestCase):
    """An installation finds its catalogues where it put them, relative to itself, under any
    prefix: the shell installed into a folder of the test's own, started under German."""

    def test_an_installed_shell_finds_its_catalogues(self):
        build = os.path.normpath(os.path.join(os.environ.get("KELUNA_TEST_BIN", ""), "..", ".."))
        if not os.path.isfile(os.path.join(build, "cmake_install.cmake")):
            self.skipTest("KELUNA_TEST_BIN does not name the build's tests/e2e folder")
        prefix = os.path.join(self.desktop.tmp, "installed")
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                       capture_output=True)
        tr = Catalogue("de")
        # The production shell: its portal is not reachable here, its menus are there all the
        # same.
        shell = self.start_shell(binary=os.path.join(prefix, "bin", "keluna"),
                                 env=dict(screen_reader.ENV, LANGUAGE="de", LANG="C.UTF-8"))
        wait_until(lambda: tr("File") in screen_reader.texts(shell), what="the German menus")


class LanguageAlone(ShellTestCase):
    """LANGUAGE chooses the language with the C library's UTF-8 locale, which every machine
    has: no locale to make."""

    def test_language_alone_chooses_the_texts(self):
        tr = Catalogue("de")
        shell = self.start_shell(page="/index.html",
                                 env=dict(screen_reader.ENV, LANGUAGE="de", LANG="C.UTF-8"))
        wait_until(lambda: tr("File") in screen_reader.texts(shell), what="the German menus")


if __name__ == "__main__":
    unittest.main()
