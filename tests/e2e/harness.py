"""End-to-end harness: the real shell in a virtual X server with a session bus, a local portal
on 127.0.0.1 whose pages report what they see, and real input through xdotool. The same shell
also runs under a headless Wayland compositor (WaylandDesktop), with input through a test seat.

Only the Python standard library, Debian's X tools and weston are used. The shell under test is a
build of the same sources with the test portal's URL and a recording launcher compiled in; its
path and the portal's port come from the environment that CTest sets.
"""

import contextlib
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PORTAL_FILES = os.path.join(HERE, "portal")
SHELL = os.environ.get("KELUNA_TEST_SHELL", "")
PORT = int(os.environ.get("KELUNA_TEST_PORTAL_PORT", "38517"))
PORTAL = f"http://127.0.0.1:{PORT}"
# The same server on another loopback address: a site of another origin for the shell.
OTHER = f"http://127.0.0.2:{PORT}"
TIMEOUT = float(os.environ.get("KELUNA_TEST_TIMEOUT", "20"))
# The weston module that gives the headless compositor a seat the tests drive
# (tests/e2e/wayland/input_plugin.c); CTest names the built module.
WESTON_INPUT = os.environ.get("KELUNA_TEST_WESTON_INPUT", "")


def stop_processes(procs):
    """Ends the processes that a desktop started, the last started first."""
    for proc in reversed(procs):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


@contextlib.contextmanager
def umask(mask):
    """Runs the block under `mask`, the umask a shell started in it takes for the user's."""
    old = os.umask(mask)
    try:
        yield
    finally:
        os.umask(old)


def recording_program(folder, name, record):
    """A program that writes what the shell words `record` say (for example "$(umask) $1") to a
    file, whole, when it runs: returns its path and the file's."""
    program = os.path.join(folder, name)
    seen = program + ".seen"
    with open(program, "w", encoding="utf-8") as f:
        f.write(f'#!/bin/sh\necho "{record}" > {seen}.part && mv {seen}.part {seen}\n')
    os.chmod(program, 0o755)
    return program, seen


# Where Debian's packages install the session services that a bus starts when first called.
SYSTEM_SERVICES = "/usr/share/dbus-1/services"
# What every test desktop's bus may start by itself: the accessibility bus (what a screen reader
# and the tests' accessibility helper reach) and the settings store that GTK reads.
BASE_SERVICES = ("org.a11y.Bus", "ca.desrt.dconf")
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir={tmp}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start_session_bus(folder, env, services=()):
    """Starts a session bus for a test desktop; returns the process and its address.

    The bus starts only the services named (the files' names in SYSTEM_SERVICES without
    ".service"), besides BASE_SERVICES: Debian's panels and notification daemons install service
    files that the standard session configuration would start at the first call, so a test of
    a desktop without a notification service would meet one anyway."""
    service_dir = os.path.join(folder, "bus-services")
    os.makedirs(service_dir, exist_ok=True)
    for name in (*BASE_SERVICES, *services):
        source = os.path.join(SYSTEM_SERVICES, name + ".service")
        if os.path.isfile(source):
            shutil.copy(source, service_dir)
        elif name in services:
            raise unittest.SkipTest(f"the session service {name} is not installed")
    config = os.path.join(folder, "session-bus.conf")
    with open(config, "w", encoding="utf-8") as f:
        f.write(BUS_CONFIG.format(tmp=folder, services=service_dir))
    bus = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                            "--print-address=1"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, env=env, text=True)
    return bus, bus.stdout.readline().strip()


