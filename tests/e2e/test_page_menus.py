"""A portal page's menus in the window, as a screen reader reads them over AT-SPI (the
desktop's accessibility bus) and as a user chooses from them: the page's menus in place of the
shell's in the menu bar, its items in the shell's Window and Help menus, and a pop-up over the
page. Each choice reaches the page's listener; the shell's own menus come back when the page
goes."""

import time
import unittest

from harness import ShellTestCase, wait_until
from tray_host import gi_available

SHELL_MENUS = ["KELUNA", "File", "Edit", "View", "Window", "Help"]


def find_all(node, role):
    if node["role"] == role:
        yield node
    for child in node.get("children", []):
        yield from find_all(child, role)


class PageMenus(ShellTestCase):

    def setUp(self):
        if not gi_available():
            self.skipTest("needs Debian's python3-gi and the AT-SPI bindings")
        super().setUp()

    def start(self, query):
        shell = self.start_shell(page="/page-menus.html?" + query, env={"GTK_A11Y": "atspi"})
        self.portal.wait_report("menus")
        return shell

    def menu_bar(self, shell):
        """The names of the menu bar's menus."""
        [bar] = find_all(shell.accessible_tree(), "menu bar")
        return [child["name"] for child in bar.get("children", []) if child["role"] == "menu item"]

    def open_menu(self, shell, title):
        """The names of the items of the menu `title` of the bar, once it is open."""
        def items():
            for menu in find_all(shell.accessible_tree(), "menu item"):
                if menu["name"] == title:
                    return [n["name"] for n in find_all(menu, "menu item") if n is not menu]
            return None
        return wait_until(items, what=f"the menu {title}")

    def chosen(self, count):
        """The payloads of the page's first `count` choices."""
        return [r["payload"] for r in wait_until(
            lambda: len(self.portal.find_reports("chosen")) >= count
            and self.portal.find_reports("chosen"), what=f"{count} choice(s)")]

    def test_a_page_menu_is_the_window_menu_and_its_choices_reach_the_page(self):
        shell = self.start("bar")
        wait_until(lambda: self.menu_bar(shell) == ["Bookings", "Help_desk"],
                   what="the page's menus in the bar")
        # The menu bar's first menu opens on its first item.
        shell.key("F10")
        self.assertEqual(self.open_menu(shell, "Bookings"),
                         ["Upcoming", "Show cancelled", "Reload", "Leave"])
        shell.key("Return", activate=False)
        # The page's own key, and a check item chosen as a screen reader does.
        shell.key("ctrl+shift+u")
        shell.key("F10")
        self.open_menu(shell, "Bookings")
        shell.press("menu item", "Show cancelled")
        self.assertEqual(self.chosen(3), [
            {"item": 5, "action": "upcoming", "checked": False, "source": "menu_bar"},
            {"item": 5, "action": "upcoming", "checked": False, "source": "menu_bar"},
            {"item": 6, "action": "cancelled", "checked": True, "source": "menu_bar"}])

        # The shell's own item runs the shell's action: the page reloads.
        shell.key("F10")
        self.open_menu(shell, "Bookings")
        shell.press("menu item", "Reload")
        wait_until(lambda: len(self.portal.find_reports("menus")) == 2, what="the reload")
        # The page leaves; its menus go with it, and the shell's come back.
        shell.key("F10")
        self.open_menu(shell, "Bookings")
        shell.press("menu item", "Leave")
        self.portal.wait_report("load", page="/links.html")
        wait_until(lambda: self.menu_bar(shell) == SHELL_MENUS, what="the shell's own menus")

    def test_a_pages_items_join_the_shells_window_and_help_menus(self):
        shell = self.start("parts")
        self.assertEqual(self.menu_bar(shell), SHELL_MENUS)
        shell.key("F10")
        shell.key("Left", activate=False)
        self.assertEqual(self.open_menu(shell, "Help"), ["Guide"])
        shell.press("menu item", "Guide")
        shell.key("F10")
        shell.key("Left", "Left", activate=False)
        self.assertEqual(self.open_menu(shell, "Window"),
                         ["Minimize", "Zoom", "Close Window", "Call us"])
        shell.press("menu item", "Call us")
        self.assertEqual([c["action"] for c in self.chosen(2)], ["guide", "call"])

    def test_a_popup_over_the_page_is_chosen_from(self):
        shell = self.start("popup")
        time.sleep(0.5)
        shell.key("Down", "Return", activate=False)
        self.assertEqual(self.chosen(1), [
            {"item": 6, "action": "cancelled", "checked": True, "source": "popup"}])


if __name__ == "__main__":
    unittest.main()
