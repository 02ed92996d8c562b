"""The shell on a person's desktop: the icon the program carries where it is not installed, and
Debian's own notification daemon (dunst) and panel (xfce4-panel, whose systray shows
StatusNotifierItems), as the package's desktop installs them, started by the test desktop's
session bus or by the test. What a person sees is read from what the daemon holds (dunstctl)
and from screenshots; what a person does is a real click."""

import hashlib
import importlib.util
import json
import os
import shutil
import subprocess
import time
import unittest

import screen_reader
from harness import HERE, ShellTestCase, wait_until
from notifications import SYSTEM_PYTHON, JsonLinesProcess, NotificationService
from tray_host import ItemProcess, gi_available

ICONS = os.path.join(HERE, "..", "..", "bundle", "icons")
ASKS_NOTIFICATIONS = "KELUNA wants to show notifications"


def program_icon():
    """The pixels the program carries: the bundle's 32-pixel icon, RGBA."""
    module = importlib.util.spec_from_file_location("png_to_cpp",
                                                    os.path.join(ICONS, "png_to_cpp.py"))
    png = importlib.util.module_from_spec(module)
    module.loader.exec_module(png)
    with open(os.path.join(ICONS, "32x32.png"), "rb") as f:
        width, height, pixels = png.decode_rgba8(f.read())
    return width, height, bytes(pixels)


def install_icon(desktop):
    """Puts the application's icon where the package puts it, in the user's icon theme."""
    icons = os.path.join(desktop.env["XDG_DATA_HOME"], "icons", "hicolor", "128x128", "apps")
    os.makedirs(icons, exist_ok=True)
    shutil.copy(os.path.join(ICONS, "128x128.png"),
                os.path.join(icons, "com.solvanta.keluna.desktop.png"))


def uninstall_icon(desktop):
    shutil.rmtree(os.path.join(desktop.env["XDG_DATA_HOME"], "icons"), ignore_errors=True)


def allow_notifications(test, shell):
    """The person allows the portal's notifications in the bar (pressed over AT-SPI)."""
    test.portal.wait_report("permissions")
    shell.key("a")
    wait_until(lambda: ASKS_NOTIFICATIONS in screen_reader.texts(shell), what="the bar")
    screen_reader.press(shell, "push button", "Allow")
    test.portal.wait_report("asked", result="granted")


def forget_permissions(desktop):
    state = os.path.join(desktop.env["HOME"],
                         ".local/state/com.solvanta.keluna.desktop/site-permissions")
    if os.path.exists(state):
        os.remove(state)


@unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
class NotificationIcon(ShellTestCase):
    """The notification's icon as the service receives it (the test's own service, which shows
    the exact pixels)."""

    def test_the_icon_travels_as_pixels_where_the_desktop_does_not_know_its_name(self):
        width, height, pixels = program_icon()
        for installed in (False, True):
            with self.subTest(installed=installed):
                forget_permissions(self.desktop)
                (install_icon if installed else uninstall_icon)(self.desktop)
                self.addCleanup(uninstall_icon, self.desktop)
                service = NotificationService(self.desktop)
                self.addCleanup(service.stop)
                self.portal.reset()
                shell = self.start_shell(page="/permissions.html", env=screen_reader.ENV)
                allow_notifications(self, shell)
                shell.key("n")
                note = service.wait_call("Notify", summary="Booking confirmed")
                self.assertEqual(note["app_icon"], "com.solvanta.keluna.desktop")
                if installed:
                    self.assertNotIn("image-data", note["hints"])
                else:
                    self.assertEqual(note["hints"]["image-data"], [
                        width, height, width * 4, True, 8, 4,
                        {"bytes": len(pixels), "sha256": hashlib.sha256(pixels).hexdigest()}])
                shell.stop()
                service.stop()


def image_position(image, part, threshold=0.05):
    """Where `part` is in `image` (ImageMagick's subimage search): (x, y), or None where
    nothing in it differs from `part` by less than `threshold` (RMSE, 0 to 1)."""
    found = subprocess.run(["compare", "-metric", "RMSE", "-subimage-search", image, part,
                            "null:"], capture_output=True, text=True)
    # "1234.5 (0.0188) @ 12,34"
    words = found.stderr.split()
    if "@" not in words or not words[1].startswith("("):
        return None
    if float(words[1].strip("()")) > threshold:
        return None
    x, y = words[words.index("@") + 1].split(",")
    return int(x), int(y)