def wait_until(predicate, timeout=TIMEOUT, interval=0.05, what="condition"):
    """Polls `predicate` until it gives a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Portal:
    """The test portal: static pages from tests/e2e/portal plus a few dynamic routes, and a
    record of every request and of every report that a page sends to /__report."""

    def __init__(self, port=PORT):
        self.requests = []
        self.reports = []
        # Where the root page sends the window, so that a test starts on its own page.
        self.start_page = None
        # Extra routes of a test module: path -> function(query, handler) giving
        # (status, body, headers), "answered" when it wrote the response itself, or None to
        # fall through to the static pages.
        self.routes = {}
        self._lock = threading.Lock()
        portal = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _send(self, status, body=b"", headers=()):
                self.send_response(status)
                for name, value in headers:
                    if value is not None:  # None leaves the header out
                        self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                if not any(name.lower() == "cache-control" for name, _ in headers):
                    self.send_header("Cache-Control", "no-store")
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body)

            def _handle(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                parsed = urllib.parse.urlsplit(self.path)
                host = self.headers.get("Host", "")
                if parsed.path == "/__report":
                    try:
                        report = json.loads(body.decode("utf-8"))
                    except ValueError:
                        report = {"malformed": body.decode("utf-8", "replace")}
                    report["_host"] = host
                    portal._add(portal.reports, report)
                    return self._send(204)
                portal._add(portal.requests, {"method": self.command, "path": parsed.path,
                                              "query": parsed.query, "host": host,
                                              "target": self.path})
                query = urllib.parse.parse_qs(parsed.query)
                route = portal.routes.get(parsed.path)
                answer = route(query, self) if route else None
                if answer == "answered":  # the route wrote the response itself
                    return None
                if answer is not None:
                    return self._send(*answer)
                if parsed.path == "/" and portal.start_page and not parsed.query:
                    return self._send(302, headers=[("Location", portal.start_page)])
                if parsed.path == "/redirect":
                    return self._send(302, headers=[("Location", query.get("to", ["/"])[0])])
                if parsed.path.startswith("/auth/v1/authorize"):
                    # The test identity service: signs anyone in at once and sends the browser
                    # to the application's callback link.
                    state = query.get("state", [""])[0]
                    target = ("com.solvanta.keluna://auth/callback?code=test-code&state="
                              + urllib.parse.quote(state) + "#signed-in")
                    return self._send(302, headers=[("Location", target)])
                name = parsed.path.lstrip("/") or "index.html"
                path = os.path.realpath(os.path.join(PORTAL_FILES, name))
                if not path.startswith(PORTAL_FILES + os.sep) or not os.path.isfile(path):
                    return self._send(404, b"not found", [("Content-Type", "text/plain")])
                with open(path, "rb") as f:
                    content = f.read()
                kind = {"html": "text/html; charset=utf-8", "js": "text/javascript",
                        "css": "text/css"}.get(name.rsplit(".", 1)[-1], "application/octet-stream")
                return self._send(200, content, [("Content-Type", kind)])

            do_GET = do_POST = do_HEAD = _handle

        class Server(http.server.ThreadingHTTPServer):
            allow_reuse_address = True
            daemon_threads = True

        self._servers = [Server((address, port), Handler) for address in ("127.0.0.1", "127.0.0.2")]
        for server in self._servers:
            threading.Thread(target=server.serve_forever, daemon=True).start()

    def _add(self, records, item):
        with self._lock:
            records.append(item)

    def reset(self):
        with self._lock:
            self.requests.clear()
            self.reports.clear()
            self.start_page = None

    def close(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()

    def find_reports(self, event, **fields):
        with self._lock:
            return [r for r in self.reports if r.get("event") == event
                    and all(r.get(k) == v for k, v in fields.items())]

    def wait_report(self, event, timeout=TIMEOUT, **fields):
        return wait_until(lambda: self.find_reports(event, **fields), timeout,
                          what=f"report {event} {fields or ''}")[-1]

    def paths(self):
        with self._lock:
            return [r["target"] for r in self.requests]


def processes():
    """Every process now running: {pid: (name, state, parent pid)}, read from /proc."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                stat = f.read()
        except OSError:
            continue  # ended meanwhile
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        state, parent = stat[stat.rindex(")") + 2:].split()[:2]
        table[int(entry)] = (name, state, int(parent))
    return table


