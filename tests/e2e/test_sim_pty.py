#!/usr/bin/env python3
"""zorvad-sim on a pty: a Test frame is answered, a broadcast is not, SIGTERM ends it cleanly."""
import argparse
import os
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
import tty


def frame(address, command, number1=800, number2=0, params=b"0000"):
    body = b"%02X" % address + command + b"\x02" + b"%06d%06d" % (number1, number2) + params + b"\x03"
    check = 0
    for b in body:
        check ^= b
    return b"\x01" + body + bytes([check])


def open_line(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[4] = attrs[5] = termios.B9600
    attrs[2] = (attrs[2] & ~(termios.PARENB | termios.CSTOPB | termios.CSIZE)) | termios.CS8 | termios.CLOCAL | termios.CREAD
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return fd


def read_for(fd, seconds, want=None):
    data = b""
    end = time.monotonic() + seconds
    while time.monotonic() < end and (want is None or len(data) < want):
        ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
        if ready:
            try:
                data += os.read(fd, 256)
            except BlockingIOError:
                pass
    return data


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.02)
    return predicate()


class Results:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print("ok   " + name)
        else:
            self.failed += 1
            print("FAIL " + name + (": " + detail if detail else ""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--zorvad")
    args = parser.parse_args()

    results = Results()
    link = os.path.join(tempfile.mkdtemp(prefix="zorvad-sim-e2e-"), "line")
    sim = subprocess.Popen([args.sim, "--pty", link, "--controller", "1:vegur30,circuits=5",
                            "--controller", "2:plain"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        results.check("the link appears", wait_for(lambda: os.path.islink(link), 5))
        fd = open_line(link)

        request = frame(1, b"4", 1234)
        os.write(fd, request)
        reply = read_for(fd, 2, want=23)
        expected = b"\x01" + b"01" + b"4" + b"\x02" + b"001234" + b"000000" + b"0005" + b"\x03"
        check = 0
        for b in reply[1:22]:
            check ^= b
        results.check("Test gets 23 bytes", len(reply) == 23, reply.hex())
        results.check("reply fields", reply[:22] == expected, reply.hex())
        results.check("check byte", len(reply) == 23 and reply[22] == check, reply.hex())

        os.write(fd, frame(1, b"T"))
        extended = read_for(fd, 2, want=23)
        results.check("extended test carries the circuits", extended[17:21] == b"0055", extended.hex())

        os.write(fd, frame(0, b"7"))
        results.check("a broadcast gets no answer", read_for(fd, 0.5) == b"")

        bad = bytearray(frame(2, b"4"))
        bad[22] ^= 0xFF
        os.write(fd, bytes(b"\x00\xff" + bad))
        garbled = read_for(fd, 2, want=23)
        results.check("noise and a wrong check byte give status 3", len(garbled) == 23 and garbled[18:19] == b"3",
                      garbled.hex())
        # A second instance on the same path is refused and leaves the live one its link.
        target = os.readlink(link)
        second = subprocess.run([args.sim, "--pty", link], capture_output=True, text=True, timeout=5)
        results.check("a second instance on the path exits 1", second.returncode == 1, str(second.returncode))
        results.check("its message names the path and the live instance",
                      link in second.stderr and str(sim.pid) in second.stderr, second.stderr)
        results.check("the link still leads to the live instance", os.readlink(link) == target)
        os.write(fd, frame(1, b"4"))
        results.check("the live instance still answers", len(read_for(fd, 2, want=23)) == 23)
        os.close(fd)

        sim.send_signal(signal.SIGTERM)
        code = sim.wait(timeout=5)
        results.check("SIGTERM ends it with 0", code == 0, str(code))
        results.check("the link is removed", not os.path.lexists(link))
    finally:
        if sim.poll() is None:
            sim.kill()
            sim.wait()

    # Every stop signal, Ctrl-\ (SIGQUIT) too, ends it the orderly way: exit 0, the link removed.
    for number in (signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
        one = subprocess.Popen([args.sim, "--pty", link], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            appeared = wait_for(lambda: os.path.islink(link), 5)
            one.send_signal(number)
            code = one.wait(timeout=5)
            results.check("%s ends it with 0 and removes the link" % number.name,
                          appeared and code == 0 and not os.path.lexists(link), str(code))
        finally:
            if one.poll() is None:
                one.kill()
                one.wait()

    # A link left by an instance that was killed outright is taken over.
    first = subprocess.Popen([args.sim, "--pty", link], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: os.path.islink(link), 5)
    first.kill()
    first.wait()
    results.check("a killed instance leaves its link", os.path.islink(link))
    again = subprocess.Popen([args.sim, "--pty", link], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        started = again.stderr.readline().decode()
        results.check("a stale link is taken over", again.poll() is None and (link + " -> ") in started
                      and os.readlink(link) == started.split(" -> ")[1].split(",")[0], started)
    finally:
        again.terminate()
        again.wait(timeout=5)

    # Bad options: a message and exit code 2.
    bad = subprocess.run([args.sim, "--baud", "1234"], capture_output=True, text=True, timeout=5)
    results.check("bad option exits 2 with a message", bad.returncode == 2 and "--baud" in bad.stderr, bad.stderr)

    print("%d passed, %d failed" % (results.passed, results.failed))
    return 0 if results.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
