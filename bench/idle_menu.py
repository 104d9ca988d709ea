#!/usr/bin/env python3
"""What ZORVAD costs on a terminal: bytes, CPU, memory and start-up time.

Runs `zorvad --sim` on a pty of 80x25 that this script opens itself, reads everything the
program writes and measures:
  - time from start to the first full frame of the main menu      (goal < 100 ms)
  - bytes written by the idle menu over 10 s after that frame     (goal 0)
  - CPU use of the idle menu over those 10 s                      (goal < 1 % of a core)
  - bytes written by the help viewer left idle                    (goal 0)
  - bytes written by one PgDn in the help viewer, beside the cells it changes
    (counted in a tmux run of the same keys, when tmux is there)  (goal: only those cells)
  - peak resident memory                                          (goal < 10 MB)

Usage: bench/idle_menu.py [--zorvad build/zorvad] [--idle 10] [--starts 5]
"""

import argparse
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

TITLE = "Программа проверки КУ ТРК".encode()
PROMPT = "вывод доступной информации".encode()
# The renderer writes only what differs from the blank screen, so the needles are single words.
BAR = "Выход".encode()
HELP_TITLE = " Помощь ".encode()
HELP_TEXT = "предназначена для проверки работы".encode()

F1 = b"\x1bOP"
F10 = b"\x1b[21~"
PGDN = b"\x1b[6~"


class Program:
    """zorvad on a pty of our own; every byte it writes is kept with its arrival time."""

    def __init__(self, binary, args, workdir):
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                os.chdir(workdir)
                env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
                os.execve(binary, [binary] + args, env)
            finally:
                os._exit(127)
        self.pid = pid
        self.fd = fd
        self.chunks = []  # (time since start, bytes)
        self.exit_status = None

    def pump(self, seconds):
        """Reads for `seconds` (or until the program ends)."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            if not data:
                self.reap()
                return
            self.chunks.append((time.monotonic() - self.started, data))

    def output(self, since=0.0):
        return b"".join(d for t, d in self.chunks if t >= since)

    def bytes_between(self, start, end):
        return sum(len(d) for t, d in self.chunks if start <= t < end)

    def wait_for(self, needles, timeout=5.0, found=all):
        """Time (since start) at which every needle (found=any: one of them) had been written, or None."""
        end = time.monotonic() + timeout
        base = len(self.chunks)
        while time.monotonic() < end:
            seen = b"".join(d for _, d in self.chunks[base:])
            if found(n in seen for n in needles):
                return self.chunks[-1][0]
            self.pump(0.005)
            if self.exit_status is not None:
                return None
        return None

    def settle(self, quiet=0.3, timeout=5.0):
        """Reads until nothing has come for `quiet` seconds; returns the last byte's time."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            count = len(self.chunks)
            self.pump(quiet)
            if len(self.chunks) == count:
                break
        return self.chunks[-1][0] if self.chunks else 0.0

    def now(self):
        return time.monotonic() - self.started

    def send(self, data):
        os.write(self.fd, data)

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        return (int(fields[11]) + int(fields[12])) / ticks  # utime, stime

    def peak_rss_kb(self):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return None

    def reap(self, timeout=0.0):
        if self.exit_status is not None:
            return self.exit_status
        end = time.monotonic() + timeout
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.exit_status = os.waitstatus_to_exitcode(status)
                return self.exit_status
            if time.monotonic() >= end:
                return None
            time.sleep(0.01)

    def finish(self):
        if self.reap() is None:
            try:
                self.send(F10)
                self.pump(0.5)
            except OSError:
                pass
        if self.reap(2.0) is None:
            os.kill(self.pid, signal.SIGKILL)
            self.reap(2.0)
        try:
            os.close(self.fd)
        except OSError:
            pass
        return self.exit_status


