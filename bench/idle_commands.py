#!/usr/bin/env python3
"""What the Commands mode costs on a real line: CPU while it polls, and the time from a key to
the command's window.

Starts zorvad-sim on a pty with a controller at every address 1..16 (ВЕГУР-30 on the odd ones,
plain on the even ones), runs zorvad on it on a pty of 80x25 of this script's own, opens the
Commands mode and measures:
  - CPU of the idle Commands mode polling the 16 controllers over --idle seconds  (goal < 2 %)
  - time from the key "n" (Test) to the window's frame, and to its reply line, over --trials
    tries at random moments of the poll (goal: within one exchange, plus the poll in progress)
  - the same for "g" (Пуск), which sends the Test of the pre-check first (once the dispenser has
    finished, the pre-check refuses the start: then the time to that refusal)
  - CPU of the idle Commands mode with the built-in simulator (--sim, ten controllers)

Usage: bench/idle_commands.py [--zorvad build/zorvad] [--sim build/zorvad-sim] [--idle 10] [--trials 10]
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from idle_menu import BAR, PROMPT, TITLE, Program  # noqa: E402

RIGHT = b"\x1b[C"
ENTER = b"\r"
ESC = b"\x1b"
F9 = b"\x1b[20~"
WINDOW = "Команда".encode()
LEFT_TITLE = "Состояние".encode()
TICK_MS = 1000 * 65536 / 1193182


def start_sim(sim, workdir):
    link = os.path.join(workdir, "tty")
    args = [sim, "--pty", link]
    for address in range(1, 17):
        args += ["--controller", "%d:%s,state=1" % (address, "vegur30" if address % 2 else "plain")]
    process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 5
    while not os.path.exists(link):
        if process.poll() is not None or time.monotonic() > deadline:
            process.kill()
            raise SystemExit("zorvad-sim made no pty")
        time.sleep(0.02)
    return process, link


def open_commands(program):
    if program.wait_for([TITLE, BAR, PROMPT]) is None:
        raise SystemExit("the main menu never came up")
    program.settle(0.2)
    program.send(RIGHT + RIGHT + ENTER)
    if program.wait_for([LEFT_TITLE]) is None:
        raise SystemExit("the Commands mode never came up")


def idle_cpu(program, seconds):
    program.pump(1.0)  # the first round of polls
    cpu, start = program.cpu_seconds(), program.now()
    program.pump(seconds)
    return 100 * (program.cpu_seconds() - cpu) / (program.now() - start)


def key_to_window(program, key, reply, trials):
    frames, replies = [], []
    for _ in range(trials):
        program.pump(random.uniform(0.2, 0.8))
        sent = program.now()
        program.send(key)
        window = program.wait_for([WINDOW], timeout=5)
        done = program.wait_for(reply, timeout=5, found=any) if window is not None else None
        if window is None or done is None:
            raise SystemExit("no %s after %r" % ("window" if window is None else "reply line", key))
        frames.append(1000 * (window - sent))
        replies.append(1000 * (max(done, window) - sent))
        program.settle(0.1)
        program.send(ESC)
        program.settle(0.2)
    return frames, replies


def spread(values):
    return "%.0f" % statistics.median(values), "min %.0f, max %.0f" % (min(values), max(values))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.environ.get("BUILD", os.path.join(here, "..", "build"))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--zorvad", default=os.path.join(build, "zorvad"))
    parser.add_argument("--sim", default=os.path.join(build, "zorvad-sim"))
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--trials", type=int, default=10)
    args = parser.parse_args()
    zorvad, sim = os.path.abspath(args.zorvad), os.path.abspath(args.sim)

    workdir = tempfile.mkdtemp(prefix="zorvad-bench-")
    sim_process, link = start_sim(sim, workdir)
    results = []
    try:
        program = Program(zorvad, ["--com1=" + link], workdir)
        open_commands(program)
        cpu16 = idle_cpu(program, args.idle)
        program.send(b"3")  # controller 3
        program.settle(0.3)
        test_frame, test_reply = key_to_window(program, b"n", [b"<01,30,33,34"], args.trials)
        start_frame, start_reply = key_to_window(program, b"g", [b"<01,30,33,35", "Ошибка".encode()], args.trials)
        program.send(F9)
        program.finish()

        builtin = Program(zorvad, ["--sim"], workdir)
        open_commands(builtin)
        cpu_builtin = idle_cpu(builtin, args.idle)
        builtin.send(F9)
        builtin.finish()

        results = [
            ("CPU of the idle mode, 16 controllers on a pty (% of a core)", "%.2f" % cpu16, "", "< 2"),
            ("CPU of the idle mode, built-in simulator (% of a core)", "%.2f" % cpu_builtin, "", "< 2"),
            ("key 'n' (Test) to the window's frame (ms)",) + spread(test_frame) + ("",),
            ("key 'n' to its reply line (ms)",) + spread(test_reply) + ("",),
            ("key 'g' (Пуск, Test first) to the window's frame (ms)",) + spread(start_frame) + ("",),
            ("key 'g' to the reply of Пуск, or the refusal after the Test (ms)",) + spread(start_reply) + ("",),
        ]
    finally:
        sim_process.terminate()
        sim_process.wait(timeout=5)
        shutil.rmtree(workdir, ignore_errors=True)

    width = max(len(r[0]) for r in results)
    print("%-*s  %8s  %s" % (width, "idle_commands (one tick is %.1f ms)" % TICK_MS, "measured", "notes / goal"))
    for name, value, note, goal in results:
        print("%-*s  %8s  %s" % (width, name, value, " ".join(x for x in (note, goal and "goal " + goal) if x)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
