#!/usr/bin/env python3
"""Bridge probe: what a page's request through the shell's script bridge costs, against the
engine's own road from a page's script to the UI process and back.

On one virtual desktop (Xvfb, openbox, a session bus) and one local page, two programs run side
by side:

- shell: the bench build of the shell (keluna-bench, whose built-in portal is the probe's page),
  whose page calls __KELUNA_INVOKE__("application.name");
- floor: keluna-bridge-floor (one GtkWindow, one WebKitWebView, one script message handler in
  the page's world that answers at once), whose page calls
  webkit.messageHandlers.floor.postMessage(...); drawn the cheapest way the engine allows, as
  the shell draws where there is no GPU.

Once both have loaded the page and settled, the probe gives them turns, one at a time, turn
about (each first in every other round). In its turn a page makes `--sequential` requests one
after the other, then `--bursts` times `--concurrent` requests at once, and reports the times
on its own clock (performance.now(), which counts whole milliseconds in a page: hence the
many requests behind each figure). Around every turn the probe also reads the CPU time of
the program's UI and web processes, which depends less than wall time on what else the
machine runs. The first `--warmup` rounds are not counted.

It prints the medians side by side, the shell's ratios to the floor (the ratio of the medians,
and the median of the rounds' own ratios, each round's two turns having run next to each
other) and the load average.

    make bench-bridge                         # builds what it needs, then 10 rounds
    python3 bench/bridge/probe.py --build build --rounds 20 --json bridge.json
"""

import argparse
import json
import os
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "startup"))
from probe_support import (Desktop, ProbePortal, load_average,  # noqa: E402
                           load_probe_settings, median, print_table, process_name,
                           process_tree, role_of, run_quietly, stop_tree, tree_cpu)

