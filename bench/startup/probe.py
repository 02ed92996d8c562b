#!/usr/bin/env python3
"""Start-up and memory probe: the shell against the engine's floor.

On one virtual desktop (Xvfb, openbox, a session bus) and one local page, the probe starts,
turn about, the bench build of the shell (keluna-bench, whose built-in portal is the probe's
page) and keluna-minimal-window (one GtkWindow with one WebKitWebView, engine defaults) N times
each, and measures for every run:

- the time from just before the exec to the arrival of the page's load report at the probe's
  server, both on the probe's monotonic clock;
- the memory of the whole process tree (the program and all its descendants: WebKit's web and
  network processes and their sandbox), as the sum of PSS from /proc/<pid>/smaps_rollup, a
  few seconds after the load (USS alongside: unlike PSS it does not depend on what else on the
  machine maps the same libraries).

It prints the medians side by side with the ratios shell/minimal.

    make bench-startup                        # builds what it needs, then runs 10 + 10
    python3 bench/startup/probe.py --build build --runs 20 --json runs.json
"""

import argparse
import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from probe_support import (Desktop, ProbePortal, is_load_report, load_average,  # noqa: E402
                           load_probe_settings, median, percentile, print_table, run_quietly,
                           stop_tree, tree_memory)

MIB = 1024.0


def one_run(name, argv, desktop, portal, args, log_path):
    mark = portal.mark()
    proc, started = run_quietly(argv, desktop.env, log_path)
    try:
        report = portal.wait_for(is_load_report, mark, args.timeout)
        if report is None:
            state = ("ended with status %d" % proc.returncode if proc.poll() is not None
                     else "still running")
            raise RuntimeError(f"{name}: no load report within {args.timeout:.0f} s ({state}); "
                               f"its output is in {log_path}")
        elapsed = report[0] - started
        time.sleep(args.settle)
        if proc.poll() is not None:
            raise RuntimeError(f"{name} ended with status {proc.returncode} after the load; "
                               f"its output is in {log_path}")
        memory = tree_memory(proc.pid)
    finally:
        stop_tree(proc)
    return {"seconds": elapsed, **memory}


def summarise(samples):
    roles = sorted({role for s in samples for role in s["roles"]})
    return {
        "ms": median([s["seconds"] * 1000 for s in samples]),
        "ms_p90": percentile([s["seconds"] * 1000 for s in samples], 0.9),
        "pss": median([s["pss"] / MIB for s in samples]),
        "uss": median([s["uss"] / MIB for s in samples]),
        "processes": median([sum(r["count"] for r in s["roles"].values()) for s in samples]),
        "roles": {role: median([s["roles"].get(role, {}).get("pss", 0) / MIB for s in samples])
                  for role in roles},
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the CMake build folder (default: build)")
    parser.add_argument("--runs", type=int, default=10, help="measured runs of each (default: 10)")
    parser.add_argument("--warmup", type=int, default=1,
                        help="runs of each before measuring, not counted (default: 1)")
    parser.add_argument("--settle", type=float, default=3.0,
                        help="seconds between the load and the memory reading (default: 3)")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="seconds to wait for a load (default: 60)")
    parser.add_argument("--json", metavar="FILE", help="also write every run's figures here")
    args = parser.parse_args()
    settings = load_probe_settings(args.build)
    for key in ("shell", "minimal_window"):
        if not os.access(settings[key], os.X_OK):
            sys.exit(f"{settings[key]} is not built: cmake --build {args.build} "
                     "--target keluna-bench keluna-minimal-window")

    url = f"http://127.0.0.1:{settings['port']}/"
    programs = {
        "shell": [settings["shell"]],
        "minimal": [settings["minimal_window"], url],
    }
    load_before = load_average()
    portal = ProbePortal(settings["port"])
    desktop = Desktop()
    logs = tempfile.mkdtemp(prefix="keluna-bench-startup-")
    samples = {name: [] for name in programs}
    try:
        total = args.warmup + args.runs
        for round_number in range(total):
            # Turn about, and each in turn first, so that neither always runs on the other's
            # leftovers.
            order = list(programs) if round_number % 2 == 0 else list(reversed(programs))
            for name in order:
                log_path = os.path.join(logs, f"{name}.log")
                sample = one_run(name, programs[name], desktop, portal, args, log_path)
                counted = round_number >= args.warmup
                if counted:
                    samples[name].append(sample)
                label = (f"run {round_number - args.warmup + 1}" if counted
                         else f"warm-up {round_number + 1}")
                print(f"  {label:<10} {name:<8} {sample['seconds'] * 1000:7.0f} ms  {sample['pss'] / MIB:6.1f} MiB PSS"
                      f"  {sample['uss'] / MIB:6.1f} MiB USS", file=sys.stderr, flush=True)
                time.sleep(0.3)
    finally:
        desktop.close()
        portal.close()
    load_after = load_average()

    shell, minimal = summarise(samples["shell"]), summarise(samples["minimal"])

    rows = []

    def add(label, a, b, unit, digits):
        ratio = f"{a / b:.2f}" if b else "-"
        rows.append((label, f"{a:.{digits}f} {unit}", f"{b:.{digits}f} {unit}", ratio))

    add("exec to load, median", shell["ms"], minimal["ms"], "ms", 0)
    add("exec to load, p90", shell["ms_p90"], minimal["ms_p90"], "ms", 0)
    add("PSS, process tree", shell["pss"], minimal["pss"], "MiB", 1)
    for role in sorted(set(shell["roles"]) | set(minimal["roles"]),
                       key=["ui", "web", "network", "gpu", "sandbox", "other"].index):
        add(f"  {role} process(es)", shell["roles"].get(role, 0), minimal["roles"].get(role, 0),
            "MiB", 1)
    add("USS, process tree", shell["uss"], minimal["uss"], "MiB", 1)
    add("processes", shell["processes"], minimal["processes"], "", 0)

    print(f"\nStart-up and memory, {args.runs} runs each (medians; memory {args.settle:g} s "
          f"after the load), Xvfb + openbox; load average {load_before} before, "
          f"{load_after} after")
    print_table(("", "shell", "minimal", "shell/minimal"), rows)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"load_before": load_before, "load_after": load_after, "runs": samples},
                      f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