class Desktop:
    """A virtual X server with a window manager and a session bus, which starts only the
    session services named in `services` (see start_session_bus); with `system_bus`, a second
    bus of its own where the system's would be (for a stand-in location service)."""

    def __init__(self, window_manager=True, size="2600x1800", bus=True, services=(),
                 system_bus=False):
        self.tmp = tempfile.mkdtemp(prefix="keluna-e2e-")
        self._procs = []
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 size + "x24", "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self._procs.append(xvfb)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        home = os.path.join(self.tmp, "home")
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.display, "GDK_BACKEND": "x11", "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.tmp, "runtime"),
            "NO_AT_BRIDGE": "1", "GTK_A11Y": "none",
            # English, whatever the locale of whoever runs the tests: the tests read the
            # shell's texts (test_language chooses the languages it tests).
            "LANG": "C.UTF-8",
        })
        for variable in ("WAYLAND_DISPLAY", "LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            self.env.pop(variable, None)
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(self.env[key], mode=0o700, exist_ok=True)
        if bus:
            dbus, self.env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(self.tmp, self.env,
                                                                           services)
            self._procs.append(dbus)
        else:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.tmp, "no-bus")
        if system_bus:
            # Configured as the session's is, so that it too starts nothing by itself.
            dbus, self.env["DBUS_SYSTEM_BUS_ADDRESS"] = start_session_bus(
                os.path.join(self.tmp, "system"), self.env)
            self._procs.append(dbus)
        if window_manager:
            wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self._procs.append(wm)
            wait_until(lambda: self.xdotool("getactivewindow", check=False) is not None
                       or self._wm_ready(), 10, what="the window manager")

    def _wm_ready(self):
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                             capture_output=True, text=True)
        return "window id" in out.stdout

    def xdotool(self, *args, check=True):
        out = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if out.returncode != 0:
            if check:
                raise AssertionError(f"xdotool {' '.join(args)} failed: {out.stderr.strip()}")
            return None
        return out.stdout.strip()

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", path],
                       env=self.env, check=True, capture_output=True)

    def close(self):
        stop_processes(self._procs)
        shutil.rmtree(self.tmp, ignore_errors=True)


class Shell:
    """One run of the shell under test on a Desktop."""

    def __init__(self, desktop, binary=SHELL, args=(), env=None, cwd=None):
        self.desktop = desktop
        fd, self.launch_log = tempfile.mkstemp(prefix="launches-", dir=desktop.tmp)
        os.close(fd)
        self._stderr_path = self.launch_log + ".stderr"
        self.env = dict(desktop.env)
        self.env["KELUNA_TEST_LAUNCH_LOG"] = self.launch_log
        self.env.update(env or {})
        self._stderr = open(self._stderr_path, "wb")
        self.proc = subprocess.Popen([binary, *args], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self._stderr,
                                     cwd=cwd or desktop.tmp)
        self._window = None
        self._origin = None

    # What the process did.
    def stderr(self):
        with open(self._stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stderr_lines(self):
        """Lines the shell wrote, without the engine's and GLib's own diagnostics."""
        return [line for line in self.stderr().splitlines()
                if line and not line.startswith(("(", "**", "Gtk-", "GLib-", "libEGL", "MESA"))]

    def launches(self):
        with open(self.launch_log, encoding="utf-8") as f:
            return [line.rstrip("\n").split("\t") for line in f if line.strip()]

    def wait_launches(self, count, timeout=TIMEOUT):
        return wait_until(lambda: len(self.launches()) >= count and self.launches(), timeout,
                          what=f"{count} launch(es)")

    def wait_exit(self, timeout=TIMEOUT):
        return self.proc.wait(timeout)

    def web_processes(self):
        """The process ids of the shell's web processes (descendants of the shell)."""
        table = processes()
        parents = {pid: parent for pid, (_, _, parent) in table.items()}
        names = {pid: name for pid, (name, _, _) in table.items()}

        def descends(pid):
            while pid in parents and pid > 1:
                pid = parents[pid]
                if pid == self.proc.pid:
                    return True
            return False

        return [pid for pid, name in names.items()
                if name.startswith("WebKitWebProces") and descends(pid)]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._stderr.close()

    # What a screen reader sees (the shell started with GTK_A11Y=atspi).
    def accessibility(self, *args):
        """Runs accessibility.py (its command, then arguments) on this shell's process."""
        command, *rest = args
        out = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "accessibility.py"),
                              command, str(self.proc.pid), *rest],
                             env=self.env, capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            raise AssertionError(f"accessibility.py {command}: {out.stderr.strip()}")
        return out.stdout

    def accessible_tree(self):
        return json.loads(self.accessibility("tree"))

    def press(self, role, name):
        """Runs the first action (a click) of the first accessible with that role and name."""
        self.accessibility("press", role, name)

    # The window.
    def window(self, timeout=TIMEOUT):
        if self._window is None:
            self._window = wait_until(
                lambda: self.desktop.xdotool("search", "--onlyvisible", "--pid",
                                             str(self.proc.pid), check=False), timeout,
                what="the shell's window").split()[0]
        return self._window

    def geometry(self):
        out = self.desktop.xdotool("getwindowgeometry", "--shell", self.window())
        values = dict(line.split("=", 1) for line in out.splitlines())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def title(self):
        return self.desktop.xdotool("getwindowname", self.window())

    def viewport_origin(self, portal):
        """The screen position of the page's (0, 0): the pointer is moved over the page, which
        reports where it saw it (pages include probe.js)."""
        if self._origin is None:
            x, y, _, _ = self.geometry()
            for step in range(20):
                portal.reports[:] = [r for r in portal.reports if r.get("event") != "mousemove"]
                px, py = x + 400 + step, y + 400 + step
                self.move_pointer(px, py)
                self.move_pointer(px + 1, py + 1)
                try:
                    seen = portal.wait_report("mousemove", timeout=2)
                except AssertionError:
                    continue
                self._origin = (px + 1 - seen["x"], py + 1 - seen["y"])
                break
            else:
                raise AssertionError("the page never saw the pointer")
        return self._origin

    def move_pointer(self, x, y):
        self.desktop.xdotool("mousemove", str(x), str(y))

    def click(self, portal, x, y, button=1, modifiers=()):
        """A real click at the page's client coordinates (x, y)."""
        ox, oy = self.viewport_origin(portal)
        self.desktop.xdotool("mousemove", str(ox + x), str(oy + y))
        for key in modifiers:
            self.desktop.xdotool("keydown", key)
        self.desktop.xdotool("click", str(button))
        for key in modifiers:
            self.desktop.xdotool("keyup", key)

    def key(self, *keys, activate=True):
        """Real key presses; by default the window is activated first (which closes any open
        menu, so a sequence through menus passes activate=False after its first key)."""
        if activate:
            self.desktop.xdotool("windowactivate", "--sync", self.window(), check=False)
        self.desktop.xdotool("key", "--delay", "150", "--clearmodifiers", *keys)


