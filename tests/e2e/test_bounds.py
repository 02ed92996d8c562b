"""Bounded answers to hostile or broken input at the edges of the process: the command line,
links handed over by a second start or sent over the session bus, a running instance that does
not answer, and a start without a display."""

import os
import signal
import subprocess
import time
import unittest

from harness import SHELL, TIMEOUT, ShellTestCase, wait_until

CALLBACK = "com.solvanta.keluna://auth/callback?code=1"
IDENTIFIER = "com.solvanta.keluna.desktop"


def run(args, env=None, timeout=TIMEOUT):
    return subprocess.run([SHELL, *args], env=env, capture_output=True, timeout=timeout)


@unittest.skipUnless(SHELL and os.access(SHELL, os.X_OK), "KELUNA_TEST_SHELL does not name")
class CommandLine(unittest.TestCase):
    """Answered by the front alone: no display, no bus, no GTK."""

    def test_options(self):
        name = os.path.basename(SHELL)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        cases = [
            (["--version"], 0, "stdout", ["KELUNA 0.1.0"]),
            (["--bogus", CALLBACK], 2, "stderr",
             [f"{name}: unknown option --bogus ({name} --help lists the options)"]),
            (["-x"], 2, "stderr", [f"{name}: unknown option -x ({name} --help lists the options)"]),
        ]
        for args, status, stream, lines in cases:
            with self.subTest(args=args):
                done = run(args, env)
                self.assertEqual(done.returncode, status, done.stderr)
                out = getattr(done, stream).decode()
                self.assertEqual(out.splitlines(), lines)
                other = done.stderr if stream == "stdout" else done.stdout
                self.assertEqual(other, b"")

        done = run(["--help"], env)
        self.assertEqual(done.returncode, 0)
        lines = done.stdout.decode().splitlines()
        self.assertEqual(lines[0], f"Usage: {name} [LINK...]")
        self.assertIn("KELUNA desktop shell", lines[1])
        self.assertEqual(done.stderr, b"")


class Bounds(ShellTestCase):

    def test_a_stopped_instance_does_not_hold_up_a_second_start(self):
        shell = self.start_shell(wait_page="/")
        shell.window()
        os.kill(shell.proc.pid, signal.SIGSTOP)
        try:
            started = time.monotonic()
            second = run([CALLBACK], shell.env, timeout=30)
            elapsed = time.monotonic() - started
        finally:
            os.kill(shell.proc.pid, signal.SIGCONT)
        self.assertEqual(second.returncode, 1, second.stderr)
        self.assertEqual(second.stderr.decode().splitlines(), ["the running KELUNA did not answer"])
        self.assertLess(elapsed, 8)

    def test_links_that_are_not_utf8_are_dropped_alike_on_a_first_and_a_second_start(self):
        bad = CALLBACK.encode() + b"\xff\xfe"
        first = self.start_shell(args=[bad, CALLBACK.replace("1", "2")])
        self.portal.wait_report("load", search="?code=2")
        self.assertEqual(first.stderr_lines(), ["dropped 1 link that is not UTF-8 text"])

        second = run([bad], first.env)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertEqual(second.stderr.decode("utf-8", "replace").splitlines(),
                         ["dropped 1 link that is not UTF-8 text"])
        time.sleep(0.5)
        self.assertEqual(first.stderr_lines(), ["dropped 1 link that is not UTF-8 text"])
        self.assertNotIn("GLib", first.stderr() + second.stderr.decode("utf-8", "replace"))

    def test_a_delivery_over_the_bus_is_bounded(self):
        shell = self.start_shell(wait_page="/")
        shell.window()
        links = [f"https://example.org/{n}" for n in range(100)]
        links[3] = "https://example.org/" + "x" * (70 * 1024)
        array = "[" + ", ".join(f"'{link}'" for link in links) + "]"
        subprocess.run(["gdbus", "call", "--session", "--dest", IDENTIFIER,
                        "--object-path", "/" + IDENTIFIER.replace(".", "/"),
                        "--method", "org.freedesktop.Application.Open", array, "{}"],
                       env=shell.env, check=True, capture_output=True, timeout=TIMEOUT)
        lines = wait_until(lambda: len(shell.stderr_lines()) >= 65 and shell.stderr_lines(),
                           what="the messages")
        self.assertEqual(lines[:2], [
            "dropped 36 links of a delivery of 100: at most 64 are taken at a time",
            f"dropped 1 link longer than 65536 bytes (the longest has {len(links[3])})"])
        self.assertEqual(lines[2:], [f"ignoring deep link https://example.org/{n}"
                                     for n in range(64) if n != 3])


@unittest.skipUnless(SHELL and os.access(SHELL, os.X_OK), "KELUNA_TEST_SHELL does not name")
class NoDisplay(unittest.TestCase):

    def test_a_start_without_a_display_ends_with_the_fatal_report(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        done = run([], env)
        self.assertEqual(done.returncode, -signal.SIGABRT)
        lines = done.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("error while running the KELUNA desktop shell: cannot open the display",
                      lines[0])


if __name__ == "__main__":
    unittest.main()
