#!/usr/bin/env python3
"""Time from process start to the first frame of the sign-in screen, median of N runs.

Run under a display and a private keyring, from the repository root:
    xvfb-run -a scripts/with-keyring python3 bench/startup/bench_startup.py build/<dir> [runs]

Starts the demo service on a free port, then starts the real program N times with an empty secure store and
TALVO_PRINT_STARTUP_MS set; the program itself reports the milliseconds since its process started (see
host/MainWindow.cpp). The spawn-to-report time seen from here is printed as well.
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from startup_markers import read_markers, start_program, stop_program  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else "build/dev"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
program = os.path.join(build, "bin", "talvo_pharma_warehouse")
service_binary = os.path.join(build, "demo", "talvo_demo_service")

service = subprocess.Popen([service_binary, "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True)
api_port = int(service.stdout.readline())
service.stdout.readline()  # the control port



def one_run():
    spawned = time.monotonic()
    process = start_program(program, f"http://127.0.0.1:{api_port}/api/v1")
    seen = {}

    def note(name):
        if name == "sign-in-screen":
            seen["at"] = (time.monotonic() - spawned) * 1000

    try:
        reported, output = read_markers(process, ["sign-in-screen"], on_marker=note)
    finally:
        stop_program(process)
    if "sign-in-screen" not in reported:
        sys.exit("no sign-in screen reported; stderr was:\n" + output)
    return reported["sign-in-screen"], reported.get("first-frame"), seen.get("at")


try:
    results = [one_run() for _ in range(runs)]
finally:
    service.terminate()
    service.wait()

sign_in = [r[0] for r in results]
first = [r[1] for r in results if r[1] is not None]
seen = [r[2] for r in results]
print(f"runs: {runs}")
print("sign-in screen painted, ms since process start: " + " ".join(f"{v:.0f}" for v in sign_in))
print(f"median sign-in screen: {statistics.median(sign_in):.0f} ms (min {min(sign_in):.0f}, max {max(sign_in):.0f})")
if first:
    print(f"median first frame (window shown): {statistics.median(first):.0f} ms")
print(f"median spawn-to-report seen by this script: {statistics.median(seen):.0f} ms")
