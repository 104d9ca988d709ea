#!/usr/bin/env python3
"""The monitor on a line this test plays into a pty, and on zorvad-sim's tap with a cut reply: every
byte from the line escaped in JSON and text, delays of replies handed over in one piece, a cut reply
that never takes the next request, and a reply window longer than the time-out refused."""
import json
import os
import signal
import subprocess
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import processes  # noqa: E402
from zorvad_tmux import check, leave_nothing_behind, run_tests, wait_until  # noqa: E402

ENV = dict(os.environ, LANG="C.UTF-8")
ENV.pop("ZORVAD_COM1", None)


def frame(address, command, params=b"0000"):
    body = bytearray(b"\x01" + ("%02X" % address).encode() + bytes([command]) + b"\x02" + b"000800" + b"000000" +
                     params + b"\x03")
    check_byte = 0
    for b in body[1:]:
        check_byte ^= b
    return bytes(body + bytes([check_byte]))


class PlayedLine:
    """A pty whose far side this test writes, with the monitor listening on it."""

    def __init__(self, ctx, args, baud):
        self.master, slave = os.openpty()
        tty.setraw(slave)
        self.slave = slave
        self.out_path = ctx.path("monitor.out")
        self.out = open(self.out_path, "wb")
        self.monitor = subprocess.Popen([ctx.cli, "--device", os.ttyname(slave), "--baud", str(baud)] + args,
                                        cwd=ctx.dir, env=ENV, stdin=subprocess.DEVNULL, stdout=self.out,
                                        stderr=subprocess.PIPE)
        leave_nothing_behind("pid", self.monitor.pid)
        check(wait_until(lambda: processes.holds(self.monitor, os.ttyname(slave))), "the monitor opens the line")
        time.sleep(0.3)  # its port set up before the first byte: nothing to wait on from outside

    def lines(self):
        with open(self.out_path, "rb") as f:
            return [line for line in f.read().split(b"\n") if line]

    def end(self, until):
        wait_until(until, timeout=20)
        code = processes.stop(self.monitor, signal.SIGINT, 10)
        self.out.close()
        os.close(self.master)
        os.close(self.slave)
        check(code == 0, "the monitor ends with 0: %s" % self.monitor.stderr.read().decode())
        return self.lines()


def play_every_command_byte(line):
    # No faster than the wire at 19200 (23 characters, 12 ms, a frame): more would be an overrun.
    for b in range(256):
        os.write(line.master, frame(1, b))
        time.sleep(0.013)
        # The status byte too is the byte under test.
        os.write(line.master, frame(1, b, b"0" + bytes([b]) + b"05"))
        time.sleep(0.016)


def test_every_byte_of_the_line_is_escaped_in_json_and_text(ctx):
    line = PlayedLine(ctx, ["--json", "--trace", ctx.path("trace"), "monitor"], 19200)
    play_every_command_byte(line)
    lines = line.end(lambda: sum(b'"exchange"' in l for l in line.lines()) >= 256)
    with open(ctx.path("trace"), "rb") as f:
        trace = [l for l in f.read().split(b"\n") if l]
    for name, got in (("output", lines), ("trace", trace)):
        events = []
        for raw in got:
            try:
                events.append(json.loads(raw.decode("utf-8", errors="strict")))
            except (UnicodeDecodeError, ValueError) as error:
                check(False, "a %s line that is no UTF-8 JSON (%s): %r" % (name, error, raw))
        exchanges = [e for e in events if e["type"] == "exchange"]
        check(len(exchanges) == 256, "%s: an exchange for every command byte, not %d" % (name, len(exchanges)))
        for b, e in enumerate(exchanges):
            shown = bytes([b]).decode("cp866")
            check(e["command"] == shown and e.get("status", shown) == shown,
                  "%s: byte %02X as %r, status %r" % (name, b, e["command"], e.get("status")))

    text = PlayedLine(ctx, ["monitor"], 19200)
    play_every_command_byte(text)
    lines = text.end(lambda: sum("ответ через".encode() in l for l in text.lines()) >= 256)
    check(len(lines) == 256, "one line an exchange, none split: %d" % len(lines))
    for raw in lines:
        shown = raw.decode("utf-8", errors="strict")
        check(not any(ord(c) < 0x20 or ord(c) == 0x7F for c in shown), "a control code in %r" % shown)
    check(any("КУ 1 \\x0A " in l.decode() for l in lines) and any("КУ 1 \\x1B " in l.decode() for l in lines),
          "line end and ESC as \\x0A and \\x1B")


