#!/usr/bin/env python3
"""zorvad-cli monitor on a line at 19200 baud running flat out, in real time: its CPU time against the
wall time, beside a pyserial loop that only prints the bytes in hex (hex_loop.py) on the same line in
the same run, and how soon after a frame's last byte reached the host the monitor stamped it.

The line is played by this script into two ptys at once, one for each listener: exchanges back to
back, each a request, the controller's 3 ms turnaround and the reply, every byte at its time on the
wire (written in the chunks of 8 bytes a USB adapter hands over). The monitor's pcap file gives each
frame's stamp (microseconds, wall time); the script knows when it wrote each frame's last byte.
"""
import argparse
import os
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from processes import cpu_seconds, rss_kb  # noqa: E402

BAUD = 19200
CHARACTER = 10 / BAUD          # seconds a character takes on the wire (8N1)
TURNAROUND = 0.003
FRAME = 23
CHUNK = 8                      # bytes an adapter hands over at a time
LOOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hex_loop.py")
EXCHANGE = 2 * FRAME * CHARACTER + TURNAROUND + 0.0009  # and the master's own pause before the next request


def run_seconds(pid):
    """The time the process has run on a CPU, to the nanosecond (the scheduler's own count; the
    utime and stime of /proc/PID/stat come in 10 ms ticks, too coarse for a fraction of a percent)."""
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0]) / 1e9
    except OSError:
        return cpu_seconds(pid)


def frame(address, command, params=b"0000"):
    body = bytearray(b"\x01" + ("%02X" % address).encode() + command + b"\x02" + b"000800" + b"000000" + params + b"\x03")
    check = 0
    for b in body[1:]:
        check ^= b
    return bytes(body + bytes([check]))


def pcap_stamps(path):
    """(seconds since the epoch, direction byte) of each packet."""
    with open(path, "rb") as f:
        data = f.read()
    stamps, at = [], 24
    while at + 16 <= len(data):
        seconds, micros, length, _ = struct.unpack_from("<IIII", data, at)
        stamps.append((seconds + micros / 1e6, data[at + 16:at + 17]))
        at += 16 + length
    return stamps


