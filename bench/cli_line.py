#!/usr/bin/env python3
"""zorvad-cli against zorvad-sim on a pty, in real time: scan against the bound of its exchanges and
time-outs, watch's exchanges a second against the tick rule, and watch --fast against the line's limit.

The exchanges are counted by the simulator itself (-v prints every request it receives).
"""
import argparse
import math
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

TICK = 65536 / 1193182  # seconds: 54.925 ms
TURNAROUND = 0.003
WATCHDOG_TICKS = 7  # a silent controller is given up at the seventh tick that sees it


def line_time(baud):
    """One exchange on the wire: 23 characters of 10 bits each way and the turnaround."""
    return 2 * 23 * 10 / baud + TURNAROUND


def tick_exchange(baud):
    """An exchange under the tick rule: its reply is reported at the first tick after its last byte."""
    return math.ceil(line_time(baud) / TICK) * TICK


class Simulator:
    def __init__(self, sim, baud, controllers):
        self.dir = tempfile.mkdtemp(prefix="zorvad-bench-")
        self.link = os.path.join(self.dir, "line")
        self.trace = open(os.path.join(self.dir, "trace"), "w+")
        args = [sim, "--pty", self.link, "--baud", str(baud), "-v"]
        for controller in controllers:
            args += ["--controller", controller]
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=self.trace)
        end = time.monotonic() + 5
        while not os.path.islink(self.link) and time.monotonic() < end:
            time.sleep(0.01)

    def requests(self):
        self.trace.flush()
        with open(self.trace.name) as f:
            return sum(1 for line in f if re.match(r"\s*[\d.]+ in ", line))

    def close(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=5)
        self.trace.close()


def bench_scan(cli, sim, baud, fast):
    # Twelve answering controllers: six ВЕГУР (T, 8, U each) and six plain ones (T refused, then 4);
    # four addresses absent (T and 4 both time out).
    controllers = ["%d:vegur30" % a for a in range(1, 7)] + ["%d:plain" % a for a in range(7, 13)]
    s = Simulator(sim, baud, controllers)
    try:
        args = [cli, "--device", s.link, "--baud", str(baud), "--json", "scan"] + (["--fast"] if fast else [])
        start = time.monotonic()
        out = subprocess.run(args, capture_output=True, timeout=60)
        took = time.monotonic() - start
        exchanges = s.requests()
    finally:
        s.close()
    answered = out.stdout.decode().count('"result":0')
    one = line_time(baud) if fast else tick_exchange(baud)
    # 6 x 3 + 6 x 2 answered exchanges; 4 x 2 time-outs of up to seven ticks.
    bound = (6 * 3 + 6 * 2) * one + 4 * 2 * WATCHDOG_TICKS * TICK
    return took, bound, exchanges, answered


def bench_watch(cli, sim, baud, fast, seconds):
    # Sixteen answering controllers, plain ones: one Test a poll.
    s = Simulator(sim, baud, ["%d:plain" % a for a in range(1, 17)])
    try:
        args = [cli, "--device", s.link, "--baud", str(baud), "watch"] + (["--fast"] if fast else [])
        started = time.monotonic()
        client = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)  # past the first, extended polls
        first = s.requests()
        time.sleep(seconds)
        last = s.requests()
        client.send_signal(signal.SIGINT)
        _, status, usage = os.wait4(client.pid, 0)
        client.returncode = os.waitstatus_to_exitcode(status)
        cpu = (usage.ru_utime + usage.ru_stime) / (time.monotonic() - started)
    finally:
        s.close()
    return (last - first) / seconds, client.returncode, cpu


def bench_watch_builtin(cli, baud, fast, seconds):
    """The same on the built-in simulator (no pty; the PC's own clock): exchanges counted in the log."""
    work = tempfile.mkdtemp(prefix="zorvad-bench-")
    log = os.path.join(work, "x.log")
    args = [cli, "--device", "sim", "--baud", str(baud), "--log", log, "watch", "1-10"] + (["--fast"] if fast else [])
    client = subprocess.Popen([os.path.abspath(cli)] + args[1:], cwd=work, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)

    def exchanges():
        with open(log, "rb") as f:
            return f.read().count(b"\r\n") // 2

    time.sleep(1.0)
    first = exchanges()
    time.sleep(seconds)
    last = exchanges()
    client.send_signal(signal.SIGINT)
    code = client.wait(timeout=10)
    return (last - first) / seconds, code


def main():
    parser = argparse.ArgumentParser()
    build = os.environ.get("BUILD", "build")
    parser.add_argument("--cli", default=os.path.join(build, "zorvad-cli"))
    parser.add_argument("--sim", default=os.path.join(build, "zorvad-sim"))
    parser.add_argument("--seconds", type=float, default=5.0)
    args = parser.parse_args()
    failed = False  # the client misbehaved: a wrong answer or exit code
    missed = []     # a goal not reached: reported, not a failure of the run

    print("scan of 16 addresses, 4 absent (12 answering: 6 ВЕГУР, 6 plain)")
    print("  baud   mode   took s   bound s   of bound   exchanges   answered")
    for baud, fast in ((9600, False), (19200, False), (2400, False), (9600, True), (19200, True)):
        took, bound, exchanges, answered = bench_scan(args.cli, args.sim, baud, fast)
        print("  %5d  %-5s  %7.3f   %7.3f    %6.1f %%   %9d   %8d" %
              (baud, "fast" if fast else "tick", took, bound, 100 * took / bound, exchanges, answered))
        failed |= answered != 12
        if took > bound * 1.05:
            missed.append("scan %d %s: %.0f %% of its bound" % (baud, "fast" if fast else "tick", 100 * took / bound))

    print("watch on 16 answering controllers, exchanges a second over %.0f s" % args.seconds)
    print("  baud   mode   exchanges/s   limit/s   of limit   client CPU")
    for baud in (2400, 4800, 9600, 19200):
        for fast in (False, True):
            rate, code, cpu = bench_watch(args.cli, args.sim, baud, fast, args.seconds)
            limit = 1 / (line_time(baud) if fast else tick_exchange(baud))
            ratio = rate / limit
            print("  %5d  %-5s  %11.2f   %7.2f    %6.1f %%   %6.1f %%" %
                  (baud, "fast" if fast else "tick", rate, limit, 100 * ratio, 100 * cpu))
            failed |= code != 0
            if (fast and ratio < 0.9) or (not fast and baud == 9600 and ratio < 0.95):
                missed.append("watch on a pty %d %s: %.1f %% of the limit" % (baud, "fast" if fast else "tick", 100 * ratio))
    print("watch on the built-in simulator (10 controllers of every kind), exchanges a second")
    print("  baud   mode   exchanges/s   limit/s   of limit")
    for baud in (2400, 4800, 9600, 19200):
        for fast in (False, True):
            rate, code = bench_watch_builtin(args.cli, baud, fast, args.seconds)
            limit = 1 / (line_time(baud) if fast else tick_exchange(baud))
            print("  %5d  %-5s  %11.2f   %7.2f    %6.1f %%" % (baud, "fast" if fast else "tick", rate, limit, 100 * rate / limit))
            failed |= code != 0
    for goal in missed:
        print("goal missed: " + goal)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