def changed_cells_on_pgdn(binary, workdir):
    """Cells that one PgDn in the help viewer changes, read from tmux captures."""
    if shutil.which("tmux") is None:
        return None
    sock = "zorvad-bench-%d" % os.getpid()
    tmux = ["tmux", "-f", "/dev/null", "-L", sock]

    def capture():
        out = subprocess.run(tmux + ["capture-pane", "-p", "-N", "-t", "main"], capture_output=True,
                             text=True).stdout.split("\n")[:25]
        return [(line + " " * 80)[:80] for line in out]

    def settle():
        last, since = capture(), time.monotonic()
        while time.monotonic() - since < 0.3:
            time.sleep(0.03)
            now = capture()
            if now != last:
                last, since = now, time.monotonic()
        return last

    try:
        cmd = "cd %s && TERM=xterm-256color LANG=C.UTF-8 %s --sim; sleep 60" % (workdir, binary)
        subprocess.run(tmux + ["set", "-g", "status", "off", ";", "new-session", "-d", "-x", "80", "-y",
                               "25", "-s", "main", cmd], check=True)
        time.sleep(0.5)
        subprocess.run(tmux + ["send-keys", "-t", "main", "F1"], check=True)
        before = settle()
        subprocess.run(tmux + ["send-keys", "-t", "main", "PageDown"], check=True)
        after = settle()
        if before == after:
            return None
        return sum(1 for r in range(25) for c in range(80) if before[r][c] != after[r][c])
    finally:
        subprocess.run(tmux + ["kill-server"], capture_output=True)
        try:
            os.unlink(os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), "tmux-%d" % os.getuid(), sock))
        except OSError:
            pass


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(os.environ.get("BUILD", os.path.join(here, "..", "build")), "zorvad")
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--zorvad", default=default)
    parser.add_argument("--idle", type=float, default=10.0, help="seconds of idle menu measured")
    parser.add_argument("--starts", type=int, default=5, help="starts timed for the first frame")
    args = parser.parse_args()
    binary = os.path.abspath(args.zorvad)
    if not os.access(binary, os.X_OK):
        print("no program at %s" % binary)
        return 1

    workdir = tempfile.mkdtemp(prefix="zorvad-bench-")
    results = []
    try:
        # Start-up: several starts, each left with F10.
        firsts = []
        for _ in range(args.starts):
            program = Program(binary, ["--sim"], workdir)
            first = program.wait_for([TITLE, BAR, PROMPT])
            program.finish()
            if first is None:
                print("the main menu never came up; the program wrote %d bytes" % len(program.output()))
                return 1
            firsts.append(first)

        program = Program(binary, ["--sim"], workdir)
        first = program.wait_for([TITLE, BAR, PROMPT])
        frame_end = program.settle(0.2)
        first_bytes = program.bytes_between(0, frame_end + 1e-9)
        cpu_start, idle_start = program.cpu_seconds(), program.now()
        program.pump(args.idle)
        idle_end = program.now()
        cpu_idle = program.cpu_seconds() - cpu_start
        idle_bytes = program.bytes_between(idle_start, idle_end)
        late_bytes = program.bytes_between(frame_end + 1e-9, idle_end)

        before_help = program.now()
        program.send(F1)
        opened = program.wait_for([HELP_TITLE, HELP_TEXT])
        help_end = program.settle(0.3)
        help_bytes = program.bytes_between(before_help, help_end + 1e-9) if opened else None
        help_idle_start = program.now()
        program.pump(2.0)
        help_idle_bytes = program.bytes_between(help_idle_start, program.now())
        before_pgdn = program.now()
        program.send(PGDN)
        program.pump(0.05)
        program.settle(0.3)
        pgdn_bytes = program.bytes_between(before_pgdn, program.now())
        peak = program.peak_rss_kb()
        code = program.finish()
        cells = changed_cells_on_pgdn(binary, workdir)

        ms = [f * 1000 for f in firsts]
        results = [
            ("time to the first frame, median of %d (ms)" % len(ms), "%.1f" % statistics.median(ms),
             "min %.1f, max %.1f" % (min(ms), max(ms)), "< 100"),
            ("bytes of the first frame", "%d" % first_bytes, "", ""),
            ("bytes by the idle menu over %.0f s" % args.idle, "%d" % idle_bytes,
             "%d after the first frame settled" % late_bytes, "0"),
            ("CPU of the idle menu (%% of a core)", "%.2f" % (100 * cpu_idle / (idle_end - idle_start)),
             "%.2f s CPU in %.1f s" % (cpu_idle, idle_end - idle_start), "< 1"),
            ("bytes to open the help viewer", "%s" % help_bytes, "", ""),
            ("bytes by the idle help viewer over 2 s", "%d" % help_idle_bytes, "", "0"),
            ("bytes by one PgDn in the help viewer", "%d" % pgdn_bytes,
             "%s cells changed%s" % (cells if cells is not None else "?",
                                     ", %.1f bytes a cell" % (pgdn_bytes / cells) if cells else ""),
             "changed cells only"),
            ("peak resident memory (MB)", "%.1f" % (peak / 1024) if peak else "?", "", "< 10"),
            ("exit code after F10", "%s" % code, "", "0"),
        ]
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    width = max(len(r[0]) for r in results)
    print("%-*s  %10s  %-8s  %s" % (width, "idle_menu", "measured", "goal", "notes"))
    for name, value, note, goal in results:
        print("%-*s  %10s  %-8s  %s" % (width, name.replace("%%", "%"), value, goal, note))
    return 0


if __name__ == "__main__":
    sys.exit(main())
