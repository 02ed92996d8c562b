#!/usr/bin/env python3
"""Start-up, memory and idle CPU probe: the shell against the engine's floor.

On one virtual desktop (Xvfb, openbox, a session bus) and one local page, the probe starts,
turn about, N times each:

- shell: the bench build of the shell (keluna-bench, whose built-in portal is the probe's page);
- bare: keluna-minimal-window (one GtkWindow with one WebKitWebView), engine defaults;
- bare-cpu: the same bare view drawn the cheapest way the engine allows, with GTK's cairo
  renderer and WebKit's DMA-BUF renderer off (GSK_RENDERER=cairo
  WEBKIT_DISABLE_DMABUF_RENDERER=1). This is the floor the shell is held to.

and measures for every run:

- the time from just before the exec to the arrival of the page's load report at the probe's
  server, both on the probe's monotonic clock, and the CPU time the whole process tree used
  until then (which, unlike the time, hardly depends on what else the machine runs);
- the memory of the whole process tree (the program and all its descendants: WebKit's web and
  network processes and their sandbox), as the sum of PSS from /proc/<pid>/smaps_rollup, a
  few seconds after the load and again at rest, with USS, RSS and anonymous memory alongside
  (PSS and USS move with what else on the machine maps the same libraries, RSS and anonymous
  memory do not);
- the CPU the whole tree uses at rest, in per cent of one CPU, over a fixed window that starts
  a while after the load: for a few seconds after it, both the shell and the bare views still
  draw (the engine redraws the page while its overlay scrollbar fades), which is not rest.

It prints the medians side by side with the shell's ratios to both bare views. With --trace it
also prints the shell's start-up timeline: the steps keluna-bench reports from the exec to the
load event (medians over the runs, from the exec, with the UI process's CPU time so far), and
the two moments the probe's server sees for every program.

    make bench-startup                        # builds what it needs, then runs 10 of each
    python3 bench/startup/probe.py --build build --runs 20 --trace --json runs.json
"""

import argparse
import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from probe_support import (Desktop, ProbePortal, idle_cpu, is_load_report,  # noqa: E402
                           load_average, load_probe_settings, median, percentile, print_table,
                           read_startup_steps, run_quietly, stop_tree, tree_cpu_used,
                           tree_memory)

MIB = 1024.0
CHEAPEST_DRAWING = {"GSK_RENDERER": "cairo", "WEBKIT_DISABLE_DMABUF_RENDERER": "1"}


def is_page_request(method, target, body):
    return method == "GET" and target == "/"


def one_run(name, program, desktop, portal, args, log_path, measure_rest=True):
    argv, extra_env = program
    env = dict(desktop.env, **extra_env)
    mark = portal.mark()
    proc, started = run_quietly(argv, env, log_path)
    try:
        report = portal.wait_for(is_load_report, mark, args.timeout)
        if report is None:
            state = ("ended with status %d" % proc.returncode if proc.poll() is not None
                     else "still running")
            raise RuntimeError(f"{name}: no load report within {args.timeout:.0f} s ({state}); "
                               f"its output is in {log_path}")
        startup_cpu = tree_cpu_used(proc.pid)
        request = portal.wait_for(is_page_request, mark, 0)
        time.sleep(args.settle)
        if proc.poll() is not None:
            raise RuntimeError(f"{name} ended with status {proc.returncode} after the load; "
                               f"its output is in {log_path}")
        memory = tree_memory(proc.pid)
        time.sleep(max(0.0, report[0] + args.rest - time.monotonic()))
        at_rest = tree_memory(proc.pid) if measure_rest else memory
        idle = idle_cpu(proc.pid, args.idle) if measure_rest else float("nan")
    finally:
        stop_tree(proc)
    steps = [(step, at - started, cpu) for step, at, cpu in read_startup_steps(log_path)]
    probe_steps = [("the page's request reaches the probe", request[0] - started, None)
                   if request else None,
                   ("the load report reaches the probe", report[0] - started, None)]
    return {"seconds": report[0] - started, "startup_cpu": startup_cpu["total"],
            "startup_cpu_roles": startup_cpu["roles"], "idle_cpu": idle,
            "at_rest": at_rest,
            "steps": steps + [s for s in probe_steps if s], **memory}


