#!/usr/bin/env python3
"""zorvad-cli against a line with a late controller, and stopped by signals in the middle of send.

The simulator's -v trace tells which requests reached the line.
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time


class Results:
    def __init__(self):
        self.failed = 0

    def check(self, name, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + detail))
        if not ok:
            self.failed += 1


def wait_for(predicate, seconds, step=0.002):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


class Line:
    """zorvad-sim on a pty at `baud` with its -v trace in a file."""

    def __init__(self, sim, work, name, baud, controllers):
        self.link = os.path.join(work, name)
        self.trace_path = os.path.join(work, name + ".trace")
        self.trace = open(self.trace_path, "w")
        args = [sim, "--pty", self.link, "--baud", str(baud), "-v"]
        for controller in controllers:
            args += ["--controller", controller]
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=self.trace)
        wait_for(lambda: os.path.islink(self.link), 5, 0.02)

    def requests(self):
        """The request frames the simulator took in, as hex texts, in order."""
        with open(self.trace_path) as f:
            return [line.split(" in   ", 1)[1].strip() for line in f if " in   " in line]

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.trace.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvad", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    cli = os.path.join(os.path.dirname(args.zorvad), "zorvad-cli")
    results = Results()
    work = tempfile.mkdtemp(prefix="zorvad-cli-faults-")
    env = dict(os.environ, LANG="C.UTF-8")
    env.pop("ZORVAD_COM1", None)

    def client(link, *arguments):
        return subprocess.run([cli, "--device", link] + list(arguments), cwd=work, capture_output=True,
                              timeout=30, env=env, stdin=subprocess.DEVNULL)

    # A controller that answers late, then its neighbour. The simulator holds the neighbour's answer back
    # while the late one is still due, so the late reply may come in the neighbour's exchange: that is
    # a bad reply (11), never a success with the other controller's dose. Once the line is quiet the
    # neighbour is heard again.
    line = Line(args.sim, work, "late", 9600, ["1:plain,fault=late", "2:plain"])
    try:
        for attempt in range(3):
            first = client(line.link, "send", "1", "dose", "--dose", "1.")
            second = client(line.link, "send", "2", "dose", "--dose", "2.")
            text = second.stdout.decode()
            results.check("late controller 1: exit 10 (%d)" % attempt, first.returncode == 10, str(first.returncode))
            results.check("controller 2 right after: its own reply or a bad reply (%d)" % attempt,
                          (second.returncode == 0 and "Доза:   2.000" in text and "<01,30,32," in text)
                          or (second.returncode == 11 and "Доза:   1.000" not in text),
                          "%d %s" % (second.returncode, text))
            time.sleep(0.6)  # the late reply is over
            third = client(line.link, "send", "2", "test")
            results.check("controller 2 on a quiet line: heard (%d)" % attempt,
                          third.returncode == 0 and "<01,30,32,34," in third.stdout.decode(), third.stdout.decode())
    finally:
        line.stop()

    # A signal while send --precheck waits for its Test: no second frame, exit 130, the dose not given.
    # At 2400 baud the Test's exchange lasts long enough to be caught in the middle.
    line = Line(args.sim, work, "slow", 2400, ["2:plain"])
    try:
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            before = len(line.requests())
            send = subprocess.Popen([cli, "--device", line.link, "--baud", "2400", "send", "2", "dose", "--dose", "1.",
                                     "--precheck"], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
            seen = wait_for(lambda: len(line.requests()) > before, 5)
            send.send_signal(number)
            stdout, stderr = send.communicate(timeout=10)
            time.sleep(0.3)  # a dose sent after all would be in the trace by now
            sent = line.requests()[before:]
            results.check("%s during the pre-check: exit 130" % number.name, seen and send.returncode == 130,
                          "%d %s" % (send.returncode, stderr.decode()))
            results.check("%s during the pre-check: the Test alone reached the line" % number.name,
                          len(sent) == 1 and sent[0].startswith("01 30 32 34"), str(sent))
            results.check("%s during the pre-check: says the command was not sent" % number.name,
                          "прервано, команда не отправлена" in stdout.decode(), stdout.decode())
        test = client(line.link, "--baud", "2400", "send", "2", "test")
        results.check("the controller got no dose", "Сброс (Дозы нет)" in test.stdout.decode(), test.stdout.decode())
    finally:
        line.stop()

    print("%d failed" % results.failed)
    return 0 if results.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
