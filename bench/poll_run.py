#!/usr/bin/env python3
"""The Poll and Run modes on a real line: exchanges a second, CPU and terminal bytes.

Starts zorvad-sim on a pty with 16 answering plain controllers at each line speed, and the real
zorvad on a pty of 80x25 of this script's own, its COM1 on the simulator's pty (the host's termios
serial device, as with a USB adapter). In the Poll mode (and at 9600 baud also in the Run mode) it
measures over a window after a warm-up pass:
  - exchanges a second, counted from the simulator's -v trace, beside the bound the tick sets
    (one exchange a tick at 9600 and 19200, one every two at 4800, every four at 2400)  (>= 0.98)
  - CPU of the zorvad process (/proc utime + stime)                                    (< 2 % of a core)
  - bytes written to the terminal a pass (16 polls): only the cells that change
  - wake-ups a second (the process's voluntary context switches), what the CPU is made of

It then does the same with the built-in line (zorvad --sim), where only CPU and bytes are measured.

Usage: bench/poll_run.py [--zorvad build/zorvad] [--sim build/zorvad-sim] [--seconds 20] [--warmup 4]
                         [--run-warmup 45]
"""

import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from idle_menu import TITLE, Program  # noqa: E402
from processes import stop  # noqa: E402

TICK_HZ = 1193182.0 / 65536.0
TURNAROUND_MS = 3
ENTER, RIGHT, F9 = b"\r", b"\x1b[C", b"\x1b[20~"


def tick_bound(baud):
    seconds = 2 * 23 * 10.0 / baud + TURNAROUND_MS / 1000.0
    return TICK_HZ / math.ceil(seconds * TICK_HZ)


class Sim:
    def __init__(self, binary, baud, workdir):
        self.link = os.path.join(workdir, "line-%d" % baud)
        self.log_path = os.path.join(workdir, "sim-%d.log" % baud)
        args = [binary, "--pty", self.link, "--baud", str(baud), "-v"]
        for address in range(1, 17):
            args += ["--controller", "%d:plain,turnaround=%d" % (address, TURNAROUND_MS)]
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 5
        while not os.path.exists(self.link):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("zorvad-sim made no pty")
            time.sleep(0.02)

    def requests(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return sum(1 for line in f if b" in " in line[:20])

    def stop(self):
        stop(self.process)
        self.log.close()


ESCAPE = re.compile(rb"\x1b(\[[0-9;?]*[ -/]*[@-~]|[()][0-9A-Za-z]|[=>78])")


def cells_written(data):
    """Characters the terminal was given to show: the output without its control sequences."""
    text = ESCAPE.sub(b"", data).replace(b"\r", b"").replace(b"\n", b"")
    return len(text.decode("utf-8", "replace"))


def sleeps(program):
    """How often the process has slept and been woken: its voluntary context switches."""
    with open("/proc/%d/status" % program.pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def measure(program, sim, seconds, exchanges_per_s=None):
    requests0, cpu0, start = (sim.requests() if sim else 0), program.cpu_seconds(), program.now()
    sleeps0 = sleeps(program)
    program.pump(seconds)
    end = program.now()
    woken = sleeps(program) - sleeps0
    window = end - start
    exchanges = sim.requests() - requests0 if sim else None
    data = b"".join(d for t, d in program.chunks if start <= t < end)
    return {
        "rate": exchanges / window if sim else None,
        "cpu": 100.0 * (program.cpu_seconds() - cpu0) / window,
        "wakeups": woken / window,
        "bytes": len(data),
        "cells": cells_written(data),
        "passes": exchanges / 16.0 if sim else None,
    }


def main():
    parser = argparse.ArgumentParser()
    build = os.environ.get("BUILD", "build")
    parser.add_argument("--zorvad", default=os.path.join(build, "zorvad"))
    parser.add_argument("--sim", default=os.path.join(build, "zorvad-sim"))
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--warmup", type=float, default=4.0)
    # Long enough for the probe doses to be dispensed, so that the window sees the run doses flow.
    parser.add_argument("--run-warmup", type=float, default=45.0)
    parser.add_argument("--bauds", default="2400,4800,9600,19200", help="line speeds to measure, comma-separated")
    parser.add_argument("--no-builtin", action="store_true", help="skip the built-in line")
    args = parser.parse_args()
    workdir = tempfile.mkdtemp(prefix="zorvad-bench-")
    rows = []
    try:
        for baud in [int(b) for b in args.bauds.split(",") if b]:
            sim = Sim(os.path.abspath(args.sim), baud, workdir)
            program = Program(os.path.abspath(args.zorvad), ["--com1=" + sim.link, "-%d" % baud], workdir)
            try:
                if program.wait_for([TITLE], timeout=5) is None:
                    raise RuntimeError("no menu at %d baud" % baud)
                program.settle()
                program.send(ENTER)
                program.pump(args.warmup + 16 * 2 * 4 / TICK_HZ * (9600 / min(baud, 9600)))
                poll = measure(program, sim, args.seconds)
                rows.append(("Poll", baud, poll))
                if baud == 9600:
                    program.send(F9)
                    program.settle()
                    program.send(RIGHT)
                    program.send(ENTER)
                    program.pump(args.run_warmup)
                    rows.append(("Run", baud, measure(program, sim, args.seconds)))
            finally:
                program.finish()
                sim.stop()

        # The built-in line in the same program: ten answering controllers, three faulty or empty.
        if args.no_builtin:
            return print_rows(rows, args)
        program = Program(os.path.abspath(args.zorvad), ["--sim"], workdir)
        try:
            program.wait_for([TITLE], timeout=5)
            program.settle()
            program.send(ENTER)
            program.pump(args.warmup * 4)
            rows.append(("Poll", "built-in", measure(program, None, args.seconds)))
            program.send(F9)
            program.settle()
            program.send(RIGHT)
            program.send(ENTER)
            program.pump(args.run_warmup)
            rows.append(("Run", "built-in", measure(program, None, args.seconds)))
        finally:
            program.finish()
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    return print_rows(rows, args)


def print_rows(rows, args):
    print("%-5s %8s %12s %8s %9s %7s %9s %8s %11s %11s" % ("mode", "line", "exchanges/s", "bound/s", "of bound",
                                                            "CPU %", "wakeups/s", "passes", "bytes/pass",
                                                            "cells/pass"))
    for mode, baud, m in rows:
        if m["rate"] is None:
            print("%-5s %8s %12s %8s %9s %7.2f %9.0f %8s %11s %11s   (%d bytes, %d cells in %.0f s)" % (
                mode, baud, "", "", "", m["cpu"], m["wakeups"], "", "", "", m["bytes"], m["cells"], args.seconds))
            continue
        bound = tick_bound(baud)
        passes = m["passes"] or 1
        print("%-5s %8d %12.2f %8.2f %8.1f%% %7.2f %9.0f %8.1f %11.1f %11.1f" % (
            mode, baud, m["rate"], bound, 100 * m["rate"] / bound, m["cpu"], m["wakeups"], m["passes"],
            m["bytes"] / passes, m["cells"] / passes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
