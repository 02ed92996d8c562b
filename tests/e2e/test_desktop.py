"""The shell on a person's desktop: the icon the program carries where it is not installed, and
Debian's own notification daemon (dunst) and panel (xfce4-panel, whose systray shows
StatusNotifierItems), as the package's desktop installs them, started by the test desktop's
session bus or by the test. What a person sees is read from what the daemon holds (dunstctl)
and from screenshots; what a person does is a real click."""

import hashlib
import importlib.util
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import screen_reader
from harness import HERE, ShellTestCase, wait_until
from notifications import SYSTEM_PYTHON, NotificationService

ICONS = os.path.join(HERE, "..", "..", "bundle", "icons")
ASKS_NOTIFICATIONS = "KELUNA wants to show notifications"


def program_icon():
    """The pixels the program carries: the bundle's 32-pixel icon, RGBA."""
    spec = importlib.util.spec_from_file_location("png_to_cpp",
                                                  os.path.join(ICONS, "png_to_cpp.py"))
    png = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(png)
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


if __name__ == "__main__":
    unittest.main()