def summarise(samples):
    roles = sorted({role for s in samples for role in s["roles"]})
    return {
        "ms": median([s["seconds"] * 1000 for s in samples]),
        "ms_p90": percentile([s["seconds"] * 1000 for s in samples], 0.9),
        "cpu_ms": median([s["startup_cpu"] * 1000 for s in samples]),
        "cpu_roles": {role: median([s["startup_cpu_roles"].get(role, 0) * 1000 for s in samples])
                      for role in {role for s in samples for role in s["startup_cpu_roles"]}},
        "pss": median([s["pss"] / MIB for s in samples]),
        **{kind: median([s[kind] / MIB for s in samples]) for kind in ("uss", "rss", "anon")},
        **{f"{kind}_rest": median([s["at_rest"][kind] / MIB for s in samples])
           for kind in ("pss", "uss", "rss", "anon")},
        "roles_rest": {role: median([s["at_rest"]["roles"].get(role, {}).get("pss", 0) / MIB
                                     for s in samples]) for role in roles},
        "idle_cpu": median([s["idle_cpu"] for s in samples]),
        "processes": median([sum(r["count"] for r in s["roles"].values()) for s in samples]),
        "roles": {role: median([s["roles"].get(role, {}).get("pss", 0) / MIB for s in samples])
                  for role in roles},
    }


def timeline(samples):
    """Each step's median time from the exec and median CPU time, in the order of the medians."""
    times, cpus = {}, {}
    for sample in samples:
        for step, at, cpu in sample["steps"]:
            times.setdefault(step, []).append(at * 1000)
            if cpu is not None:
                cpus.setdefault(step, []).append(cpu * 1000)
    return sorted(((step, median(at), median(cpus[step]) if step in cpus else None)
                   for step, at in times.items()), key=lambda row: row[1])


