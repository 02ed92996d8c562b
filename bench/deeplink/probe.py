#!/usr/bin/env python3
"""Deep-link latency probe: how long a sign-in callback link takes from the system starting the
shell with it to the portal's request in the running window.

On a virtual desktop with a session bus, the bench build of the shell (keluna-bench) runs on
the probe's local page. The probe then starts the shell again with
com.solvanta.keluna://auth/callback?code=N, as the desktop does when a browser hands the link
over: that second instance passes the link to the first over the bus and ends, and the window
loads /?code=N. For each link it measures, on the probe's monotonic clock, the time from just
before the exec to the arrival of the request /?code=N, and how long the second instance ran.

Turn about with the shell, the same links go through keluna-link-forwarder, a forwarder that
loads GLib and GIO only: the floor for handing a link over, against which the shell's own
second instance is set. The probe prints the median, p90 and extremes of both.

    make bench-deeplink                       # builds what it needs, then 30 links each
    python3 bench/deeplink/probe.py --build build --runs 100 --json links.json
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "startup"))
from probe_support import (Desktop, ProbePortal, is_load_report, load_average,  # noqa: E402
                           load_probe_settings, median, percentile, print_table, run_quietly,
                           stop_tree)

CALLBACK = "com.solvanta.keluna://auth/callback?code={}"


def hand_over(program, number, primary, desktop, portal, args, log_path):
    """Starts `program` with link `number`; returns its figures once the window has loaded
    the link's page."""
    target = f"/?code={number}"
    mark = portal.mark()
    second, started = run_quietly([program, CALLBACK.format(number)], desktop.env, log_path)
    request = portal.wait_for(lambda method, path, body: method == "GET" and path == target,
                              mark, args.timeout)
    try:
        status = second.wait(args.timeout)
    except subprocess.TimeoutExpired:
        second.kill()
        second.wait()
        raise RuntimeError(f"{program} did not end; see {log_path}")
    ended = time.monotonic()
    if request is None:
        raise RuntimeError(f"no request {target} within {args.timeout:.0f} s ({program} ended "
                           f"with status {status}); see {log_path}")
    if status != 0:
        raise RuntimeError(f"{program} ended with status {status}; see {log_path}")
    if primary.poll() is not None:
        raise RuntimeError("the running shell ended")
    # The link's page loads before the next link goes out.
    portal.wait_for(lambda method, path, body: is_load_report(method, path, body)
                    and f"code={number}".encode() in body, mark, args.timeout)
    return {"request": request[0] - started, "second_instance": ended - started}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the CMake build folder (default: build)")
    parser.add_argument("--runs", type=int, default=30,
                        help="links measured through each (default: 30)")
    parser.add_argument("--warmup", type=int, default=2,
                        help="links through each before measuring, not counted (default: 2)")
    parser.add_argument("--timeout", type=float, default=30.0,
                        help="seconds to wait for a load or a request (default: 30)")
    parser.add_argument("--json", metavar="FILE", help="also write every link's figures here")
    args = parser.parse_args()
    settings = load_probe_settings(args.build)
    programs = {"shell": settings["shell"], "forwarder": settings["link_forwarder"]}
    for program in programs.values():
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is not built: cmake --build {args.build} "
                     "--target keluna-bench keluna-link-forwarder")

    load_before = load_average()
    portal = ProbePortal(settings["port"])
    desktop = Desktop()
    logs = tempfile.mkdtemp(prefix="keluna-bench-deeplink-")
    primary = None
    samples = {name: [] for name in programs}
    try:
        mark = portal.mark()
        primary, _ = run_quietly([settings["shell"]], desktop.env,
                                 os.path.join(logs, "running.log"))
        if portal.wait_for(is_load_report, mark, args.timeout) is None:
            raise RuntimeError(f"the shell did not load its page; see {logs}/running.log")
        time.sleep(1.0)

        number = 0
        for round_number in range(args.warmup + args.runs):
            order = list(programs) if round_number % 2 == 0 else list(reversed(programs))
            for name in order:
                number += 1
                sample = hand_over(programs[name], number, primary, desktop, portal, args,
                                   os.path.join(logs, f"{name}.log"))
                counted = round_number >= args.warmup
                if counted:
                    samples[name].append(sample)
                label = (f"link {round_number - args.warmup + 1}" if counted
                         else f"warm-up {round_number + 1}")
                print(f"  {label:<10} {name:<9} request after {sample['request'] * 1000:6.1f} ms;"
                      f" second instance ran {sample['second_instance'] * 1000:6.1f} ms",
                      file=sys.stderr, flush=True)
                time.sleep(0.2)
    finally:
        if primary is not None:
            stop_tree(primary)
        desktop.close()
        portal.close()
    load_after = load_average()

    rows = []
    for name, label in (("shell", "keluna-bench"), ("forwarder", "GIO-only forwarder")):
        for what, key in (("to the portal's request", "request"),
                          ("until it ended", "second_instance")):
            values = [s[key] * 1000 for s in samples[name]]
            rows.append((f"{label}, {what}", f"{median(values):.1f}",
                         f"{percentile(values, 0.9):.1f}", f"{min(values):.1f}",
                         f"{max(values):.1f}"))
    print(f"\nDeep-link latency from the exec of the second instance, {args.runs} links each "
          f"(ms), Xvfb + openbox + session bus; load average {load_before} before, "
          f"{load_after} after")
    print_table(("", "median", "p90", "min", "max"), rows)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"load_before": load_before, "load_after": load_after, "links": samples},
                      f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