class ShellTestCase(unittest.TestCase):
    """One desktop and one portal per test class; a fresh shell per test."""

    window_manager = True
    # The session services the desktop's bus may start (start_session_bus).
    services = ()
    system_bus = False
    shell_class = Shell

    @classmethod
    def make_desktop(cls):
        return Desktop(window_manager=cls.window_manager, services=cls.services,
                       system_bus=cls.system_bus)

    @classmethod
    def setUpClass(cls):
        if not SHELL or not os.access(SHELL, os.X_OK):
            raise unittest.SkipTest("KELUNA_TEST_SHELL does not name the test build of the shell")
        cls.desktop = cls.make_desktop()
        cls.portal = Portal()

    @classmethod
    def tearDownClass(cls):
        cls.portal.close()
        cls.desktop.close()

    def setUp(self):
        self.portal.reset()
        self._shells = []

    def tearDown(self):
        for shell in self._shells:
            shell.stop()

    def start_shell(self, binary=SHELL, args=(), env=None, wait_page=None, page=None, cwd=None):
        """Starts the shell; with `page`, the portal's root sends it to that page, and the
        call returns once the page has loaded."""
        if page is not None:
            self.portal.start_page = page
            wait_page = urllib.parse.urlsplit(page).path
        shell = self.shell_class(self.desktop, binary, args, env, cwd)
        self._shells.append(shell)
        if wait_page is not None:
            self.portal.wait_report("load", page=wait_page)
        return shell


# --- Wayland --------------------------------------------------------------------------------

# Linux input event codes (linux/input-event-codes.h) of the keys and buttons the tests use.
KEY_CODES = {"Escape": 1, "w": 17, "Return": 28, "ctrl": 29, "shift": 42, "alt": 56, "F10": 68,
             "Up": 103, "Left": 105, "Right": 106, "Down": 108}
BUTTON_CODES = {1: 0x110, 2: 0x112, 3: 0x111}