PAGE_FILES = os.path.join(HERE, "page")
CHEAPEST_DRAWING = {"GSK_RENDERER": "cairo", "WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
PROGRAMS = ("shell", "floor")


def cpu_by_role(pid):
    """CPU time in ns of the UI process (`pid`) and of its web processes, by role."""
    roles = {member: "ui" if member == pid else role_of(process_name(member)) or "other"
             for member in process_tree(pid)}
    totals = {}
    for (member, _thread), ns in tree_cpu(pid).items():
        role = roles.get(member, "other")
        totals[role] = totals.get(role, 0) + ns
    return totals


class Turns:
    """The probe's side of the page's protocol, on the portal's request threads:

    GET /__turn?program=P     waits for P's turn; answers {"round", "sequential", "concurrent",
                              "bursts"}, or {"done": true} once every round has run
    POST /__result?program=P  P's figures for its turn {"round", "sequential_ms",
                              "concurrent_ms"}; the next turn begins
    POST /__error?program=P   what went wrong in P's page; the probe stops
    """

    def __init__(self, args, pids):
        self._args = args
        self._pids = pids
        self._changed = threading.Condition()
        self._schedule = [(name, number)
                          for number in range(args.warmup + args.rounds)
                          for name in (PROGRAMS if number % 2 == 0 else reversed(PROGRAMS))]
        self._position = 0
        self._open = False
        self._ready = set()
        self._cpu_at_start = None
        self.results = []
        self.error = None

    def answer(self, method, target, body):
        parts = urllib.parse.urlsplit(target)
        program = urllib.parse.parse_qs(parts.query).get("program", [""])[0]
        if program not in PROGRAMS:
            return (400, b"unknown program", "text/plain")
        if parts.path == "/__turn":
            return self._json(self._turn(program))
        if parts.path == "/__result" and method == "POST":
            self._result(program, json.loads(body))
            return (204, b"", None)
        if parts.path == "/__error" and method == "POST":
            with self._changed:
                self.error = f"{program}: {json.loads(body).get('error')}"
                self._changed.notify_all()
            return (204, b"", None)
        return (404, b"not found", "text/plain")

    @staticmethod
    def _json(value):
        return (200, json.dumps(value).encode(), "application/json")

    def _turn(self, program):
        with self._changed:
            self._ready.add(program)
            self._changed.notify_all()
            while self.error is None and not (
                    self._open and (self._position >= len(self._schedule)
                                    or self._schedule[self._position][0] == program)):
                self._changed.wait()
            if self.error is not None or self._position >= len(self._schedule):
                return {"done": True}
            number = self._schedule[self._position][1]
            self._cpu_at_start = cpu_by_role(self._pids[program])
            return {"round": number, "sequential": self._args.sequential,
                    "concurrent": self._args.concurrent, "bursts": self._args.bursts}

    def _result(self, program, figures):
        with self._changed:
            name, number = self._schedule[self._position]
            if name != program or figures.get("round") != number:
                self.error = f"{program} reported round {figures.get('round')} out of turn"
            else:
                after = cpu_by_role(self._pids[program])
                cpu = {role: ns - self._cpu_at_start.get(role, 0) for role, ns in after.items()}
                self.results.append({"program": program, "round": number,
                                     "counted": number >= self._args.warmup,
                                     "sequential_ms": figures["sequential_ms"],
                                     "concurrent_ms": figures["concurrent_ms"],
                                     "cpu_ns": cpu})
                self._position += 1
            self._changed.notify_all()

    def wait_ready(self, timeout):
        with self._changed:
            return self._changed.wait_for(
                lambda: self.error is not None or self._ready == set(PROGRAMS), timeout)

    def start(self):
        with self._changed:
            self._open = True
            self._changed.notify_all()

    def wait_progress(self, timeout):
        """Waits for the next turn to end; False when none ended within `timeout`."""
        with self._changed:
            position = self._position
            return self._changed.wait_for(
                lambda: self.error is not None or self._position > position, timeout)

    def finished(self):
        with self._changed:
            return self._position >= len(self._schedule)

    def stop(self):
        with self._changed:
            if self.error is None:
                self.error = "stopped"
            self._changed.notify_all()


def summarise(results, args):
    counted = [r for r in results if r["counted"]]
    requests = args.sequential + args.concurrent * args.bursts
    figures = {}
    for name in PROGRAMS:
        mine = [r for r in counted if r["program"] == name]
        figures[name] = {
            "sequential_us": [r["sequential_ms"] * 1000 / args.sequential for r in mine],
            "concurrent_ms": [r["concurrent_ms"] / args.bursts for r in mine],
            "ui_cpu_us": [r["cpu_ns"].get("ui", 0) / 1000 / requests for r in mine],
            "web_cpu_us": [r["cpu_ns"].get("web", 0) / 1000 / requests for r in mine],
        }
    # Each round's two turns ran next to each other: their ratio is the least disturbed by
    # what else the machine did meanwhile.
    by_round = {}
    for r in counted:
        by_round.setdefault(r["round"], {})[r["program"]] = r
    paired = [pair for pair in by_round.values() if set(pair) == set(PROGRAMS)]
    ratios = {
        "sequential_us": [p["shell"]["sequential_ms"] / p["floor"]["sequential_ms"]
                          for p in paired],
        "concurrent_ms": [p["shell"]["concurrent_ms"] / p["floor"]["concurrent_ms"]
                          for p in paired],
    }
    return figures, ratios


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the CMake build folder (default: build)")
    parser.add_argument("--rounds", type=int, default=10,
                        help="measured rounds, one turn of each program per round (default: 10)")
    parser.add_argument("--warmup", type=int, default=2,
                        help="rounds before measuring, not counted (default: 2)")
    parser.add_argument("--sequential", type=int, default=3000,
                        help="requests one after the other in a turn (default: 3000)")
    parser.add_argument("--concurrent", type=int, default=1000,
                        help="requests at once in a burst (default: 1000)")
    parser.add_argument("--bursts", type=int, default=10,
                        help="bursts in a turn, each awaited before the next (default: 10)")
    parser.add_argument("--settle", type=float, default=3.0,
                        help="seconds between both pages' readiness and the first turn "
                             "(default: 3)")
    parser.add_argument("--timeout", type=float, default=120.0,
                        help="seconds to wait for a load or a turn (default: 120)")
    parser.add_argument("--json", metavar="FILE", help="also write every turn's figures here")
    args = parser.parse_args()
    if min(args.rounds, args.sequential, args.concurrent, args.bursts) < 1 or args.warmup < 0:
        parser.error("--rounds, --sequential, --concurrent and --bursts are at least 1")
    settings = load_probe_settings(args.build)
    for key in ("shell", "bridge_floor"):
        if not os.access(settings[key], os.X_OK):
            sys.exit(f"{settings[key]} is not built: cmake --build {args.build} "
                     "--target keluna-bench keluna-bridge-floor")

    url = f"http://127.0.0.1:{settings['port']}/"
    commands = {"shell": ([settings["shell"]], {}),
                "floor": ([settings["bridge_floor"], url, "1280", "840"], CHEAPEST_DRAWING)}
    load_before = load_average()
    pids = {}
    turns = Turns(args, pids)
    portal = ProbePortal(settings["port"], files=PAGE_FILES, answer=turns.answer)
    desktop = Desktop()
    logs = tempfile.mkdtemp(prefix="keluna-bench-bridge-")
    procs = {}
    try:
        for name in PROGRAMS:
            argv, extra_env = commands[name]
            procs[name], _ = run_quietly(argv, dict(desktop.env, **extra_env),
                                         os.path.join(logs, f"{name}.log"))
            pids[name] = procs[name].pid
        if not turns.wait_ready(args.timeout) or turns.error:
            raise RuntimeError(f"the pages did not get ready ({turns.error or 'timed out'}); "
                               f"the programs' output is in {logs}")
        time.sleep(args.settle)
        turns.start()
        reported = 0
        while not turns.finished():
            if not turns.wait_progress(args.timeout) or turns.error:
                raise RuntimeError(f"a turn did not end ({turns.error or 'timed out'}); "
                                   f"the programs' output is in {logs}")
            for name, proc in procs.items():
                if proc.poll() is not None:
                    raise RuntimeError(f"{name} ended with status {proc.returncode}; "
                                       f"its output is in {logs}/{name}.log")
            for r in turns.results[reported:]:
                label = (f"round {r['round'] - args.warmup + 1}" if r["counted"]
                         else f"warm-up {r['round'] + 1}")
                print(f"  {label:<10} {r['program']:<6}"
                      f" {r['sequential_ms'] * 1000 / args.sequential:7.1f} µs a request one"
                      f" after the other; {r['concurrent_ms'] / args.bursts:6.1f} ms for"
                      f" {args.concurrent} at once", file=sys.stderr, flush=True)
            reported = len(turns.results)
    finally:
        turns.stop()
        for proc in procs.values():
            stop_tree(proc)
        desktop.close()
        portal.close()
    load_after = load_average()

    figures, ratios = summarise(turns.results, args)
    shell, floor = figures["shell"], figures["floor"]

    def row(label, key, unit, digits):
        a, b = median(shell[key]), median(floor[key])
        paired = f"{median(ratios[key]):.2f}" if key in ratios else ""
        return (label, f"{a:.{digits}f} {unit}", f"{b:.{digits}f} {unit}", f"{a / b:.2f}",
                paired)

    print(f"\nBridge requests against the engine's floor, {args.rounds} rounds of {args.sequential}"
          f" one after the other and {args.bursts} × {args.concurrent} at once (medians),"
          f" Xvfb + openbox; load average {load_before} before, {load_after} after")
    print_table(("", "shell", "floor", "shell/floor", "rounds' ratio"), [
        row("one after the other, a request", "sequential_us", "µs", 1),
        row(f"{args.concurrent} at once", "concurrent_ms", "ms", 1),
        row("UI process CPU, a request", "ui_cpu_us", "µs", 1),
        row("web process CPU, a request", "web_cpu_us", "µs", 1),
    ])
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"load_before": load_before, "load_after": load_after,
                       "arguments": vars(args), "turns": turns.results}, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