def test_delays_of_replies_handed_over_in_one_piece(ctx):
    """At 9600 a reply of 23 characters takes 22.9 ms from its first byte to its last: one written whole
    30 ms after its request began 7.1 ms after it, one 20 ms after came straight after it (a character)."""
    line = PlayedLine(ctx, ["--json", "monitor"], 9600)
    character = 10 / 9600 * 1000
    gaps = [20, 30, 50, 30, 50, 20]
    for gap in gaps:
        os.write(line.master, frame(2, ord("4")))
        time.sleep(gap / 1000)
        os.write(line.master, frame(2, ord("4"), b"0005"))
        time.sleep(0.5)
    lines = line.end(lambda: sum(b'"exchange"' in l for l in line.lines()) >= len(gaps))
    delays = [json.loads(l)["delayMs"] for l in lines if b'"exchange"' in l]
    check(len(delays) == len(gaps), "every exchange heard: %s" % delays)
    for gap, delay in zip(gaps, delays):
        expected = max(character, gap - 22 * character)
        # The writes' own timing on a loaded machine: a few milliseconds either way.
        check(abs(delay - expected) < 4 and delay >= character - 1e-3,
              "a reply written %d ms after its request: %.3f ms, not %.3f" % (gap, delay, expected))


def test_a_cut_reply_never_takes_the_next_request(ctx):
    """zorvad-sim cuts 6's replies short; watch drives 5, 6 and 7 while the monitor listens on the tap:
    the monitor's counts are the client's own."""
    line, tap = ctx.path("line"), ctx.path("tap")
    sim = subprocess.Popen([ctx.sim, "--pty", line, "--tap", tap, "--baud", "9600", "--controller", "5:plain",
                            "--controller", "6:plain,fault=short", "--controller", "7:plain"], cwd=ctx.dir, env=ENV,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    leave_nothing_behind("pid", sim.pid)
    try:
        check(wait_until(lambda: os.path.islink(line) and os.path.islink(tap)), "the simulator's two ptys appear")
        with open(ctx.path("monitor.out"), "wb") as out:
            monitor = subprocess.Popen([ctx.cli, "--device", tap, "--baud", "9600", "--json", "monitor", "--stats"],
                                       cwd=ctx.dir, env=ENV, stdin=subprocess.DEVNULL, stdout=out,
                                       stderr=subprocess.PIPE)
            leave_nothing_behind("pid", monitor.pid)
            check(wait_until(lambda: processes.holds(monitor, tap)), "the monitor opens the tap")
            watch = subprocess.run([ctx.cli, "--device", line, "--baud", "9600", "--json", "--stats", "watch",
                                    "5-7", "--polls", "6"], cwd=ctx.dir, env=ENV, capture_output=True, timeout=120)
            check(watch.returncode == 0, "watch exits 0: %s" % watch.stderr.decode())
            mine = [json.loads(l) for l in watch.stdout.decode().splitlines() if '"stats"' in l][-1]
            asked = sum(a["requests"] for a in mine["addresses"])

            def heard_all():
                with open(ctx.path("monitor.out"), "rb") as f:
                    return sum(b'"exchange"' in l or b'"unanswered"' in l for l in f) >= asked

            wait_until(heard_all, timeout=20)
            code = processes.stop(monitor, signal.SIGINT, 10)
            check(code == 0, "the monitor ends with 0: %s" % monitor.stderr.read().decode())
        with open(ctx.path("monitor.out"), encoding="utf-8") as f:
            heard = [json.loads(l) for l in f if l.strip()]
    finally:
        processes.stop(sim, signal.SIGTERM, 10)
    its = heard[-1]
    check(its["type"] == "stats", "the statistics come last")

    def counts(stats):
        return {a["address"]: (a["requests"], a["answered"], a["unanswered"]) for a in stats["addresses"]
                if a["address"] is not None}

    check(counts(mine) == counts(its), "the same counts: the client's %s, the monitor's %s" % (counts(mine), counts(its)))
    requests6, answered6, _ = counts(its).get(6, (0, 0, 0))
    check(requests6 >= 2 and answered6 == 0, "6 answered none of its requests: %s" % counts(its))
    check(counts(its).get(7, (0, 0, 1))[2] == 0 and counts(its)[7][0] >= 6, "7's requests all heard and answered: %s"
          % counts(its))
    six = [a for a in its["addresses"] if a["address"] == 6][0]
    check(six["badFrames"]["cutShort"] == requests6 and six["badFrames"]["framing"] == 0, "cut replies: %s" % six)
    check(not any(e["type"] == "noise" for e in heard), "no request taken for noise")


def test_a_reply_window_past_the_time_out_is_refused(ctx):
    out = subprocess.run([ctx.cli, "--device", "sim", "monitor", "--reply-window", "500"], cwd=ctx.dir, env=ENV,
                         capture_output=True, timeout=30)
    check(out.returncode == 2, "a usage error, exit 2, not %d" % out.returncode)
    check("1..384 мс" in out.stderr.decode(), "the limit said: %s" % out.stderr.decode())


if __name__ == "__main__":
    run_tests([test_every_byte_of_the_line_is_escaped_in_json_and_text,
               test_delays_of_replies_handed_over_in_one_piece,
               test_a_cut_reply_never_takes_the_next_request,
               test_a_reply_window_past_the_time_out_is_refused],
              "zorvad-cli monitor on a played line and on zorvad-sim's tap", needs_tmux=False)
