"""The window when the portal cannot be reached or the engine ends: the shell's own error page,
retries by themselves, the time-out for a server that never answers, and the reload after the
web process ended. The error page is seen through the line the shell writes when it shows it
and through what the portal is (or is not) asked afterwards."""

import http.server
import os
import signal
import socket
import ssl
import subprocess
import threading
import time
import unittest
import urllib.parse

from harness import PORT, PORTAL, SHELL, Desktop, Portal, Shell, ShellTestCase, wait_until


def failures(shell):
    return [line for line in shell.stderr_lines() if "could not load" in line]


class Unreachable(unittest.TestCase):
    """The portal is not there when the shell starts."""

    @classmethod
    def setUpClass(cls):
        if not SHELL or not os.access(SHELL, os.X_OK):
            raise unittest.SkipTest("KELUNA_TEST_SHELL does not name the test build of the shell")
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.shell = Shell(self.desktop)
        self.addCleanup(self.shell.stop)

    def test_portal_that_comes_up_later_loads_without_a_key(self):
        wait_until(lambda: failures(self.shell), what="the error page")
        self.assertEqual(failures(self.shell),
                         [f"keluna: could not load {PORTAL}/: connection refused"])
        time.sleep(3)
        portal = Portal()
        self.addCleanup(portal.close)
        # The retries' delay doubles from 2 s; the portal is there for the next one.
        load = portal.wait_report("load", page="/", timeout=30)
        self.assertEqual((load["width"], load["height"]), (1280, 840))
        self.assertEqual(len(failures(self.shell)), 1, "said once, not at every retry")

    def test_portal_that_never_answers_ends_on_the_timed_out_page(self):
        # A server that takes the connection and never answers.
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", PORT))
        listener.listen(16)
        held = []
        stop = threading.Event()

        def hold():
            listener.settimeout(0.2)
            while not stop.is_set():
                try:
                    held.append(listener.accept()[0])
                except socket.timeout:
                    pass

        thread = threading.Thread(target=hold, daemon=True)
        thread.start()

        def close():
            stop.set()
            thread.join()
            for connection in held:
                connection.close()
            listener.close()

        self.addCleanup(close)
        started = time.monotonic()
        wait_until(lambda: failures(self.shell), timeout=60, what="the timed-out page")
        waited = time.monotonic() - started
        self.assertEqual(failures(self.shell), [f"keluna: could not load {PORTAL}/: timed out"])
        self.assertGreaterEqual(waited, 25)
        self.assertTrue(held, "the shell never connected")


class Recovery(ShellTestCase):

    def test_refused_navigation_and_failing_frame_show_no_error_page(self):
        shell = self.start_shell(page="/quiet-failures.html")
        self.assertEqual(shell.wait_launches(1),
                         [[f"{PORTAL}/auth/v1/authorize?from=quiet-failures"]])
        self.portal.wait_report("still-here")
        self.assertEqual(failures(shell), [])
        self.assertEqual([r["page"] for r in self.portal.find_reports("load")],
                         ["/quiet-failures.html"])

    def test_untrusted_certificate_shows_the_error_page_and_loads_nothing(self):
        # A server whose certificate nobody vouches for.
        cert = os.path.join(self.desktop.tmp, "server.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", cert, "-out", cert], check=True, capture_output=True)
        asked = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                asked.append(self.path)
                self.send_response(200)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        target = f"https://127.0.0.1:{server.server_address[1]}/secret?token=abc"
        shell = self.start_shell(page="/go.html?" + urllib.parse.quote(target, safe=""))
        wait_until(lambda: failures(shell), what="the error page")
        self.assertEqual(failures(shell), [
            f"keluna: could not load https://127.0.0.1:{server.server_address[1]}/secret: "
            "untrusted certificate"])
        time.sleep(1)
        self.assertEqual(asked, [])

    def kill_web_process(self, shell):
        processes = wait_until(shell.web_processes, what="the web process")
        for pid in processes:
            os.kill(pid, signal.SIGKILL)
        # The ended process is gone before the next is looked for.
        wait_until(lambda: not set(processes) & set(shell.web_processes()),
                   what="the web process to end")

    def test_web_process_killed_reloads_once_then_shows_the_error_page(self):
        shell = self.start_shell(page="/find.html")
        self.kill_web_process(shell)
        wait_until(lambda: len(self.portal.find_reports("load", page="/find.html")) == 2,
                   what="the page loaded again")
        self.assertEqual([line for line in shell.stderr_lines() if "web process" in line],
                         ["keluna: the web process ended unexpectedly; reloading the page"])
        # Again within a minute: no reload loop, the error page with "Try again".
        self.kill_web_process(shell)
        ended = lambda: [line for line in shell.stderr_lines() if "web process" in line]
        wait_until(lambda: len(ended()) == 2, what="the error page")
        self.assertEqual(ended()[1], "keluna: the web process ended unexpectedly again within "
                                     "a minute; showing the error page")
        time.sleep(5)
        self.assertEqual(len(self.portal.find_reports("load", page="/find.html")), 2)
        # "Try again" has the focus on the error page: Enter loads the page once more.
        shell.key("Return")
        wait_until(lambda: len(self.portal.find_reports("load", page="/find.html")) == 3,
                   what="the page loaded by Try again")


if __name__ == "__main__":
    unittest.main()
