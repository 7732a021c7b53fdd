#!/usr/bin/env python3
"""Start-up against a bare Qt window, interleaved in one run: medians and ratios.

Run under a display and a private keyring, from the repository root:
    xvfb-run -a -s "-screen 0 1440x900x24" scripts/with-keyring \
        python3 bench/startup/bench_startup_ratio.py build/<dir> [rounds] [--against <other build>]

With --against, each round also runs the other build's program (a copy of an earlier bin/ folder will do: the
bare window, the service and the session tool are this build's), right before or after this one's in turns, and
prints its rows marked "(against)": a change and its baseline measured in one session on one loaded machine.

Needs the targets talvo_pharma_warehouse, app, talvo_demo_service, bench_dashboard_session and bench_bare_window.
Each round runs, one after the other: the bare window (bench_bare_window: one Arabic label, right to left); the
program with an empty secure store up to its painted sign-in screen; the program with a stored session and the
service up, up to its painted dashboard content (and, from the same start, the workplace's first frame, the
dashboard still loading); and the same with the service closing every connection (the
offline cache answers). A simulated GPS receiver (scripts/simulated-gps-receiver.py) lets the location gate
through. Times are from spawning the process to reading its marker line, the same clock for all. Beside them, the
CPU time the main thread had used when the marker was read (Linux schedstat): it varies less than the elapsed time
on a loaded machine. Work of other threads (the keychain's, the network's) counts as waiting.
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from startup_markers import control, read_markers, start_gps_receiver, start_program, stop_program  # noqa: E402

arguments = sys.argv[1:]
against = None
if "--against" in arguments:
    at = arguments.index("--against")
    against = arguments[at + 1]
    del arguments[at:at + 2]
build = arguments[0] if len(arguments) > 0 else "build/dev"
rounds = int(arguments[1]) if len(arguments) > 1 else 15
program = os.path.join(build, "bin", "talvo_pharma_warehouse")
# The programs of one round, by the suffix their rows carry.
programs = {"": program}
if against:
    programs[" (against)"] = os.path.join(against, "bin", "talvo_pharma_warehouse")
bare = os.path.join(build, "bench", "startup", "bench_bare_window")
service_binary = os.path.join(build, "demo", "talvo_demo_service")
session_tool = os.path.join(build, "bench", "dashboard", "bench_dashboard_session")


# Every marker the last timed start reported before the one it waited for, as (elapsed ms, main-thread CPU ms).
last_markers = {}


def main_thread_cpu_ms(pid):
    with open(f"/proc/{pid}/schedstat") as stat:
        return int(stat.read().split()[0]) / 1e6


def timed(spawn, wanted, other):
    """(elapsed ms, main-thread CPU ms) at the wanted marker."""
    spawned = time.monotonic()
    process = spawn()
    seen = {}

    def note(name):
        if name not in seen:
            seen[name] = ((time.monotonic() - spawned) * 1000, main_thread_cpu_ms(process.pid))

    try:
        reported, output = read_markers(process, [wanted] + other, on_marker=note)
    finally:
        stop_program(process)
    if wanted not in seen:
        sys.exit(f"no {wanted} reported; stderr was:\n" + output)
    last_markers.clear()
    last_markers.update(seen)
    return seen[wanted]


def bare_window():
    return timed(lambda: subprocess.Popen([bare], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE),
                 "first-paint", [])


def the_program(api_base, wanted, which=program):
    other = ["sign-in-screen" if wanted == "dashboard-content" else "dashboard-content"]
    return timed(lambda: start_program(which, api_base), wanted, other)


receiver = start_gps_receiver()
service = subprocess.Popen([service_binary, "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True)
results = {"bare": []}
for suffix in programs:
    for name in ["sign-in", "dashboard, service up", "dashboard, connections closed",
                 "dashboard's first frame, service up"]:
        results[name + suffix] = []
try:
    api_port = int(service.stdout.readline())
    control_port = int(service.stdout.readline())
    api_base = f"http://127.0.0.1:{api_port}/api/v1"
    # One unmeasured start of each kind first: the disk cache warms the same way for all.
    bare_window()
    for which in programs.values():
        the_program(api_base, "sign-in-screen", which)
    for round_index in range(rounds):
        # With two programs, each goes first in every other round.
        order = list(programs.items())
        if round_index % 2:
            order.reverse()
        for suffix, which in order:
            results["bare"].append(bare_window())
            results["sign-in" + suffix].append(the_program(api_base, "sign-in-screen", which))
        subprocess.run([session_tool, api_base], check=True, stdout=subprocess.DEVNULL)
        for suffix, which in order:
            results["bare"].append(bare_window())
            results["dashboard, service up" + suffix].append(the_program(api_base, "dashboard-content", which))
            # The workplace painted with the dashboard still loading, before its content.
            if "dashboard-first-frame" in last_markers:
                results["dashboard's first frame, service up" + suffix].append(last_markers["dashboard-first-frame"])
        control(control_port, "POST", "/stop", {"how": "close"})
        for suffix, which in order:
            results["bare"].append(bare_window())
            results["dashboard, connections closed" + suffix].append(
                the_program(api_base, "dashboard-content", which))
        control(control_port, "POST", "/resume")
        subprocess.run([session_tool, "--sign-out"], check=True, stdout=subprocess.DEVNULL)
finally:
    service.terminate()
    service.wait()
    receiver.terminate()

base = statistics.median(elapsed for elapsed, _ in results["bare"])
base_cpu = statistics.median(cpu for _, cpu in results["bare"])
print(f"rounds: {rounds}; ms from spawn to the marker, median (min..max); main-thread CPU ms at the marker, median")
for name, values in results.items():
    if not values:
        print(f"{name:46s} not reported")
        continue
    elapsed = [value for value, _ in values]
    cpu = statistics.median(value for _, value in values)
    median = statistics.median(elapsed)
    print(f"{name:46s} {median:7.0f} ms  ({min(elapsed):.0f}..{max(elapsed):.0f})  ratio {median / base:.2f}"
          f"   CPU {cpu:5.0f} ms  ratio {cpu / base_cpu:.2f}")
