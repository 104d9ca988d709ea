#!/usr/bin/env python3
"""A line flooded faster than its speed: zorvad-cli watch's memory under the flood, and how soon after
it the controller is heard again; with --zorvad, the program's memory on the same line (it sits in
its main menu on a pty of its own, its port open).

This script holds the pty's master and plays one controller at address 1: it answers every request
at once while the line is quiet, and while flooding it answers nothing and writes noise at the given
rate (a pty takes bytes far faster than the line's baud rate, as an adapter's driver buffer can).
The client's resident memory is sampled every second from /proc.
"""
import argparse
import fcntl
import json
import os
import random
import select
import subprocess
import tempfile
import struct
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from processes import rss_kb  # noqa: E402


def reply_for(request):
    """The reply of a plain controller to a 23-byte request: accepted, state 5 (no dose)."""
    frame = bytearray(request[:17]) + b"0005" + b"\x03"
    check = 0
    for b in frame[1:22]:
        check ^= b
    return bytes(frame) + bytes([check])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--zorvad", help="measure this program's memory instead of the client's")
    parser.add_argument("--baud", type=int, default=9600)
    parser.add_argument("--rate", type=int, default=30000, help="noise bytes a second")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--quiet", type=float, default=3, help="seconds of a quiet line before and after")
    args = parser.parse_args()

    master, slave = os.openpty()
    path = os.ttyname(slave)
    os.set_blocking(master, False)
    terminal = None
    if args.zorvad:
        terminal, screen = os.openpty()
        fcntl.ioctl(screen, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.set_blocking(terminal, False)
        client = subprocess.Popen([os.path.abspath(args.zorvad), "--com1=" + path], stdin=screen, stdout=screen,
                                  stderr=subprocess.DEVNULL, cwd=tempfile.mkdtemp(prefix="zorvad-flood-"),
                                  env=dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8"), start_new_session=True)
        os.close(screen)
        client.stdout = open(os.devnull, "rb")
    else:
        client = subprocess.Popen([os.path.abspath(args.cli), "--device", path, "--baud", str(args.baud), "--json",
                                   "watch", "1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd="/tmp")
    os.set_blocking(client.stdout.fileno(), False)
    pending = b""
    lines = []  # (time, result)
    output = b""

    def serve(flooding):
        nonlocal pending, output
        if terminal is not None:
            try:
                while os.read(terminal, 65536):
                    pass
            except OSError:
                pass
        while True:
            try:
                data = os.read(master, 4096)
            except BlockingIOError:
                break
            except OSError:
                return
            if not data:
                break
            if not flooding:
                pending += data
        while not flooding and len(pending) >= 23:
            start = pending.find(b"\x01")
            if start < 0:
                pending = b""
                break
            pending = pending[start:]
            if len(pending) < 23:
                break
            request, pending = pending[:23], pending[23:]
            if request[1:3] == b"01":
                os.write(master, reply_for(request))
        try:
            output += client.stdout.read() or b""
        except (BlockingIOError, TypeError):
            pass
        while b"\n" in output:
            line, output = output.split(b"\n", 1)
            try:
                lines.append((time.monotonic(), json.loads(line)["result"]))
            except (ValueError, KeyError):
                pass

    def run_for(seconds, flooding, samples):
        end = time.monotonic() + seconds
        next_sample = time.monotonic()
        chunk = max(1, args.rate // 100)
        next_write = time.monotonic()
        while time.monotonic() < end:
            now = time.monotonic()
            if flooding and now >= next_write:
                noise = bytes(random.getrandbits(8) for _ in range(chunk))
                try:
                    os.write(master, noise)
                except BlockingIOError:
                    pass
                next_write += chunk / args.rate
            if now >= next_sample:
                samples.append(rss_kb(client.pid))
                next_sample += 1
            serve(flooding)
            select.select([client.stdout], [], [], 0.002)

    before, during, after = [], [], []
    run_for(args.quiet, False, before)
    flood_start = time.monotonic()
    run_for(args.seconds, True, during)
    flood_end = time.monotonic()
    run_for(args.quiet, False, after)
    client.terminate()
    client.wait(timeout=10)

    heard = [t for t, result in lines if t >= flood_end and result == 0]
    lost = [t for t, result in lines if flood_start <= t and result != 0]
    print("%s: flood %d bytes/s for %.0f s on a %d-baud line"
          % ("zorvad" if args.zorvad else "zorvad-cli watch", args.rate, args.seconds, args.baud))
    print("resident memory: before %d kB, during the flood %d..%d kB (last %d kB), after %d kB"
          % (max(before), min(during), max(during), during[-1], max(after)))
    if args.zorvad:
        return 0
    print("the flood made the controller unheard: %s" % ("yes" if lost else "no"))
    if heard:
        print("heard again %.0f ms after the flood ended" % (1000 * (heard[0] - flood_end)))
    else:
        print("not heard again within %.0f s" % args.quiet)
    return 0 if heard else 1


if __name__ == "__main__":
    sys.exit(main())
