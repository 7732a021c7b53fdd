"""What the benchmark scripts share: starting the program with its opt-in start-up timing, reading the
"talvo-startup NAME N ms" markers it prints (see host/MainWindow.cpp), and the demo service's control calls."""
import json
import os
import re
import select
import subprocess
import sys
import time
import urllib.request

_pattern = re.compile(r"talvo-startup (\S+) ([0-9.]+) ms")


_receiver_arguments = []


def start_gps_receiver():
    """A returning user's location gate asks the position source before the dashboard; on a machine without a
    receiver (or without GeoClue) it stops at the location permission page. Starts scripts/simulated-gps-receiver.py, as
    scripts/run does, and gives its port to every program start_program starts from then on. Returns the
    receiver's process (it also stops by itself when this script ends)."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "simulated-gps-receiver.py")
    receiver = subprocess.Popen([sys.executable, script], stdout=subprocess.PIPE, text=True)
    port = receiver.stdout.readline().strip()
    if not port:
        sys.exit("the simulated GPS receiver did not start")
    _receiver_arguments[:] = [f"--gps-port={port}"]
    return receiver


def start_program(program, api_base):
    env = dict(os.environ, TALVO_PRINT_STARTUP_MS="1")
    return subprocess.Popen([program, f"--api-base={api_base}"] + _receiver_arguments, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def read_markers(process, until, deadline_s=30, on_marker=None):
    """Reads the markers until one of `until` is reported, the output ends or the deadline passes.
    on_marker(name) is called once for each newly seen marker. Returns (markers, raw output)."""
    reported = {}
    buffer = b""
    deadline = time.monotonic() + deadline_s
    while not any(name in reported for name in until) and time.monotonic() < deadline:
        ready, _, _ = select.select([process.stderr], [], [], 0.5)
        if not ready:
            continue
        chunk = os.read(process.stderr.fileno(), 4096)
        if not chunk:
            break
        buffer += chunk
        for match in _pattern.finditer(buffer.decode(errors="replace")):
            if match.group(1) not in reported and on_marker:
                on_marker(match.group(1))
            reported[match.group(1)] = float(match.group(2))
    return reported, buffer.decode(errors="replace")


def stop_program(process):
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def control(port, method, path, body=None):
    """A call to the demo service's fault and seed controls; answers the HTTP status."""
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(f"http://127.0.0.1:{port}/__control{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return answer.status
