#!/usr/bin/env python3
"""zorvad-cli against a line with a late controller, and stopped by signals in the middle of send.

The simulator's -v trace tells which requests reached the line.
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zorvad_tmux import SimProcess, check, run_tests, wait_until  # noqa: E402


def environment():
    env = dict(os.environ, LANG="C.UTF-8")
    env.pop("ZORVAD_COM1", None)
    return env


def client(ctx, link, *arguments):
    return subprocess.run([ctx.cli, "--device", link] + list(arguments), cwd=ctx.dir, capture_output=True,
                          timeout=30, env=environment(), stdin=subprocess.DEVNULL)


def test_a_late_controller_then_its_neighbour(ctx):
    # The simulator holds the neighbour's answer back while the late one is still due, so the late
    # reply may come in the neighbour's exchange: that is a bad reply (11), never a success with the
    # other controller's dose. Once the line is quiet the neighbour is heard again.
    with SimProcess(ctx, ["--baud", "9600", "--controller", "1:plain,fault=late", "--controller", "2:plain"]) as line:
        for attempt in range(3):
            first = client(ctx, line.link, "send", "1", "dose", "--dose", "1.")
            second = client(ctx, line.link, "send", "2", "dose", "--dose", "2.")
            text = second.stdout.decode()
            check(first.returncode == 10, "late controller 1: exit 10 (%d), not %d" % (attempt, first.returncode))
            check((second.returncode == 0 and "Доза:   2.000" in text and "<01,30,32," in text)
                  or (second.returncode == 11 and "Доза:   1.000" not in text),
                  "controller 2 right after: its own reply or a bad reply (%d): %d %s"
                  % (attempt, second.returncode, text))
            time.sleep(0.6)  # the late reply is over
            third = client(ctx, line.link, "send", "2", "test")
            check(third.returncode == 0 and "<01,30,32,34," in third.stdout.decode(),
                  "controller 2 on a quiet line: heard (%d): %s" % (attempt, third.stdout.decode()))


def test_a_signal_during_the_precheck(ctx):
    # No second frame, exit 130, the dose not given. At 2400 baud the Test's exchange lasts long enough
    # to be caught in the middle.
    with SimProcess(ctx, ["--baud", "2400", "--controller", "2:plain"]) as line:
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            before = len(line.requests())
            send = subprocess.Popen([ctx.cli, "--device", line.link, "--baud", "2400", "send", "2", "dose", "--dose",
                                     "1.", "--precheck"], cwd=ctx.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    env=environment())
            seen = wait_until(lambda: len(line.requests()) > before, 5, step=0.002)
            send.send_signal(number)
            stdout, stderr = send.communicate(timeout=10)
            time.sleep(0.3)  # a dose sent after all would be in the trace by now
            sent = line.requests()[before:]
            check(seen and send.returncode == 130,
                  "%s during the pre-check: exit 130: %d %s" % (number.name, send.returncode, stderr.decode()))
            check(len(sent) == 1 and sent[0].startswith("01 30 32 34"),
                  "%s during the pre-check: the Test alone reached the line: %s" % (number.name, sent))
            check("прервано, команда не отправлена" in stdout.decode(),
                  "%s during the pre-check: says the command was not sent: %s" % (number.name, stdout.decode()))
        test = client(ctx, line.link, "--baud", "2400", "send", "2", "test")
        check("Сброс (Дозы нет)" in test.stdout.decode(), "the controller got no dose: " + test.stdout.decode())


if __name__ == "__main__":
    run_tests([test_a_late_controller_then_its_neighbour, test_a_signal_during_the_precheck], needs_tmux=False)