class WaylandDesktop:
    """A headless Wayland compositor (weston's headless backend) with a session bus.

    The headless backend has no input devices; the test seat module adds a pointer and a
    keyboard that this class drives through the module's socket, so clicks and key presses
    reach the shell through the compositor's seat, with its focus and enter/leave events, as a
    device's would. The module also lists the compositor's windows: their title, application
    id and place on the screen, as the compositor knows them."""

    def __init__(self, size=(2600, 1800)):
        if not WESTON_INPUT or not os.path.isfile(WESTON_INPUT):
            raise unittest.SkipTest("KELUNA_TEST_WESTON_INPUT does not name the test seat module")
        self.tmp = tempfile.mkdtemp(prefix="keluna-e2e-wayland-")
        self._procs = []
        home = os.path.join(self.tmp, "home")
        self.env = dict(os.environ)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(key, None)
        self.env.update({
            "WAYLAND_DISPLAY": "keluna-test", "GDK_BACKEND": "wayland", "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local/state"),
            "XDG_RUNTIME_DIR": os.path.join(self.tmp, "runtime"),
            "NO_AT_BRIDGE": "1", "GTK_A11Y": "none", "LANG": "C.UTF-8",
        })
        for variable in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            self.env.pop(variable, None)
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                    "XDG_RUNTIME_DIR"):
            os.makedirs(self.env[key], mode=0o700, exist_ok=True)
        self._input_path = os.path.join(self.tmp, "input.socket")
        weston_env = dict(self.env, KELUNA_WESTON_INPUT_SOCKET=self._input_path)
        self._log = open(os.path.join(self.tmp, "weston.log"), "wb")
        width, height = size
        self._procs.append(subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--width={width}",
             f"--height={height}", "--socket=keluna-test", "--idle-time=0",
             f"--modules={WESTON_INPUT}"],
            env=weston_env, stdout=self._log, stderr=subprocess.STDOUT))
        socket_path = os.path.join(self.env["XDG_RUNTIME_DIR"], "keluna-test")
        try:
            wait_until(lambda: os.path.exists(socket_path) and os.path.exists(self._input_path),
                       10, what="weston")
        except AssertionError:
            self.close()
            raise
        self._input = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._input.connect(self._input_path)
        self._replies = self._input.makefile("r", encoding="utf-8")
        dbus, self.env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(self.tmp, self.env)
        self._procs.append(dbus)

    def command(self, line):
        """Sends one command to the test seat; returns the lines it printed before "ok"."""
        self._input.sendall((line + "\n").encode("utf-8"))
        lines = []
        while True:
            reply = self._replies.readline()
            if not reply:
                raise AssertionError("the compositor's test seat went away")
            if reply == "ok\n":
                return lines
            if reply.startswith("error:"):
                raise AssertionError(f"test seat: {line}: {reply.strip()}")
            lines.append(reply)

    def windows(self, pid=None):
        found = [json.loads(line) for line in self.command("windows")]
        return [w for w in found if pid is None or w["pid"] == pid]

    def close(self):
        if getattr(self, "_input", None) is not None:
            self._input.close()
        stop_processes(self._procs)
        if getattr(self, "_log", None) is not None:
            self._log.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


class WaylandShell(Shell):
    """One run of the shell under test on a WaylandDesktop: the window as the compositor sees
    it, and input through the compositor's test seat."""

    def window(self, timeout=TIMEOUT):
        return wait_until(lambda: self.desktop.windows(self.proc.pid), timeout,
                          what="the shell's window")[0]

    def geometry(self):
        window = self.window()
        return window["x"], window["y"], window["width"], window["height"]

    def title(self):
        return self.window()["title"]

    def move_pointer(self, x, y):
        self.desktop.command(f"move {x} {y}")

    def click(self, portal, x, y, button=1, modifiers=()):
        ox, oy = self.viewport_origin(portal)
        self.move_pointer(ox + x, oy + y)
        for key in modifiers:
            self.desktop.command(f"key {KEY_CODES[key]} 1")
        self.desktop.command(f"button {BUTTON_CODES[button]} 1")
        self.desktop.command(f"button {BUTTON_CODES[button]} 0")
        for key in reversed(modifiers):
            self.desktop.command(f"key {KEY_CODES[key]} 0")

    def key(self, *keys, activate=True):
        """Key presses at the window that has the keyboard focus: the compositor gives it to
        the window it activated, the shell's own (`activate` is X11's matter)."""
        for combination in keys:
            codes = [KEY_CODES[name] for name in combination.split("+")]
            for code in codes:
                self.desktop.command(f"key {code} 1")
            for code in reversed(codes):
                self.desktop.command(f"key {code} 0")
            time.sleep(0.15)


class WaylandTestCase(ShellTestCase):
    """ShellTestCase under the headless Wayland compositor."""

    shell_class = WaylandShell

    @classmethod
    def make_desktop(cls):
        return WaylandDesktop()
