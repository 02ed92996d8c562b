"""What the start-up and deep-link probes share: the probe portal (a local HTTP server that
stamps every request with time.monotonic() as it arrives), the process tree of a started
program with its memory and CPU time, the start-up steps keluna-bench reports, and small
statistics helpers.

Standard library only; the virtual desktop (Xvfb, openbox, a session bus) comes from the
end-to-end harness in tests/e2e.
"""

import http.server
import json
import math
import os
import signal
import statistics
import subprocess
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
PAGE_FILES = os.path.join(HERE, "page")

sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402  (Desktop: Xvfb, openbox and a session bus)

Desktop = harness.Desktop


def load_probe_settings(build_dir):
    """The paths and port that CMake wrote for the probes (bench/probes.json in the build)."""
    path = os.path.join(build_dir, "bench", "probes.json")
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        sys.exit(f"{path} is missing: configure the build first (cmake -S . -B {build_dir})")


class ProbePortal:
    """Serves bench/startup/page (or `files`) and records each request as (arrival time, method,
    target, body), the time taken with time.monotonic() once the request's headers are read.

    Requests for "/__…" are the page's reports to the probe: each is answered by `answer`
    (method, target, body) → (status, body, content type) where it is given and returns a
    triple (it may take its time: each request has a thread of its own), else with 204."""

    def __init__(self, port, files=PAGE_FILES, answer=None):
        self._records = []
        self._changed = threading.Condition()
        portal = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _handle(self):
                arrived = time.monotonic()
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                with portal._changed:
                    portal._records.append((arrived, self.command, self.path, body))
                    portal._changed.notify_all()
                path = urllib.parse.urlsplit(self.path).path
                if path.startswith("/__"):
                    answered = answer(self.command, self.path, body) if answer else None
                    return self._send(*answered) if answered else self._send(204)
                name = path.lstrip("/") or "index.html"
                full = os.path.realpath(os.path.join(files, name))
                if not full.startswith(os.path.realpath(files) + os.sep) or not os.path.isfile(full):
                    return self._send(404, b"not found", "text/plain")
                with open(full, "rb") as f:
                    content = f.read()
                kind = {"html": "text/html; charset=utf-8", "js": "text/javascript",
                        "css": "text/css"}.get(name.rsplit(".", 1)[-1], "application/octet-stream")
                return self._send(200, content, kind)

            def _send(self, status, body=b"", kind=None):
                self.send_response(status)
                if kind:
                    self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                # Every run loads the page afresh, from the network, whatever the cache holds.
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body)

            do_GET = do_POST = do_HEAD = _handle

        class Server(http.server.ThreadingHTTPServer):
            allow_reuse_address = True
            daemon_threads = True

        try:
            self._server = Server(("127.0.0.1", port), Handler)
        except OSError as error:
            sys.exit(f"port {port} on 127.0.0.1 is taken ({error.strerror}): is another probe "
                     "running? The probes share the bench build's portal port; run them one at "
                     "a time")
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def close(self):
        self._server.shutdown()
        self._server.server_close()

    def mark(self):
        """A position in the record: wait_for looks only at requests after it."""
        with self._changed:
            return len(self._records)

    def wait_for(self, predicate, since=0, timeout=30.0):
        """The first request after `since` for which predicate(method, target, body) holds, as
        (arrival time, method, target, body); None after `timeout` seconds."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for record in self._records[since:]:
                    if predicate(record[1], record[2], record[3]):
                        return record
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self._changed.wait(remaining)


def is_load_report(method, target, body):
    return method == "POST" and target == "/__load"


# Processes.

def _parent_map():
    parents = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces and parentheses: the fields follow the last ")".
        fields = stat[stat.rfind(b")") + 2:].split()
        parents[int(name)] = int(fields[1])
    return parents


def process_tree(pid):
    """`pid` and all its descendants that are alive now, parents first."""
    children = {}
    for child, parent in _parent_map().items():
        children.setdefault(parent, []).append(child)
    if not os.path.exists(f"/proc/{pid}"):
        return []
    tree, queue = [], [pid]
    while queue:
        current = queue.pop(0)
        tree.append(current)
        queue.extend(sorted(children.get(current, [])))
    return tree


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm", encoding="utf-8", errors="replace") as f:
            return f.read().strip()
    except OSError:
        return "?"


# What tree_memory sums. PSS and USS move with what else on the machine maps the same
# libraries (a page shared with another program's process is no longer private, and its PSS
# share shrinks); RSS and anonymous memory (heap, stacks, JIT code) do not, which makes them
# the steadier figures for comparing two programs on a machine where other work runs.
MEMORY_KINDS = ("pss", "uss", "rss", "anon")


def memory_of(pid):
    """PSS, USS, RSS and anonymous memory of one process in KiB from /proc/<pid>/smaps_rollup,
    in the order of MEMORY_KINDS; None once it is gone."""
    values = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                    values[parts[0][:-1]] = int(parts[1])
    except OSError:
        return None
    return (values.get("Pss", 0), values.get("Private_Clean", 0) + values.get("Private_Dirty", 0),
            values.get("Rss", 0), values.get("Anonymous", 0))


def role_of(name):
    """The part of a WebKit application a process plays, by its command name."""
    if name.startswith("WebKitWebProces"):
        return "web"
    if name.startswith("WebKitNetworkPr"):
        return "network"
    if name.startswith("WebKitGPUProces"):
        return "gpu"
    if name in ("bwrap", "xdg-dbus-proxy"):
        return "sandbox"
    return None


def tree_memory(pid):
    """The memory of `pid` and its descendants (each of MEMORY_KINDS): totals and per role (ui,
    web, network, gpu, sandbox, other), in KiB, with the number of processes per role."""
    summary = {kind: 0 for kind in MEMORY_KINDS}
    summary["roles"] = {}
    for member in process_tree(pid):
        memory = memory_of(member)
        if memory is None:
            continue
        role = "ui" if member == pid else (role_of(process_name(member)) or "other")
        entry = summary["roles"].setdefault(role, {**{kind: 0 for kind in MEMORY_KINDS},
                                                   "count": 0})
        for kind, value in zip(MEMORY_KINDS, memory):
            entry[kind] += value
            summary[kind] += value
        entry["count"] += 1
    return summary


def _thread_cpu_ns(pid):
    """CPU time of each live thread of `pid` in ns, by thread id, from the scheduler's own
    account (/proc/<pid>/task/<tid>/schedstat; exact, where utime and stime count whole clock
    ticks of 10 ms, too coarse for a process that sleeps). Without schedstat, the process's
    utime + stime from /proc/<pid>/stat under the key "process"."""
    times = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return times
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat", encoding="ascii") as f:
                times[int(tid)] = int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            return _process_cpu_ns(pid)
    return times


def _process_cpu_ns(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            fields = f.read().rsplit(b")", 1)[1].split()
    except OSError:
        return {}
    ticks = int(fields[11]) + int(fields[12])
    return {"process": ticks * 1_000_000_000 // os.sysconf("SC_CLK_TCK")}


def tree_cpu_used(pid):
    """The CPU time `pid` and its live descendants have used since they started, in s, in all
    and per role as tree_memory names them (utime + stime from /proc/<pid>/stat: whole clock
    ticks, but with the threads that have ended)."""
    summary = {"total": 0.0, "roles": {}}
    for member in process_tree(pid):
        used = _process_cpu_ns(member).get("process", 0) / 1e9
        role = "ui" if member == pid else (role_of(process_name(member)) or "other")
        summary["roles"][role] = summary["roles"].get(role, 0.0) + used
        summary["total"] += used
    return summary


def tree_cpu(pid):
    """The CPU time of every thread of `pid` and its descendants, in ns, by (pid, thread)."""
    return {(member, thread): ns for member in process_tree(pid)
            for thread, ns in _thread_cpu_ns(member).items()}


def idle_cpu(pid, seconds):
    """The CPU that `pid` and its descendants use over `seconds` of wall time, in per cent of
    one CPU: what the threads alive at the end ran since the start (a thread born in between
    counts whole; one that ended in between is lost, which is rare in a process at rest)."""
    before = tree_cpu(pid)
    started = time.monotonic()
    time.sleep(seconds)
    after = tree_cpu(pid)
    elapsed = time.monotonic() - started
    used = sum(ns - before.get(key, 0) for key, ns in after.items())
    return 100.0 * used / 1e9 / elapsed


def read_startup_steps(log_path):
    """The shell's start-up steps from its standard error (keluna-bench writes them): a list of
    (step, monotonic time in s, the process's CPU time in s), in order."""
    steps = []
    prefix = "keluna: start-up step "
    try:
        with open(log_path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith(prefix):
                    parts = line[len(prefix):].rstrip("\n").split(" ", 2)
                    if len(parts) == 3 and parts[0].isdigit() and parts[1].isdigit():
                        steps.append((parts[2], int(parts[0]) / 1e6, int(parts[1]) / 1e6))
    except OSError:
        pass
    return steps


def stop_tree(proc, timeout=5.0):
    """Ends a started program and everything it started: SIGTERM to the program, then SIGKILL to
    whatever of its tree is still there after `timeout` seconds."""
    tree = process_tree(proc.pid)
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if proc.poll() is not None and not any(_alive(p) for p in tree if p != proc.pid):
            return
        time.sleep(0.02)
    for member in reversed(tree):
        try:
            os.kill(member, signal.SIGKILL)
        except ProcessLookupError:
            pass
    proc.wait()


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            state = f.read().rsplit(b")", 1)[1].split()[0]
    except OSError:
        return False
    return state != b"Z"


# Figures.

def load_average():
    with open("/proc/loadavg", encoding="ascii") as f:
        return " ".join(f.read().split()[:3])


def median(values):
    return statistics.median(values) if values else float("nan")


def percentile(values, fraction):
    """The nearest-rank percentile (fraction in 0..1)."""
    if not values:
        return float("nan")
    ordered = sorted(values)
    rank = min(max(math.ceil(fraction * len(ordered)), 1), len(ordered))
    return ordered[rank - 1]


def print_table(header, rows):
    widths = [max(len(str(row[i])) for row in [header, *rows]) for i in range(len(header))]
    for number, row in enumerate([header, *rows]):
        cells = [str(cell).ljust(widths[i]) if i == 0 else str(cell).rjust(widths[i])
                 for i, cell in enumerate(row)]
        print("  ".join(cells).rstrip())
        if number == 0:
            print("  ".join("-" * w for w in widths))


def run_quietly(argv, env, log_path):
    """Starts `argv` with its output to `log_path`; returns (Popen, start time) with the time
    taken just before the exec."""
    log = open(log_path, "ab")
    started = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    log.close()
    return proc, started
