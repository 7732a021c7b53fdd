#!/usr/bin/env python3
"""A slow link in front of the demo service: a TCP proxy that delays every byte by half a round trip each way
(and the first bytes of a connection by one more round trip, as its TCP handshake would), in front of a TLS
end point with a throw-away certificate that forwards the plain requests to the service.

    slow_link_proxy.py --cert CERT.pem --key KEY.pem --upstream-port PORT [--rtt-ms 0]

Prints "listening PORT" once it accepts connections. Commands on standard input, one a line:
    rtt N   the round-trip time for connections opened from now on (answers "ok")
    stats   answers "connections N handshakes H resumed R" (TLS sessions resumed of the handshakes)
"""

import argparse
import asyncio
import ssl
import sys
import threading

state = {"rtt": 0.0, "connections": 0, "handshakes": 0, "resumed": 0}


def write_if_open(writer, data):
    if not writer.is_closing():
        writer.write(data)


async def delayed_pipe(reader, writer, first_due, one_way):
    """Copies reader to writer, each chunk delivered one_way after it came and never before first_due."""
    loop = asyncio.get_running_loop()
    last_due = 0.0
    try:
        while True:
            data = await reader.read(65536)
            due = max(loop.time(), first_due) + one_way
            last_due = max(last_due, due)
            if not data:
                break
            loop.call_at(due, write_if_open, writer, data)
    except (ConnectionError, OSError):
        pass
    # The end travels as late as the bytes before it.
    await asyncio.sleep(max(0.0, last_due - loop.time()))
    try:
        writer.close()
    except (ConnectionError, OSError, RuntimeError):
        pass


async def plain_pipe(reader, writer):
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            writer.write(data)
            await writer.drain()
    except (ConnectionError, OSError):
        pass
    try:
        writer.close()
    except (ConnectionError, OSError, RuntimeError):
        pass


async def on_tls_connection(client_reader, client_writer, upstream_port):
    tls = client_writer.get_extra_info("ssl_object")
    state["handshakes"] += 1
    if tls is not None and tls.session_reused:
        state["resumed"] += 1
    try:
        up_reader, up_writer = await asyncio.open_connection("127.0.0.1", upstream_port)
    except OSError:
        client_writer.close()
        return
    await asyncio.gather(plain_pipe(client_reader, up_writer), plain_pipe(up_reader, client_writer))


async def on_slow_connection(client_reader, client_writer, tls_port):
    loop = asyncio.get_running_loop()
    state["connections"] += 1
    rtt = state["rtt"]
    opened = loop.time()
    try:
        tls_reader, tls_writer = await asyncio.open_connection("127.0.0.1", tls_port)
    except OSError:
        client_writer.close()
        return
    # The client's first bytes leave once its TCP handshake would have ended, one round trip after it began.
    await asyncio.gather(
        delayed_pipe(client_reader, tls_writer, opened + rtt, rtt / 2),
        delayed_pipe(tls_reader, client_writer, 0.0, rtt / 2),
    )


def read_commands(loop):
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "rtt" and len(words) == 2:
            state["rtt"] = float(words[1]) / 1000.0
            print("ok", flush=True)
        elif words[0] == "stats":
            print("connections %d handshakes %d resumed %d"
                  % (state["connections"], state["handshakes"], state["resumed"]), flush=True)
    loop.call_soon_threadsafe(loop.stop)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--upstream-port", type=int, required=True)
    parser.add_argument("--rtt-ms", type=float, default=0.0)
    args = parser.parse_args()
    state["rtt"] = args.rtt_ms / 1000.0

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    tls_server = await asyncio.start_server(
        lambda r, w: on_tls_connection(r, w, args.upstream_port), "127.0.0.1", 0, ssl=context)
    tls_port = tls_server.sockets[0].getsockname()[1]
    slow_server = await asyncio.start_server(
        lambda r, w: on_slow_connection(r, w, tls_port), "127.0.0.1", 0)
    print("listening %d" % slow_server.sockets[0].getsockname()[1], flush=True)
    threading.Thread(target=read_commands, args=(asyncio.get_running_loop(),), daemon=True).start()
    await asyncio.Event().wait()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except (KeyboardInterrupt, RuntimeError, asyncio.CancelledError):
        pass
