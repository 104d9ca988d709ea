"""What the line benchmarks share: zorvad-sim on a pty counting the requests it takes in, the line's
computed limit, and a process's CPU time and context switches read from /proc (its children included).
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import processes  # noqa: E402

TURNAROUND = 0.003
BAUDS = (2400, 4800, 9600, 19200)


def line_limit(baud):
    """Exchanges a second the wire allows: 46 characters of 10 bits and the turnaround."""
    return 1.0 / (2 * 23 * 10.0 / baud + TURNAROUND)


class Simulator:
    """zorvad-sim on a pty with `controllers` plain controllers, its -v trace in a file."""

    def __init__(self, sim, baud, controllers=16, workdir=None, name="line", extra=()):
        self.dir = workdir or tempfile.mkdtemp(prefix="zorvad-bench-")
        self.link = os.path.join(self.dir, name)
        self.trace_path = os.path.join(self.dir, name + ".trace")
        self.trace = open(self.trace_path, "wb")
        self.counted = 0
        self.offset = 0
        args = [sim, "--pty", self.link, "--baud", str(baud), "-v"]
        for address in range(1, controllers + 1):
            args += ["--controller", "%d:plain,turnaround=%d" % (address, TURNAROUND * 1000)]
        args += list(extra)
        self.started = time.monotonic()
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self.trace)

    def ready(self, timeout=5):
        end = time.monotonic() + timeout
        while not os.path.islink(self.link):
            if time.monotonic() > end or self.process.poll() is not None:
                raise RuntimeError("zorvad-sim made no pty")
            time.sleep(0.01)

    def request_times(self):
        """The simulator's times of the requests it took in (the trace's "in" lines)."""
        with open(self.trace_path, "rb") as f:
            return [float(t) for t in re.findall(rb"^\s*([\d.]+) in ", f.read(), re.M)]

    def requests(self):
        return len(self.request_times())

    def rate(self, since, until):
        """Exchanges a second between two of the simulator's times, from the first request in
        that span to the last: the trace's own clock, not the polling of this script."""
        times = [t for t in self.request_times() if since <= t <= until]
        if len(times) < 2:
            return 0.0
        return (len(times) - 1) / (times[-1] - times[0])

    def clock(self):
        """The simulator's trace clock now (seconds since it started)."""
        return time.monotonic() - self.started

    def stop(self):
        processes.stop(self.process)
        self.trace.close()


def _children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def _tree(pid):
    pids = [pid]
    for child in _children(pid):
        pids += _tree(child)
    return pids


def usage(pid):
    """(CPU seconds, context switches) of `pid` and its descendants, all threads, so far."""
    cpu_ns = 0
    switches = 0
    for p in _tree(pid):
        try:
            for task in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/schedstat" % (p, task)) as f:
                    cpu_ns += int(f.read().split()[0])
                with open("/proc/%d/task/%s/status" % (p, task)) as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                            switches += int(line.split()[1])
        except (OSError, ValueError):
            continue
    return cpu_ns / 1e9, switches


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def measure(process_pid, simulators, warmup, seconds):
    """Exchanges a second on each simulator's line, and the process tree's CPU seconds and
    context switches, over `seconds` after `warmup`."""
    time.sleep(warmup)
    since = [s.clock() for s in simulators]
    first = [s.requests() for s in simulators]
    cpu0, switches0 = usage(process_pid)
    start = time.monotonic()
    time.sleep(seconds)
    cpu1, switches1 = usage(process_pid)
    took = time.monotonic() - start
    until = [s.clock() for s in simulators]
    exchanges = sum(s.requests() for s in simulators) - sum(first)
    rates = [s.rate(a, b) for s, a, b in zip(simulators, since, until)]
    return rates, exchanges, cpu1 - cpu0, switches1 - switches0, took


def stop(process, how=signal.SIGINT):
    return processes.stop(process, how, timeout=10)
