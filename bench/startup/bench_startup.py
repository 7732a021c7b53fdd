#!/usr/bin/env python3
"""Time from process start to the first frame of the sign-in screen, median of N runs.

Run under a display and a private keyring, from the repository root:
    xvfb-run -a scripts/with-keyring python3 bench/startup/bench_startup.py build/<dir> [runs]

Starts the demo service on a free port, then starts the real program N times with an empty secure store and
TALVO_PRINT_STARTUP_MS set; the program itself reports the milliseconds since its process started (see
host/MainWindow.cpp). The spawn-to-report time seen from here is printed as well.
"""
import os
import re
import select
import statistics
import subprocess
import sys
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build/dev"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
program = os.path.join(build, "bin", "talvo_pharma_warehouse")
service_binary = os.path.join(build, "demo", "talvo_demo_service")

service = subprocess.Popen([service_binary, "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True)
api_port = int(service.stdout.readline())
service.stdout.readline()  # the control port

pattern = re.compile(r"talvo-startup (\S+) ([0-9.]+) ms")


def one_run():
    env = dict(os.environ, TALVO_PRINT_STARTUP_MS="1")
    spawned = time.monotonic()
    process = subprocess.Popen([program, f"--api-base=http://127.0.0.1:{api_port}/api/v1"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    reported = {}
    seen_at = None
    buffer = b""
    deadline = spawned + 30
    try:
        while "sign-in-screen" not in reported and time.monotonic() < deadline:
            ready, _, _ = select.select([process.stderr], [], [], 0.5)
            if not ready:
                continue
            chunk = os.read(process.stderr.fileno(), 4096)
            if not chunk:
                break
            buffer += chunk
            for match in pattern.finditer(buffer.decode(errors="replace")):
                reported[match.group(1)] = float(match.group(2))
            if "sign-in-screen" in reported and seen_at is None:
                seen_at = (time.monotonic() - spawned) * 1000
    finally:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    if "sign-in-screen" not in reported:
        sys.exit("no sign-in screen reported; stderr was:\n" + buffer.decode(errors="replace"))
    return reported["sign-in-screen"], reported.get("first-frame"), seen_at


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
