"""What the benchmark scripts share: starting the program with its opt-in start-up timing and reading the
"talvo-startup NAME N ms" markers it prints (see host/MainWindow.cpp)."""
import os
import re
import select
import subprocess
import time

_pattern = re.compile(r"talvo-startup (\S+) ([0-9.]+) ms")


def start_program(program, api_base):
    env = dict(os.environ, TALVO_PRINT_STARTUP_MS="1")
    return subprocess.Popen([program, f"--api-base={api_base}"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)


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
