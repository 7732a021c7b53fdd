#!/usr/bin/env python3
"""A GPS receiver for demonstrations against the demo service: NMEA 0183 on a pseudo-terminal.

Prints the terminal's name (for the program's --gps-port) as its first line, then writes one epoch a second
(GGA, RMC and GST) with the current UTC time and a position that wanders a few metres around the given point,
a satellite fix with nine satellites and an error estimate of about 3 metres. It is a real receiver as far as
the program can tell: the point is to run the program's real capture path on a machine without one. It stops
on SIGTERM or SIGINT, or when the process that started it has gone.
"""

import argparse
import datetime
import math
import os
import random
import signal
import sys
import time
import tty

# The demo service's seed puts its verified warehouse here (Baghdad).
DEMO_LATITUDE = 33.3152
DEMO_LONGITUDE = 44.4219
METRES_PER_DEGREE = 111_320.0


def checksum(body: str) -> str:
    value = 0
    for char in body:
        value ^= ord(char)
    return f"{value:02X}"


def sentence(body: str) -> bytes:
    return f"${body}*{checksum(body)}\r\n".encode("ascii")


def coordinate(degrees: float, positive: str, negative: str, degree_digits: int) -> str:
    hemisphere = positive if degrees >= 0 else negative
    degrees = abs(degrees)
    whole = int(degrees)
    minutes = (degrees - whole) * 60.0
    return f"{whole:0{degree_digits}d}{minutes:07.4f},{hemisphere}"


def epoch(now: datetime.datetime, latitude: float, longitude: float, sigma: float) -> bytes:
    stamp = now.strftime("%H%M%S.") + f"{now.microsecond // 10000:02d}"
    date = now.strftime("%d%m%y")
    position = coordinate(latitude, "N", "S", 2) + "," + coordinate(longitude, "E", "W", 3)
    lines = [
        f"GPGGA,{stamp},{position},1,09,0.8,41.0,M,-21.0,M,,",
        f"GPRMC,{stamp},A,{position},0.0,0.0,{date},,,A",
        # Latitude and longitude standard deviations: the receiver's own error estimate.
        f"GPGST,{stamp},2.1,{sigma:.1f},{sigma * 0.8:.1f},30.0,{sigma:.1f},{sigma * 0.8:.1f},4.0",
    ]
    return b"".join(sentence(line) for line in lines)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--latitude", type=float, default=DEMO_LATITUDE)
    parser.add_argument("--longitude", type=float, default=DEMO_LONGITUDE)
    parser.add_argument("--sigma", type=float, default=2.4, help="error estimate per axis in metres")
    parser.add_argument("--interval", type=float, default=1.0, help="seconds between epochs")
    arguments = parser.parse_args()
    if not (-90 <= arguments.latitude <= 90 and -180 <= arguments.longitude <= 180 and arguments.sigma > 0
            and arguments.interval > 0):
        parser.error("the position, the error estimate or the interval is out of range")

    master, slave = os.openpty()
    # Raw, so the line discipline neither echoes nor rewrites what the program reads.
    tty.setraw(slave)
    os.set_blocking(master, False)
    print(os.ttyname(slave), flush=True)

    running = True

    def stop(_signum, _frame):
        nonlocal running
        running = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    parent = os.getppid()

    while running and os.getppid() == parent:
        wander = arguments.sigma / METRES_PER_DEGREE
        latitude = arguments.latitude + random.gauss(0.0, wander)
        longitude = arguments.longitude + random.gauss(0.0, wander) / math.cos(math.radians(arguments.latitude))
        try:
            os.write(master, epoch(datetime.datetime.now(datetime.timezone.utc), latitude, longitude,
                                   arguments.sigma))
        except BlockingIOError:
            # Nobody is reading and the terminal's buffer is full: the sentences are lost, as on a real line.
            pass
        try:
            # The side the program writes to is never read otherwise.
            os.read(master, 4096)
        except (BlockingIOError, OSError):
            pass
        time.sleep(arguments.interval)

    os.close(master)
    os.close(slave)
    return 0


if __name__ == "__main__":
    sys.exit(main())
