"""Processes a test or benchmark starts, seen from outside: ended the orderly way, the files they hold
and what they use in /proc, and a free local port to give them."""

import os
import signal
import socket
import subprocess

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def stop(process, sig=signal.SIGTERM, timeout=5):
    """`sig` to a process still running, a kill if it has not ended within `timeout` s; its exit code."""
    if process.poll() is None:
        process.send_signal(sig)
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        return process.wait()


def holds(process, path):
    """The process has `path` open (a way to know it listens, without sleeping on it)."""
    target = os.path.realpath(path)
    try:
        return any(os.path.realpath(os.path.join("/proc/%d/fd" % process.pid, fd)) == target
                   for fd in os.listdir("/proc/%d/fd" % process.pid))
    except OSError:
        return False


def _cpu_of(stat_path):
    with open(stat_path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND


def cpu_seconds(pid):
    """User and system CPU a process has used so far."""
    return _cpu_of("/proc/%d/stat" % pid)


def thread_cpu_seconds(pid):
    """The CPU of a process's threads other than its first."""
    return sum(_cpu_of("/proc/%d/task/%s/stat" % (pid, tid)) for tid in os.listdir("/proc/%d/task" % pid)
               if int(tid) != pid)


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def sanitized(pid):
    """Under the address sanitizer freed memory is held back on purpose; its leak check at the
    exit stands in for the memory figure."""
    with open("/proc/%d/maps" % pid) as f:
        return "libasan" in f.read()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
