#!/usr/bin/env python3
"""The offline demo behind `make run`: the demo portal and a demo identity service on
127.0.0.1, and the shell built with the demo portal's address.

With a display, the shell opens on it and the demo ends when the window closes. Without one
(no DISPLAY and no WAYLAND_DISPLAY), the shell runs in a virtual X server instead: the demo
waits for the portal page to load, saves a screenshot of the window and prints its path.
"""

import argparse
import http.server
import os
import subprocess
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))


def serve(port, root, routes, loaded):
    """Serves the files under `root`; `routes` maps paths to redirect builders."""

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def log_message(self, *args):
            pass

        def do_POST(self):
            self.rfile.read(int(self.headers.get("Content-Length") or 0))
            if self.path == "/__loaded":
                loaded.set()
            self.send_response(204)
            self.end_headers()

        def do_GET(self):
            parsed = urllib.parse.urlsplit(self.path)
            if parsed.path in routes:
                self.send_response(302)
                self.send_header("Location", routes[parsed.path](urllib.parse.parse_qs(parsed.query)))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if parsed.path.startswith("/auth/v1/authorize") and parsed.path != "/auth/v1/authorize/confirm":
                self.path = "/index.html"
            if parsed.path == "/demo.css":
                self.directory = os.path.join(HERE, "portal")
            super().do_GET()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def callback(query):
    state = query.get("state", [""])[0]
    return ("com.solvanta.keluna://auth/callback?code=demo-" + str(int(time.time()))
            + "&state=" + urllib.parse.quote(state) + "#signed-in")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--shell", required=True, help="the shell built for the demo portal")
    parser.add_argument("--port", type=int, default=38600)
    parser.add_argument("--screenshot", default=os.path.join(os.getcwd(), "keluna-demo.png"))
    args = parser.parse_args()

    loaded = threading.Event()
    portal = serve(args.port, os.path.join(HERE, "portal"), {}, loaded)
    identity = serve(args.port + 1, os.path.join(HERE, "identity"),
                     {"/auth/v1/authorize/confirm": callback}, loaded)
    print(f"demo portal on http://127.0.0.1:{args.port}/, "
          f"demo identity service on http://127.0.0.1:{args.port + 1}/")
    try:
        if os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"):
            return subprocess.run([args.shell]).returncode
        return headless(args, loaded)
    finally:
        portal.shutdown()
        identity.shutdown()


def headless(args, loaded):
    print("No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): running the shell in a "
          "virtual X server and taking a screenshot instead.")
    from harness import Desktop  # the test harness's Xvfb, window manager and session bus
    from tray_host import StatusNotifierWatcher, gi_available, menu_entries
    desktop = Desktop()
    # A panel for tray icons on the virtual desktop, where Debian's GObject bindings are there.
    panel = StatusNotifierWatcher(desktop.env) if gi_available() else None
    # The desktop is the tests' (English whatever the locale); the demo speaks the person's.
    environment = dict(desktop.env)
    environment.update({variable: os.environ[variable] for variable in
                        ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG") if variable in os.environ})
    shell = subprocess.Popen([args.shell], env=environment, stdin=subprocess.DEVNULL)
    try:
        if not loaded.wait(60):
            print("the demo portal did not load within 60 s", file=sys.stderr)
            return 1
        time.sleep(1)  # let the page paint
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(shell.pid)],
                                env=desktop.env, capture_output=True, text=True).stdout.split()
        target = window[0] if window else "root"
        subprocess.run(["import", "-display", desktop.display, "-window", target,
                        args.screenshot], env=desktop.env, check=True)
        print(f"screenshot of the shell on the demo portal: {args.screenshot}")
        if panel is not None:
            seen = panel.read(panel.wait_registered())
            entries = [p.get("label", "—") for _, p in menu_entries(seen["menu"]["layout"])]
            print(f"the desktop's panel has the portal's tray icon \"{seen['properties']['Title']}\" "
                  f"({seen['properties']['ToolTip']['text']}), its menu: {', '.join(entries)}")
        return 0
    finally:
        shell.terminate()
        shell.wait()
        if panel is not None:
            panel.close()
        desktop.close()


if __name__ == "__main__":
    sys.exit(main())