def geometry(desktop, window):
    """An X window's place and size on the screen: x, y, width, height."""
    values = dict(line.split("=", 1) for line in
                  desktop.xdotool("getwindowgeometry", "--shell", window).splitlines())
    return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def pixel(image, x, y):
    return subprocess.run(["convert", image, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"],
                          check=True, capture_output=True, text=True).stdout


@unittest.skipUnless(shutil.which("dunst") and shutil.which("dunstctl"), "dunst is not installed")
@unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
class RealNotificationDaemon(ShellTestCase):
    """Debian's dunst, as the session bus starts it at the first notification, with its own
    settings (a middle click runs a notification's action)."""

    services = ("org.knopwob.dunst",)

    def dunstctl(self, *args):
        return subprocess.run(["dunstctl", *args], env=self.desktop.env, capture_output=True,
                              text=True, timeout=10).stdout

    def dunst_window(self):
        found = self.desktop.xdotool("search", "--onlyvisible", "--class", "Dunst", check=False)
        return found.split()[0] if found else None

    def test_a_notification_shows_with_its_text_and_icon_and_a_click_raises_the_window(self):
        forget_permissions(self.desktop)
        uninstall_icon(self.desktop)
        shell = self.start_shell(page="/permissions.html", env=screen_reader.ENV)
        allow_notifications(self, shell)
        # The page shows its notification from a key, which the window takes once more.
        shell.key("n")
        self.desktop.xdotool("windowminimize", "--sync", shell.window())
        window = wait_until(self.dunst_window, what="dunst's notification")
        wait_until(lambda: self.dunstctl("count", "displayed").strip() == "1",
                   what="one notification on show")
        # Its icon: the program's pixels (not installed here), drawn in dunst's window.
        shot = os.path.join(self.desktop.tmp, "dunst.png")
        subprocess.run(["import", "-display", self.desktop.display, "-window", window, shot],
                       check=True, capture_output=True)
        size = subprocess.run(["identify", "-format", "%w %h", shot], check=True,
                              capture_output=True, text=True).stdout.split()
        background = pixel(shot, int(size[0]) - 8, int(size[1]) // 2)
        icon = os.path.join(self.desktop.tmp, "icon-on-dunst.png")
        subprocess.run(["convert", os.path.join(ICONS, "32x32.png"), "-background",
                        background, "-flatten", "PNG32:" + icon], check=True,
                       capture_output=True)
        self.assertIsNotNone(image_position(shot, icon, 0.1),
                             "the program's icon is not in dunst's notification")
        # A middle click runs its action (dunst's default settings): the window comes back and
        # the page hears the click.
        x, y, width, height = geometry(self.desktop, window)
        self.desktop.xdotool("mousemove", str(x + width // 2), str(y + height // 2))
        self.desktop.xdotool("click", "2")
        self.portal.wait_report("notification", type="click", title="Booking confirmed")
        wait_until(lambda: self.desktop.xdotool("getactivewindow", check=False) == shell.window(),
                   what="the window to be raised")
        # Closed by the click, it is in dunst's history: its text, under the application's name.
        history = json.loads(self.dunstctl("history"))["data"][0]
        self.assertEqual([(n["appname"]["data"], n["summary"]["data"], n["body"]["data"])
                          for n in history],
                         [("KELUNA", "Booking confirmed", "Room 4 at 10:00")])


@unittest.skipUnless(os.access(SYSTEM_PYTHON, os.X_OK), "Debian's python3 is not installed")
class DesktopColourScheme(ShellTestCase):
    """The desktop's dark or light setting, from a stand-in settings portal on the test's bus
    (settings_portal.py), and GTK's own preference where the portal says nothing: the page's
    prefers-color-scheme and the window's own look (its menu bar) follow."""

    def portal_setting(self, scheme):
        portal = JsonLinesProcess([os.path.join(HERE, "settings_portal.py"), str(scheme)],
                                  self.desktop.env)
        self.addCleanup(portal.stop)
        portal.wait("the settings portal", ready=True)
        return portal

    def gtk_prefers_dark(self, dark):
        folder = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "gtk-4.0")
        os.makedirs(folder, exist_ok=True)
        settings = os.path.join(folder, "settings.ini")
        with open(settings, "w", encoding="utf-8") as f:
            f.write(f"[Settings]\ngtk-application-prefer-dark-theme={int(dark)}\n")
        self.addCleanup(os.remove, settings)

    def menu_bar_is_dark(self, shell):
        """Whether the window's menu bar, right above the page and beside its last menu, is
        drawn dark."""
        x, y = shell.viewport_origin(self.portal)
        shot = os.path.join(self.desktop.tmp, "scheme.png")
        self.desktop.screenshot(shot)
        level = subprocess.run(["convert", shot, "-crop", f"40x4+{x + 1200}+{y - 8}",
                                "+repage", "-colorspace", "Gray", "-format", "%[fx:mean]",
                                "info:"], check=True, capture_output=True, text=True).stdout
        return float(level) < 0.5

    def scheme(self, count):
        return wait_until(lambda: self.portal.find_reports("scheme")[count - 1:],
                          what=f"the page's scheme #{count}")[0]["dark"]

    def test_the_desktops_setting_and_its_changes_are_followed(self):
        portal = self.portal_setting(1)
        shell = self.start_shell(page="/scheme.html")
        wait_until(lambda: self.portal.find_reports("scheme", dark=True), what="a dark page")
        wait_until(lambda: self.menu_bar_is_dark(shell), what="a dark menu bar")
        portal.send({"color-scheme": 2})
        self.portal.wait_report("scheme", dark=False)
        wait_until(lambda: not self.menu_bar_is_dark(shell), what="a light menu bar")
        portal.send({"color-scheme": 1})
        wait_until(lambda: len(self.portal.find_reports("scheme", dark=True)) >= 2,
                   what="dark again")
        wait_until(lambda: self.menu_bar_is_dark(shell), what="a dark menu bar again")

    def test_without_a_say_of_the_desktop_gtks_own_preference_stands(self):
        self.gtk_prefers_dark(True)
        for portal_scheme in (None, 0):
            with self.subTest(portal=portal_scheme):
                self.portal.reset()
                portal = self.portal_setting(portal_scheme) if portal_scheme is not None else None
                shell = self.start_shell(page="/scheme.html")
                self.assertTrue(self.scheme(1))
                wait_until(lambda: self.menu_bar_is_dark(shell), what="a dark menu bar")
                shell.stop()
                if portal:
                    portal.stop()


class VideoCalls(ShellTestCase):
    """Video consultations need peer connections (WebRTC), which the shell turns on; they exist
    only where the engine is built with WebRTC."""

    def test_a_page_makes_a_peer_connection_where_the_engine_has_webrtc(self):
        self.start_shell(page="/webrtc.html")
        found = self.portal.wait_report("webrtc")
        if not found["exists"]:
            self.skipTest("RTCPeerConnection does not exist in the page, with WebRTC turned on: "
                          "this WebKitGTK is built without WebRTC (so is Debian 12's)")
        self.assertEqual(found.get("offer"), "v=0\r", found)


# A panel along the top of the screen with the status tray alone: xfce4-panel's settings
# (xfconf) in the desktop's own configuration folder, so that it starts without asking.
PANEL_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""
PANEL_HEIGHT = 27
MAGENTA = "#FF00FF"  # the page's tray icon (portal/panel.html)
RED = "#FF0000"      # the demo item's first pixel (status_notifier.py)


@unittest.skipUnless(shutil.which("xfce4-panel"), "xfce4-panel is not installed")
@unittest.skipUnless(gi_available(), "needs Debian's python3-gi")
class RealPanel(ShellTestCase):
    """Debian's xfce4-panel, whose status tray shows StatusNotifierItems: the page's icon in it,
    its tooltip (the panel's picture of it against the panel's picture of a tooltip of the same
    words), its menu and the person's clicks. (The tray runs in a process of the panel's own,
    whose widgets a screen reader does not reach: what it shows is read from screenshots.)"""

    services = ("org.xfce.Xfconf",)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        settings = os.path.join(cls.desktop.env["XDG_CONFIG_HOME"], "xfce4", "xfconf",
                                "xfce-perchannel-xml")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "xfce4-panel.xml"), "w", encoding="utf-8") as f:
            f.write(PANEL_SETTINGS)
        env = dict(cls.desktop.env)
        cls.panel_log = open(os.path.join(cls.desktop.tmp, "panel.log"), "wb")
        cls.panel = subprocess.Popen(["xfce4-panel", "--disable-wm-check"], env=env,
                                     stdout=cls.panel_log, stderr=subprocess.STDOUT)
        try:
            wait_until(cls.tray_ready, what="the panel's status tray")
        except AssertionError:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.panel.poll() is None:
            cls.panel.terminate()
            cls.panel.wait(10)
        cls.panel_log.close()
        super().tearDownClass()

    @classmethod
    def tray_ready(cls):
        owned = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
             "org.kde.StatusNotifierWatcher"], env=cls.desktop.env, capture_output=True,
            text=True)
        return "true" in owned.stdout

    def screenshot(self, name):
        path = os.path.join(self.desktop.tmp, name)
        self.desktop.screenshot(path)
        return path

    def in_panel(self, colour):
        """The centre of the pixels of `colour` in the panel, or None."""
        shot = self.screenshot("panel.png")
        box = subprocess.run(
            ["convert", shot, "-crop", f"10000x{PANEL_HEIGHT}+0+0", "+repage", "-fill",
             "black", "+opaque", colour, "-format", "%@", "info:"],
            capture_output=True, text=True).stdout.strip()
        # The box of what is not black, "WxH+X+Y"; nothing of the colour is "0x0+...".
        size, x, y = box.split("+")
        width, height = (int(v) for v in size.split("x"))
        if width == 0 or height == 0:
            return None
        return int(x) + width // 2, int(y) + height // 2

    def tooltip_at(self, x, y, name):
        """The panel's tooltip for the icon at (x, y), as a picture of its own."""
        self.desktop.xdotool("mousemove", "5", "1790")
        time.sleep(1)
        before = self.screenshot(name + "-before.png")
        self.desktop.xdotool("mousemove", str(x), str(y))
        area = f"800x400+0+{PANEL_HEIGHT + 1}"

        def shown():
            after = self.screenshot(name + "-after.png")
            box = subprocess.run(
                ["convert", before, after, "-crop", area, "+repage", "-compose", "difference",
                 "-composite", "-threshold", "1%", "-format", "%@", "info:"],
                capture_output=True, text=True).stdout.strip()
            width, height = (int(v) for v in box.split("+")[0].split("x"))
            return (after, box) if width > 10 and height > 10 else None

        after, box = wait_until(shown, what="the tooltip")
        time.sleep(0.5)  # drawn whole
        after = self.screenshot(name + "-after.png")
        picture = os.path.join(self.desktop.tmp, name + ".png")
        subprocess.run(["convert", after, "-crop", area, "+repage", "-crop", box, "+repage",
                        picture], check=True, capture_output=True)
        return picture

    def same_picture(self, first, second):
        sizes = [subprocess.run(["identify", "-format", "%wx%h", p], check=True,
                                capture_output=True, text=True).stdout for p in (first, second)]
        if sizes[0] != sizes[1]:
            return False
        compared = subprocess.run(["compare", "-metric", "RMSE", first, second, "null:"],
                                  capture_output=True, text=True)
        return float(compared.stderr.split("(")[1].rstrip(")")) < 0.02

    def test_the_panel_shows_the_icon_its_tooltip_and_menu_and_hears_the_person(self):
        shell = self.start_shell(page="/panel.html")
        self.portal.wait_report("tray")
        x, y = wait_until(lambda: self.in_panel(MAGENTA), what="the icon in the panel")

        # The tooltip: the panel's picture of it is the one of a tooltip of the same words,
        # and not the one of other words.
        tooltip = self.tooltip_at(x, y, "shell-tooltip")
        for words, same in ((["KELUNA", "2 bookings today"], True),
                            (["KELUNA", "3 bookings today"], False)):
            with self.subTest(words=words):
                demo = ItemProcess(self.desktop.env, "demo-item", "--tooltip", *words)
                try:
                    demo.wait("ready")
                    dx, dy = wait_until(lambda: self.in_panel(RED), what="the known item")
                    known = self.tooltip_at(dx, dy, "known-tooltip")
                    self.assertEqual(self.same_picture(tooltip, known), same, words)
                finally:
                    demo.close()
                wait_until(lambda: self.in_panel(RED) is None, what="the known item to go")

        # A click reaches the page.
        x, y = self.in_panel(MAGENTA)
        self.desktop.xdotool("mousemove", str(x), str(y))
        self.desktop.xdotool("click", "1")
        self.assertEqual(self.portal.wait_report("tray://activated")["payload"]["activation"],
                         "primary")

        # The menu, as the panel shows it (its items in the page's order: the first, then the
        # second chosen by the keyboard, as a person may).
        for downs, action in ((1, "upcoming"), (2, "quiet")):
            with self.subTest(action=action):
                self.desktop.xdotool("mousemove", str(x), str(y))
                self.desktop.xdotool("click", "3")
                time.sleep(1)
                self.desktop.xdotool("key", "--delay", "200", *["Down"] * downs, "Return")
                self.portal.wait_report("tray://item-chosen", payload=wait_until(
                    lambda: [r["payload"] for r in self.portal.find_reports("tray://item-chosen")
                             if r["payload"]["action"] == action], what=action)[0])
        shell.stop()


if __name__ == "__main__":
    unittest.main()