def print_timeline(samples, names):
    print(f"\nStart-up timeline of the shell, medians of {len(samples['shell'])} runs "
          "(ms from the exec; the UI process's CPU time so far)")
    rows, previous = [], 0.0
    for step, at, cpu in timeline(samples["shell"]):
        rows.append((step, f"{at:.0f}", f"+{at - previous:.0f}",
                     f"{cpu:.0f}" if cpu is not None else ""))
        previous = at
    print_table(("step", "ms", "since previous", "CPU ms"), rows)
    rows = []
    for step in ("the page's request reaches the probe", "the load report reaches the probe"):
        rows.append((step, *(f"{dict((s, t) for s, t, _ in timeline(samples[name])).get(step, float('nan')):.0f} ms"
                             for name in names)))
    print()
    print_table(("as the probe sees it", *names), rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the CMake build folder (default: build)")
    parser.add_argument("--runs", type=int, default=10, help="measured runs of each (default: 10)")
    parser.add_argument("--warmup", type=int, default=1,
                        help="runs of each before measuring, not counted (default: 1)")
    parser.add_argument("--settle", type=float, default=3.0,
                        help="seconds between the load and the memory reading (default: 3)")
    parser.add_argument("--rest", type=float, default=10.0,
                        help="seconds from the load to the start of the CPU window (default: 10)")
    parser.add_argument("--idle", type=float, default=20.0,
                        help="seconds over which CPU at rest is measured (default: 20; the "
                             "engine's own timers wake its processes every few seconds, not "
                             "always at the same moment after the load)")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="seconds to wait for a load (default: 60)")
    parser.add_argument("--trace", action="store_true",
                        help="also print the shell's start-up timeline")
    parser.add_argument("--json", metavar="FILE", help="also write every run's figures here")
    args = parser.parse_args()
    settings = load_probe_settings(args.build)
    for key in ("shell", "minimal_window"):
        if not os.access(settings[key], os.X_OK):
            sys.exit(f"{settings[key]} is not built: cmake --build {args.build} "
                     "--target keluna-bench keluna-minimal-window")

    url = f"http://127.0.0.1:{settings['port']}/"
    programs = {
        "shell": ([settings["shell"]], {}),
        "bare": ([settings["minimal_window"], url], {}),
        "bare-cpu": ([settings["minimal_window"], url], CHEAPEST_DRAWING),
    }
    load_before = load_average()
    portal = ProbePortal(settings["port"])
    desktop = Desktop()
    logs = tempfile.mkdtemp(prefix="keluna-bench-startup-")
    samples = {name: [] for name in programs}
    try:
        total = args.warmup + args.runs
        for round_number in range(total):
            # Turn about, each first in its turn, so that none always runs on another's
            # leftovers.
            names = list(programs)
            shift = round_number % len(names)
            order = names[shift:] + names[:shift]
            for name in order:
                log_path = os.path.join(logs, f"{name}-{round_number + 1}.log")
                counted = round_number >= args.warmup
                sample = one_run(name, programs[name], desktop, portal, args, log_path,
                                 measure_rest=counted)
                if counted:
                    samples[name].append(sample)
                label = (f"run {round_number - args.warmup + 1}" if counted
                         else f"warm-up {round_number + 1}")
                print(f"  {label:<10} {name:<8} {sample['seconds'] * 1000:7.0f} ms"
                      f" ({sample['startup_cpu'] * 1000:5.0f} ms CPU)"
                      f"  {sample['pss'] / MIB:6.1f} MiB PSS  {sample['uss'] / MIB:6.1f} MiB USS"
                      f"  {sample['idle_cpu']:5.2f} % CPU at rest", file=sys.stderr, flush=True)
                time.sleep(0.3)
    finally:
        desktop.close()
        portal.close()
    load_after = load_average()

    figures = {name: summarise(samples[name]) for name in programs}
    shell, bare, cheap = figures["shell"], figures["bare"], figures["bare-cpu"]

    rows = []

    def add(label, value, unit, digits):
        a, b, c = (value(f) for f in (shell, bare, cheap))

        def ratio(x, y):
            return f"{x / y:.2f}" if y else "-"
        rows.append((label, f"{a:.{digits}f} {unit}".rstrip(), f"{b:.{digits}f} {unit}".rstrip(),
                     f"{c:.{digits}f} {unit}".rstrip(), ratio(a, c), ratio(a, b)))

    add("exec to load, median", lambda f: f["ms"], "ms", 0)
    add("exec to load, p90", lambda f: f["ms_p90"], "ms", 0)
    add("CPU of the tree until the load", lambda f: f["cpu_ms"], "ms", 0)
    roles = set().union(*(f["cpu_roles"] for f in figures.values()))
    order = ["ui", "web", "network", "gpu", "sandbox", "other"]
    for role in sorted(roles, key=order.index):
        add(f"  {role} process(es)", lambda f, role=role: f["cpu_roles"].get(role, 0), "ms", 0)
    add("PSS, process tree", lambda f: f["pss"], "MiB", 1)
    roles = set().union(*(f["roles"] for f in figures.values()))
    for role in sorted(roles, key=order.index):
        add(f"  {role} process(es)", lambda f, role=role: f["roles"].get(role, 0), "MiB", 1)
    add("USS, process tree", lambda f: f["uss"], "MiB", 1)
    add("RSS, process tree", lambda f: f["rss"], "MiB", 1)
    add("anonymous, process tree", lambda f: f["anon"], "MiB", 1)
    add(f"PSS at rest ({args.rest:g} s), process tree", lambda f: f["pss_rest"], "MiB", 1)
    for role in ("ui", "web"):
        add(f"  {role} process(es)", lambda f, role=role: f["roles_rest"].get(role, 0), "MiB", 1)
    add(f"USS at rest ({args.rest:g} s), process tree", lambda f: f["uss_rest"], "MiB", 1)
    add(f"RSS at rest ({args.rest:g} s), process tree", lambda f: f["rss_rest"], "MiB", 1)
    add(f"anonymous at rest ({args.rest:g} s), process tree", lambda f: f["anon_rest"], "MiB", 1)
    add(f"CPU at rest, {args.idle:g} s", lambda f: f["idle_cpu"], "%", 2)
    add("processes", lambda f: f["processes"], "", 0)

    print(f"\nStart-up, memory and CPU at rest, {args.runs} runs each (medians; memory "
          f"{args.settle:g} s and {args.rest:g} s after the load, CPU from {args.rest:g} to "
          f"{args.rest + args.idle:g} s after it), Xvfb + openbox; "
          f"load average {load_before} before, {load_after} after")
    print_table(("", "shell", "bare", "bare-cpu", "shell/bare-cpu", "shell/bare"), rows)
    if args.trace:
        print_timeline(samples, list(programs))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"load_before": load_before, "load_after": load_after, "runs": samples},
                      f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
