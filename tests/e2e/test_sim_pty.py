#!/usr/bin/env python3
"""zorvad-sim on a pty: a Test frame is answered, a broadcast is not, SIGTERM ends it cleanly."""
import os
import select
import signal
import subprocess
import sys
import termios
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from processes import stop  # noqa: E402
from zorvad_tmux import PATIENCE, check, run_tests, wait_until  # noqa: E402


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


def test_answers_over_a_pty_and_ends_cleanly(ctx):
    link = ctx.path("line")
    sim = subprocess.Popen([ctx.sim, "--pty", link, "--controller", "1:vegur30,circuits=5",
                            "--controller", "2:plain"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        check(wait_until(lambda: os.path.islink(link)), "the link appears")
        fd = open_line(link)

        request = frame(1, b"4", 1234)
        os.write(fd, request)
        reply = read_for(fd, PATIENCE, want=23)
        expected = b"\x01" + b"01" + b"4" + b"\x02" + b"001234" + b"000000" + b"0005" + b"\x03"
        check_byte = 0
        for b in reply[1:22]:
            check_byte ^= b
        check(len(reply) == 23, "Test gets 23 bytes: " + reply.hex())
        check(reply[:22] == expected, "reply fields: " + reply.hex())
        check(reply[22] == check_byte, "check byte: " + reply.hex())

        os.write(fd, frame(1, b"T"))
        extended = read_for(fd, PATIENCE, want=23)
        check(extended[17:21] == b"0055", "extended test carries the circuits: " + extended.hex())

        os.write(fd, frame(0, b"7"))
        check(read_for(fd, 0.5) == b"", "a broadcast gets no answer")

        bad = bytearray(frame(2, b"4"))
        bad[22] ^= 0xFF
        os.write(fd, bytes(b"\x00\xff" + bad))
        garbled = read_for(fd, PATIENCE, want=23)
        check(len(garbled) == 23 and garbled[18:19] == b"3",
              "noise and a wrong check byte give status 3: " + garbled.hex())
        # A second instance on the same path is refused and leaves the live one its link.
        target = os.readlink(link)
        second = subprocess.run([ctx.sim, "--pty", link], capture_output=True, text=True, timeout=PATIENCE)
        check(second.returncode == 1, "a second instance on the path exits 1, not %d" % second.returncode)
        check(link in second.stderr and str(sim.pid) in second.stderr,
              "its message names the path and the live instance: " + second.stderr)
        check(os.readlink(link) == target, "the link still leads to the live instance")
        os.write(fd, frame(1, b"4"))
        check(len(read_for(fd, PATIENCE, want=23)) == 23, "the live instance still answers")
        os.close(fd)

        sim.send_signal(signal.SIGTERM)
        code = sim.wait(timeout=PATIENCE)
        check(code == 0, "SIGTERM ends it with 0, not %d" % code)
        check(not os.path.lexists(link), "the link is removed")
    finally:
        stop(sim, signal.SIGKILL)  # still running only when a check failed


def test_a_flood_is_answered_for_a_second_at_most(ctx):
    # 3000 requests written at once are more than the wire carries: a second of them is held and
    # answered, the rest lost. A master that polls again meanwhile is answered within a second and a
    # half of the flood's end, and no stale reply follows.
    link = ctx.path("line")
    sim = subprocess.Popen([ctx.sim, "--pty", link, "--controller", "1:plain", "--controller", "2:plain"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        check(wait_until(lambda: os.path.islink(link)), "the link appears")
        fd = open_line(link)
        flood = frame(1, b"4") * 3000
        written = 0
        while written < len(flood):
            _, ready, _ = select.select([], [fd], [], PATIENCE)
            check(ready, "the simulator takes the flood in")
            try:
                written += os.write(fd, flood[written:])
            except BlockingIOError:
                pass
        flooded = time.monotonic()
        fresh = frame(2, b"4", 4321)
        heard = b""
        answered = None
        while answered is None and time.monotonic() - flooded < 3:
            os.write(fd, fresh)
            polled = time.monotonic()
            while answered is None and time.monotonic() - polled < 0.25:
                heard += read_for(fd, 0.01)
                if b"\x0102" + b"4" in heard:
                    answered = time.monotonic() - flooded
        check(answered is not None, "the new request is answered")
        print("the new request answered %.2f s after the flood" % answered, flush=True)
        check(answered <= 1.5, "answered %.2f s after the flood, not within 1.5 s" % answered)
        after = heard[heard.find(b"\x0102" + b"4"):] + read_for(fd, 1.0)
        check(b"\x0101" + b"4" not in after, "a stale reply follows the new one: " + after.hex())
        os.close(fd)
    finally:
        sim.send_signal(signal.SIGTERM)
        sim.wait(timeout=PATIENCE)


def test_every_stop_signal_ends_it_the_orderly_way(ctx):
    # Every stop signal, Ctrl-\ (SIGQUIT) too: exit 0, the link removed.
    link = ctx.path("line")
    for number in (signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
        one = subprocess.Popen([ctx.sim, "--pty", link], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            appeared = wait_until(lambda: os.path.islink(link))
            one.send_signal(number)
            code = one.wait(timeout=PATIENCE)
            check(appeared and code == 0 and not os.path.lexists(link),
                  "%s ends it with 0 and removes the link: %s" % (number.name, code))
        finally:
            stop(one, signal.SIGKILL)


def test_a_stale_link_is_taken_over(ctx):
    # A link left by an instance that was killed outright is taken over.
    link = ctx.path("line")
    first = subprocess.Popen([ctx.sim, "--pty", link], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: os.path.islink(link))
    first.kill()
    first.wait()
    check(os.path.islink(link), "a killed instance leaves its link")
    again = subprocess.Popen([ctx.sim, "--pty", link], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        started = again.stderr.readline().decode()
        check(again.poll() is None and (link + " -> ") in started
              and os.readlink(link) == started.split(" -> ")[1].split(",")[0], "a stale link is taken over: " + started)
    finally:
        again.terminate()
        again.wait(timeout=PATIENCE)


def test_the_link_rules(ctx):
    # Only a link to a pty no live simulator serves is replaced; anything else is refused with a
    # message, exit 1, and left as it was, for --pty and --tap alike.
    with open(ctx.path("file"), "w") as f:
        f.write("keep\n")
    os.mkdir(ctx.path("folder"))
    cases = [("a link to a file", lambda p: os.symlink("/etc/hostname", p), "/etc/hostname"),
             ("a dangling link", lambda p: os.symlink(ctx.path("nowhere"), p), ctx.path("nowhere")),
             ("a link to a terminal not a pty's", lambda p: os.symlink("/dev/null", p), "/dev/null"),
             ("a file", lambda p: os.rename(ctx.path("file"), p), None),
             ("a folder", lambda p: os.rename(ctx.path("folder"), p), None)]
    for option in ("--pty", "--tap"):
        for what, make, target in cases:
            path = ctx.path("L")
            make(path)
            argv = [ctx.sim, option, path] + (["--pty", ctx.path("line")] if option == "--tap" else [])
            run = subprocess.run(argv, capture_output=True, text=True, timeout=PATIENCE, stdin=subprocess.DEVNULL)
            check(run.returncode == 1 and path in run.stderr and "не заменяется" in run.stderr or
                  run.returncode == 1 and "не символическая ссылка" in run.stderr,
                  "%s %s: refused with a message: %d %s" % (option, what, run.returncode, run.stderr))
            if target is not None:
                check(os.path.islink(path) and os.readlink(path) == target, "%s %s: left as it was" % (option, what))
                os.unlink(path)
            elif os.path.isdir(path):
                os.rename(path, ctx.path("folder"))
            else:
                check(open(path).read() == "keep\n", "%s %s: left as it was" % (option, what))
                os.rename(path, ctx.path("file"))
            check(not os.path.lexists(ctx.path("line")), "%s %s: the line's link removed too" % (option, what))
    # A stale link to a pty that went (it leads nowhere) is taken over.
    path, stale = ctx.path("L"), "/dev/pts/987654"
    os.symlink(stale, path)
    sim = subprocess.Popen([ctx.sim, "--pty", path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        started = sim.stderr.readline().decode()
        check(sim.poll() is None and os.readlink(path) != stale and os.readlink(path).startswith("/dev/pts/"),
              "a stale link to %s is taken over: %s" % (stale, started))
    finally:
        sim.terminate()
        sim.wait(timeout=PATIENCE)
    check(not os.path.lexists(path), "and removed at the end")
    # The same path for both: refused as such, before anything is made.
    same = subprocess.run([ctx.sim, "--pty", ctx.path("X"), "--tap", ctx.path("X")], capture_output=True, text=True,
                          timeout=PATIENCE)
    check(same.returncode == 2 and "один и тот же путь" in same.stderr, "--pty X --tap X: %s" % same.stderr)
    check(not os.path.lexists(ctx.path("X")), "no link made")
    # The same path spelt two ways: this simulator is named, not as another live one.
    os.mkdir(ctx.path("d"))
    two = subprocess.run([ctx.sim, "--pty", ctx.path("X"), "--tap", ctx.path("d/../X")], capture_output=True,
                         text=True, timeout=PATIENCE)
    check(two.returncode == 1 and "этот же путь у этого же имитатора" in two.stderr, "the same path spelt two ways: %s"
          % two.stderr)
    check(not os.path.lexists(ctx.path("X")), "no link left")


def test_bad_options(ctx):
    # A message and exit code 2.
    bad = subprocess.run([ctx.sim, "--baud", "1234"], capture_output=True, text=True, timeout=PATIENCE)
    check(bad.returncode == 2 and "--baud" in bad.stderr, "bad option exits 2 with a message: " + bad.stderr)


if __name__ == "__main__":
    run_tests([test_answers_over_a_pty_and_ends_cleanly, test_a_flood_is_answered_for_a_second_at_most,
               test_every_stop_signal_ends_it_the_orderly_way, test_a_stale_link_is_taken_over, test_the_link_rules,
               test_bad_options],
              needs_tmux=False)
