"""A portal page's menus in the window, as a screen reader reads them over AT-SPI (the
desktop's accessibility bus) and as a user chooses from them: the page's menus in place of the
shell's in the menu bar (with the person's own items kept in reach), its items in the shell's
Window and Help menus, and a pop-up over the page. Each choice reaches the page's listener; the
shell's own menus come back when the page goes. A bar of many items that show one large image
changes in place, and costs the window little memory, and nothing once the page has gone."""

import time
import unittest

from harness import ShellTestCase, wait_until
from tray_host import gi_available

SHELL_MENUS = ["KELUNA", "File", "Edit", "View", "Window", "Help"]
KEPT_ITEMS = ["About KELUNA", "Site Permissions\u2026", "Show Downloads", "Quit KELUNA"]
MIB = 1024 * 1024


def resident_bytes(pid):
    """The process's resident memory (VmRSS), in bytes."""
    with open(f"/proc/{pid}/status", encoding="utf-8") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise AssertionError(f"no VmRSS for {pid}")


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

    def open_bookings(self, shell):
        """Opens the page's Bookings menu, after the shell's menu of the person's items."""
        shell.key("F10")
        shell.key("Right", activate=False)
        return self.open_menu(shell, "Bookings")

    def test_a_page_menu_is_the_window_menu_and_its_choices_reach_the_page(self):
        shell = self.start("bar")
        # The page's bar holds none of the person's own items: the shell's menu with them comes
        # first. The page's empty Help menu is not shown.
        wait_until(lambda: self.menu_bar(shell) == ["KELUNA", "Bookings", "Help_desk"],
                   what="the page's menus in the bar")
        shell.key("F10")
        self.assertEqual(self.open_menu(shell, "KELUNA"), KEPT_ITEMS)
        shell.key("Right", activate=False)
        self.assertEqual(self.open_menu(shell, "Bookings"),
                         ["Upcoming", "Show cancelled", "Reload", "Leave"])
        shell.key("Return", activate=False)
        # The page's own key, and a check item chosen as a screen reader does.
        shell.key("ctrl+shift+u")
        self.open_bookings(shell)
        shell.press("menu item", "Show cancelled")
        self.assertEqual(self.chosen(3), [
            {"item": 5, "action": "upcoming", "checked": False, "source": "menu_bar"},
            {"item": 5, "action": "upcoming", "checked": False, "source": "menu_bar"},
            {"item": 6, "action": "cancelled", "checked": True, "source": "menu_bar"}])

        # The shell's own item runs the shell's action: the page reloads.
        self.open_bookings(shell)
        shell.press("menu item", "Reload")
        wait_until(lambda: len(self.portal.find_reports("menus")) == 2, what="the reload")
        # The page leaves; its menus go with it, and the shell's come back.
        self.open_bookings(shell)
        shell.press("menu item", "Leave")
        self.portal.wait_report("load", page="/links.html")
        wait_until(lambda: self.menu_bar(shell) == SHELL_MENUS, what="the shell's own menus")

    def test_a_pages_items_join_the_shells_window_and_help_menus(self):
        shell = self.start("parts")
        self.assertEqual(self.menu_bar(shell), SHELL_MENUS)
        shell.key("F10")
        shell.key("Left", activate=False)
        # Help holds the shell's items before the page's: never an empty menu.
        self.assertEqual(self.open_menu(shell, "Help"),
                         ["KELUNA Website", "About KELUNA", "Guide"])
        shell.press("menu item", "Guide")
        shell.key("F10")
        shell.key("Left", "Left", activate=False)
        self.assertEqual(self.open_menu(shell, "Window"),
                         ["Minimize", "Zoom", "Close Window", "Call us"])
        shell.press("menu item", "Call us")
        self.assertEqual([c["action"] for c in self.chosen(2)], ["guide", "call"])
        # The application's website opens as a page of another site does: in the browser.
        shell.key("F10")
        shell.key("Left", activate=False)
        self.open_menu(shell, "Help")
        shell.press("menu item", "KELUNA Website")
        self.assertEqual(shell.wait_launches(1)[-1][-1], "https://keluna.solvanta.com/")

    def test_a_popup_over_the_page_is_chosen_from(self):
        shell = self.start("popup")
        time.sleep(0.5)
        shell.key("Down", "Return", activate=False)
        self.assertEqual(self.chosen(1), [
            {"item": 6, "action": "cancelled", "checked": True, "source": "popup"}])


    def test_a_bar_of_many_items_with_one_icon_changes_in_place(self):
        # Memory is read, not time: the resident memory of the shell's own process (its menus
        # are there) at each step, with bounds far above what the bar costs and far below what
        # a copy of the image for each item (4 MiB each, 127 of them) would. The first bar a
        # window shows brings GTK's menus into memory for good; the second is measured.
        shell = self.start_shell(page="/page-menus.html?icons&changes=100")

        def cycle(number, rounds):
            wait_until(lambda: len(self.portal.find_reports("ready")) >= number,
                       what="the page")
            time.sleep(3)
            before = resident_bytes(shell.proc.pid)
            shell.key("m")
            wait_until(lambda: len(self.portal.find_reports("menus")) >= number, timeout=60,
                       what="the page's bar")
            shown = resident_bytes(shell.proc.pid)
            changed = []
            for _ in range(rounds):
                count = len(self.portal.find_reports("changed"))
                shell.key("n")
                wait_until(lambda: len(self.portal.find_reports("changed")) > count,
                           timeout=60, what="the page's changes")
                changed.append(resident_bytes(shell.proc.pid))
            # The page goes (a reload is a new document), and with it what its menus held.
            shell.key("F5")
            wait_until(lambda: len(self.portal.find_reports("ready")) > number, what="the reload")
            time.sleep(3)
            return before, shown, changed, resident_bytes(shell.proc.pid)

        cycle(1, 1)
        before, shown, changed, after = cycle(2, 3)
        figures = (f"before {before / MIB:.1f} MiB, with the bar {shown / MIB:.1f} MiB, after "
                   f"100, 200, 300 changes {[round(c / MIB, 1) for c in changed]} MiB, once the "
                   f"page has gone {after / MIB:.1f} MiB")
        self.assertLess(shown - before, 32 * MIB, figures)
        # Each change of a text changes one item: 300 of them hold no more than 100.
        self.assertLess(changed[2] - changed[0], 16 * MIB, figures)
        self.assertLess(after - before, 16 * MIB, figures)

if __name__ == "__main__":
    unittest.main()