def play(fds, seconds):
    """Writes exchanges flat out for `seconds`; returns the wall time of each frame's last byte."""
    ends = []
    start = time.monotonic()
    wall0 = time.time() - start
    n = 0
    while time.monotonic() - start < seconds:
        address = 1 + n % 16
        t0 = start + n * EXCHANGE
        for offset, data in ((0.0, frame(address, b"4")),
                             (FRAME * CHARACTER + TURNAROUND, frame(address, b"4", b"0005"))):
            for k in range(0, FRAME, CHUNK):
                piece = data[k:k + CHUNK]
                due = t0 + offset + (k + len(piece)) * CHARACTER
                while time.monotonic() < due:
                    pass
                for fd in fds:
                    os.write(fd, piece)
                    if fd == fds[0]:
                        written = time.monotonic()
            ends.append(wall0 + written)
        n += 1
    return ends, n


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--python", default="/usr/bin/python3")
    parser.add_argument("--loop-by-byte", action="store_true", help="the loop reads a byte at a time")
    args = parser.parse_args()
    loop_too = subprocess.run([args.python, "-c", "import serial"], capture_output=True).returncode == 0
    if not loop_too:
        print("monitor_line: %s has no pyserial (Debian's python3-serial); the loop is left out" % args.python)
    work = tempfile.mkdtemp(prefix="zorvad-bench-monitor-")
    master, slave = os.openpty()
    tty.setraw(slave)
    slave_path = os.ttyname(slave)
    pcap = os.path.join(work, "line.pcap")
    # Its output to a file: a pipe nobody reads until the end would fill and hold the monitor up.
    events = open(os.path.join(work, "events"), "w+b")
    monitor = subprocess.Popen([args.cli, "--device", slave_path, "--baud", str(BAUD), "--json", "monitor",
                                "--stats", "--pcap", pcap], stdout=events, stderr=subprocess.PIPE)
    masters = [master]
    if loop_too:
        loop_master, loop_slave = os.openpty()
        tty.setraw(loop_slave)
        hex_out = open(os.path.join(work, "hex"), "wb")
        loop = subprocess.Popen([args.python, LOOP, os.ttyname(loop_slave), str(BAUD)] +
                                (["byte"] if args.loop_by_byte else []), stdout=hex_out,
                                stderr=subprocess.DEVNULL)
        masters.append(loop_master)
    time.sleep(1)
    cpu0, wall0, rss0 = run_seconds(monitor.pid), time.monotonic(), rss_kb(monitor.pid)
    loop_cpu0 = run_seconds(loop.pid) if loop_too else 0
    ends, exchanges = play(masters, args.seconds)
    time.sleep(0.5)
    cpu1, wall1, rss1 = run_seconds(monitor.pid), time.monotonic(), rss_kb(monitor.pid)
    loop_cpu1 = run_seconds(loop.pid) if loop_too else 0
    if loop_too:
        loop.terminate()
        loop.wait(timeout=10)
        hex_out.close()
        heard = os.path.getsize(os.path.join(work, "hex"))
        os.close(loop_master)
        os.close(loop_slave)
    monitor.send_signal(signal.SIGINT)
    _, err = monitor.communicate(timeout=10)
    events.seek(0)
    lines = events.read().decode().splitlines()
    kinds = {}
    for line in lines:
        kind = line.split('"type":"', 1)[1].split('"', 1)[0]
        kinds[kind] = kinds.get(kind, 0) + 1
    stamps = pcap_stamps(pcap)
    lag = sorted((s - e) * 1000 for (s, _), e in zip(stamps, ends))
    print("monitor at %d baud, %.0f s flat out: %d exchanges (%.1f a second; the line carries at most %.1f)"
          % (BAUD, args.seconds, exchanges, exchanges / args.seconds, 1 / (2 * FRAME * CHARACTER)))
    print("  events: %s" % ", ".join("%s %d" % kv for kv in sorted(kinds.items())))
    print("  frames stamped: %d of %d; VmRSS %d kB before, %d kB after" % (len(stamps), len(ends), rss0, rss1))
    share = 100 * (cpu1 - cpu0) / (wall1 - wall0)
    print("  CPU (time on a core, /proc/PID/schedstat): %.2f %% of a core (%.3f s in %.1f s)" % (share, cpu1 - cpu0, wall1 - wall0))
    if loop_too:
        loop_share = 100 * (loop_cpu1 - loop_cpu0) / (wall1 - wall0)
        print("  the pyserial hex loop (%s) on the same line: %.2f %% of a core (%.3f s, %d bytes of hex printed);"
              " the monitor's CPU %.2f of the loop's" % ("a byte a read" if args.loop_by_byte else "what waits a read",
                                                       loop_share, loop_cpu1 - loop_cpu0, heard,
                                                       share / max(loop_share, 1e-9)))
    if lag:
        print("  stamp after the frame's last byte was written: median %.2f ms, 95th %.2f ms, max %.2f ms, min %.2f ms"
              % (lag[len(lag) // 2], lag[int(len(lag) * 0.95)], lag[-1], lag[0]))
    ok = len(stamps) == len(ends) and kinds.get("exchange", 0) == exchanges
    ok = ok and share < 2 and lag and lag[int(len(lag) * 0.95)] < 2
    print("  %s" % ("within the bounds (< 2 % of a core, 95 % stamped within 2 ms)" if ok else "OUTSIDE THE BOUNDS"))
    # A goal, as bench/peer.py has its own: said, not failed on.
    if loop_too and share > loop_share / 2:
        print("goal missed: the monitor's CPU %.2f of the loop's, above half" % (share / max(loop_share, 1e-9)))
    os.close(master)
    os.close(slave)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
