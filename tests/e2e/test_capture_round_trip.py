#!/usr/bin/env python3
"""Captures that travel: a station's mixed line (ВЕГУР, plain, a wrong check byte, a late reply, a
silent address) recorded through zorvad-sim's tap; `monitor --read` of the capture gives the live
monitor's events and statistics; `zorvad-sim --replay` of it answers scan, send and the Poll mode
with the same reply frames, exit codes and rows as the station did."""
import json
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import processes  # noqa: E402
from zorvad_tmux import SimProcess, check, leave_nothing_behind, run_tests, wait_until  # noqa: E402

LINE = ["--controller", "1:vegur302,version=1.2,params=52C2", "--controller", "2:plain",
        "--controller", "3:vegur30,fault=badcheck", "--controller", "4:vegur30,fault=late",
        "--controller", "5:plain,fault=silent"]
# What the technician does at the station, and again in the workshop.
COMMANDS = [["scan", "1-6"], ["send", "1", "test"], ["send", "2", "version"], ["send", "3", "test"],
            ["send", "4", "test"], ["send", "5", "test"], ["send", "1", "params"]]
ENV = dict(os.environ, LANG="C.UTF-8")
ENV.pop("ZORVAD_COM1", None)
HEADER = "Программа проверки КУ ТРК"


def cli(ctx, args, timeout=60):
    done = subprocess.run([ctx.cli] + args, cwd=ctx.dir, env=ENV, capture_output=True, timeout=timeout)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def commands(ctx, device):
    return [cli(ctx, ["--device", device] + command)[:2] for command in COMMANDS]


def poll_rows(ctx, device):
    """The Poll mode's 16 rows once every address has been polled twice over and they hold still."""
    with ctx.session(["--com1=" + device]) as s:
        s.wait_text(HEADER, row=1, column=25)
        s.keys("Enter")
        s.wait_text(" Опрос ", row=4, column=3)
        s.wait_for(lambda sc: sc.text_at(20, 24, "Нет связи"), timeout=30, what="all 16 rows")
        screen = s.wait_stable(quiet=1.5, timeout=30)
        rows = [screen.at(4 + n, 3, 48) for n in range(1, 17)]
        s.keys("F9")
        s.wait_text("Опрос состояния подключенных КУ ТРК", row=3)
        s.keys("F10")
        check(s.wait_exit() == 0, "zorvad ends with 0")
        return rows


def events(lines):
    """The monitor's events in the order of their times, without the clock's own fields; and its
    statistics without the delays (the capture keeps each frame's last byte; the first is the line's
    speed before it)."""
    out, stats = [], None
    for line in lines:
        e = json.loads(line)
        if e["type"] == "stats":
            stats = [{k: v for k, v in a.items() if k != "delayMs"} for a in e["addresses"]]
            continue
        out.append(e)
    out.sort(key=lambda e: e["ms"])
    clock = ("ms", "time", "requestMs", "requestTime", "replyMs", "replyTime", "delayMs")
    return [{k: v for k, v in e.items() if k not in clock} for e in out], stats


def test_a_station_line_recorded_read_back_and_replayed(ctx):
    tap = ctx.path("tap")
    with SimProcess(ctx, ["--tap", tap] + LINE, name="station") as station:
        check(wait_until(lambda: os.path.islink(tap)), "the tap's pty appears")
        with open(ctx.path("live.out"), "wb") as out:
            monitor = subprocess.Popen([ctx.cli, "--device", tap, "--json", "monitor", "--stats",
                                        "--pcap", ctx.path("station.pcap")], cwd=ctx.dir, env=ENV,
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE)
            leave_nothing_behind("pid", monitor.pid)
            check(wait_until(lambda: processes.holds(monitor, tap)), "the monitor opens the tap")
            at_station = commands(ctx, station.link)
            rows_at_station = poll_rows(ctx, station.link)
            # Everything the commands and the Poll mode said has been heard once the line is quiet.
            size = lambda: os.path.getsize(ctx.path("live.out"))  # noqa: E731
            last = [-1]

            def quiet():
                now, last[0] = size(), size()
                return now == last[0] and now > 0
            wait_until(lambda: quiet() and not wait_until(lambda: size() != last[0], timeout=1.0), timeout=30)
            code = processes.stop(monitor, signal.SIGINT, 10)
            check(code == 0, "the monitor ends with 0, not %s: %s" % (code, monitor.stderr.read().decode()))
    with open(ctx.path("live.out"), encoding="utf-8") as f:
        live_events, live_stats = events(f.read().splitlines())
    check(any(e["type"] == "unanswered" and e["address"] == 5 for e in live_events), "silent 5 heard")
    check(any(e.get("kind") == "check" for e in live_events), "the wrong check byte heard")

    # At the desk: the capture read back.
    code, out, err = cli(ctx, ["--json", "monitor", "--stats", "--read", "station.pcap"])
    check(code == 0, "monitor --read exits 0: %s" % err)
    read_events, read_stats = events(out.splitlines())
    check(len(read_events) == len(live_events), "as many events: %d live, %d read" % (len(live_events), len(read_events)))
    for k, (a, b) in enumerate(zip(live_events, read_events)):
        check(a == b, "event %d live %r\nread %r" % (k, a, b))
    check(live_stats == read_stats, "the statistics: live %r\nread %r" % (live_stats, read_stats))

    # In the workshop: the station's controllers replayed.
    with SimProcess(ctx, ["--replay", ctx.path("station.pcap")], name="workshop") as workshop:
        in_workshop = commands(ctx, workshop.link)
        rows_in_workshop = poll_rows(ctx, workshop.link)
        said = workshop.output()
    for command, (a, b) in zip(COMMANDS, zip(at_station, in_workshop)):
        check(a == b, "%s: at the station %r\nin the workshop %r" % (" ".join(command), a, b))
    check(rows_at_station == rows_in_workshop,
          "the Poll mode's rows:\n%s\n---\n%s" % ("\n".join(rows_at_station), "\n".join(rows_in_workshop)))
    check("обмен " in said and "записи" in said, "-v says which exchange answered: %s" % said[-500:])


if __name__ == "__main__":
    run_tests([test_a_station_line_recorded_read_back_and_replayed])
