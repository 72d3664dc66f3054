#!/usr/bin/env python3
"""Forwards TCP connections on the loopback to a server, each chunk held a fixed time in
each direction, as a distant server's link would hold it.

    delay_forwarder.py --to PORT --delay-ms N

Listens on 127.0.0.1 on a free port and prints that port on the first line of its output
once it accepts connections. Each connection gets its own connection to 127.0.0.1:PORT.

The chunks are not serialised: a chunk read at time t is written at t + N ms, whatever is
still on its way. Each direction keeps its order with a queue and a writer that sleeps
until the due time of the chunk at its head, so that many chunks are in flight at once and
the link's throughput stays that of the loopback. A kernel with netem does this with
`tc qdisc ... netem delay`; this one is for machines without it.
"""
import argparse
import asyncio
import signal
import sys

CHUNK = 1 << 16


async def pump(reader, writer, delay):
    """Moves the chunks of reader to writer, each one delay seconds after it arrived."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        while True:
            due, chunk = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if not chunk:
                break
            writer.write(chunk)
            await writer.drain()
        # The end of the stream arrives as late as the data before it.
        if writer.can_write_eof():
            writer.write_eof()

    delivering = asyncio.ensure_future(deliver())
    try:
        while True:
            chunk = await reader.read(CHUNK)
            queue.put_nowait((loop.time() + delay, chunk))
            if not chunk:
                break
        await delivering
    except (ConnectionError, OSError):
        delivering.cancel()
    finally:
        if not delivering.done():
            delivering.cancel()


async def connect(client_reader, client_writer, port, delay):
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", port)
    except OSError:
        client_writer.close()
        return
    try:
        await asyncio.gather(pump(client_reader, server_writer, delay),
                             pump(server_reader, client_writer, delay),
                             return_exceptions=True)
    except asyncio.CancelledError:
        pass  # stopped with connections open: they end with the forwarder
    finally:
        for writer in (server_writer, client_writer):
            writer.close()


async def serve(port, delay):
    server = await asyncio.start_server(
        lambda r, w: connect(r, w, port, delay), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    stopped = asyncio.Event()
    loop = asyncio.get_running_loop()
    for signum in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signum, stopped.set)
    async with server:
        await stopped.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--to", type=int, required=True, help="the server's port on 127.0.0.1")
    parser.add_argument("--delay-ms", type=float, required=True,
                        help="how long each chunk is held, in each direction")
    args = parser.parse_args()
    if args.delay_ms < 0:
        parser.error("--delay-ms must not be negative")
    asyncio.run(serve(args.to, args.delay_ms / 1000))
    sys.exit(0)


if __name__ == "__main__":
    main()
