#!/usr/bin/env python3
"""Time from process start to the first painted dashboard content with a stored session, and resident memory
once every tab has loaded; medians of N runs.

Run under a display and a private keyring, from the repository root:
    xvfb-run -a scripts/with-keyring python3 bench/dashboard/bench_dashboard.py build/<dir> [runs]

Needs the targets app, talvo_pharma_warehouse, talvo_demo_service and bench_dashboard_session. Starts the demo
service on a free port, signs the manager in once into the keyring (bench_dashboard_session), starts the program
once to fill its offline cache, then starts it N times with the service up, N times with the service closing
every connection and N times with the service holding every request unanswered. All runs share the keyring and
XDG_DATA_HOME that scripts/with-keyring provides, so the stored session and the offline cache persist, and a
simulated GPS receiver (scripts/simulated-gps-receiver.py) that lets the location gate through. The
program reports the milliseconds since its process started (TALVO_PRINT_STARTUP_MS, host/MainWindow.cpp).
Resident memory is VmRSS from /proc/PID/status, read after the tabs' first loads have settled (all tabs are
built and load at once with the dashboard).
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from startup_markers import control, read_markers, start_gps_receiver, start_program, stop_program  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else "build/dev"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
settle_s = 3.0
program = os.path.join(build, "bin", "talvo_pharma_warehouse")
service_binary = os.path.join(build, "demo", "talvo_demo_service")
session_tool = os.path.join(build, "bench", "dashboard", "bench_dashboard_session")


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def one_run(api_base, measure_memory):
    process = start_program(program, api_base)
    rss = None
    try:
        # A sign-in screen instead of the dashboard means the stored session was not taken: stop at once.
        reported, output = read_markers(process, ["dashboard-content", "sign-in-screen"])
        if measure_memory and "dashboard-content" in reported:
            time.sleep(settle_s)
            rss = resident_kib(process.pid)
    finally:
        stop_program(process)
    if "dashboard-content" not in reported:
        sys.exit("no dashboard content reported; stderr was:\n" + output)
    return reported["dashboard-content"], rss


def summary(label, values, unit="ms"):
    print(f"{label}: median {statistics.median(values):.0f} {unit} (min {min(values):.0f}, max {max(values):.0f}; "
          + " ".join(f"{v:.0f}" for v in values) + ")")


receiver = start_gps_receiver()
service = subprocess.Popen([service_binary, "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True)
try:
    api_port = int(service.stdout.readline())
    control_port = int(service.stdout.readline())
    api_base = f"http://127.0.0.1:{api_port}/api/v1"
    subprocess.run([session_tool, api_base], check=True, stdout=subprocess.DEVNULL)
    one_run(api_base, True)  # fills the offline cache

    up = [one_run(api_base, True) for _ in range(runs)]
    control(control_port, "POST", "/stop", {"how": "close"})
    closed = [one_run(api_base, False)[0] for _ in range(runs)]
    control(control_port, "POST", "/resume")
    control(control_port, "POST", "/stop", {"how": "hang"})
    held = [one_run(api_base, False)[0] for _ in range(runs)]
    control(control_port, "POST", "/resume")
finally:
    service.terminate()
    service.wait()
    receiver.terminate()

print(f"runs: {runs} each")
summary("dashboard content painted, service up, ms since process start", [r[0] for r in up])
summary("dashboard content painted, service closing connections (cache answers)", closed)
summary("dashboard content painted, service holding requests (cache answers)", held)
summary(f"resident memory {settle_s:.0f} s after the dashboard, every tab loaded, service up",
        [r[1] / 1024 for r in up if r[1]], "MB")
