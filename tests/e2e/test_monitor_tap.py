#!/usr/bin/env python3
"""The monitor on zorvad-sim's tap while watch drives the line: every exchange watch made is heard
with the same result; the pcap read by tshark with the zorvad dissector; `| head` is a normal end."""
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import processes  # noqa: E402
from zorvad_tmux import check, leave_nothing_behind, run_tests, wait_until  # noqa: E402

DISSECTOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "share", "zorvad", "zorvad.lua")
LINE = ["--controller", "1:vegur302,version=1.2,params=52C2", "--controller", "2:plain",
        "--controller", "4:vegur30,fault=badcheck"]
ENV = dict(os.environ, LANG="C.UTF-8")
ENV.pop("ZORVAD_COM1", None)


def start(argv, ctx, **kwargs):
    process = subprocess.Popen(argv, cwd=ctx.dir, env=ENV, stdin=subprocess.DEVNULL, **kwargs)
    leave_nothing_behind("pid", process.pid)
    return process


def stop(process, sig=signal.SIGINT, timeout=10):
    return processes.stop(process, sig, timeout)


def json_lines(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def monitored_watch(ctx, baud="9600"):
    """Runs watch on the line while the monitor listens on the tap; returns watch's trace and what the
    monitor printed."""
    line, tap = ctx.path("line"), ctx.path("tap")
    sim = start([ctx.sim, "--pty", line, "--tap", tap, "--baud", baud] + LINE, ctx,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        check(wait_until(lambda: os.path.islink(line) and os.path.islink(tap)), "the simulator's two ptys appear")
        with open(ctx.path("monitor.out"), "wb") as out:
            monitor = start([ctx.cli, "--device", tap, "--baud", baud, "--json", "monitor", "--stats",
                             "--pcap", ctx.path("line.pcap")], ctx, stdout=out, stderr=subprocess.PIPE)
            check(wait_until(lambda: processes.holds(monitor, tap)), "the monitor opens the tap")
            watch = subprocess.run([ctx.cli, "--device", line, "--baud", baud, "--trace", ctx.path("watch.trace"),
                                    "watch", "1-4", "--polls", "3"], cwd=ctx.dir, env=ENV, capture_output=True,
                                   timeout=60)
            check(watch.returncode == 0, "watch exits 0: %s" % watch.stderr.decode())
            trace = json_lines(ctx.path("watch.trace"))

            def heard_all():
                with open(ctx.path("monitor.out"), encoding="utf-8") as f:
                    return sum(1 for text in f if '"exchange"' in text or '"unanswered"' in text) >= len(trace)

            wait_until(heard_all)
            code = stop(monitor)
            check(code == 0, "the monitor ends with 0 on Ctrl-C, not %s: %s" % (code, monitor.stderr.read().decode()))
        return trace, json_lines(ctx.path("monitor.out"))
    finally:
        stop(sim, signal.SIGTERM)


def key(event):
    return (event["type"], event["address"], event["command"], event.get("result"), event.get("reply"))


def test_the_monitor_on_the_tap_hears_every_exchange_of_watch(ctx):
    trace, heard = monitored_watch(ctx)
    exchanges = [e for e in heard if e["type"] in ("exchange", "unanswered")]
    check(len(trace) >= 12, "watch traced its exchanges: %d" % len(trace))
    check([key(e) for e in exchanges] == [key(e) for e in trace],
          "the same exchanges with the same results:\n%s\n%s" % ([key(e) for e in trace], [key(e) for e in exchanges]))
    check(any(e["type"] == "unanswered" and e["address"] == 3 for e in exchanges), "address 3 unanswered")
    check(any(e["type"] == "bad-frame" and e["kind"] == "check" and e["address"] == 4 for e in heard),
          "the bad check byte of 4 is a bad frame")
    for mine, its in zip(trace, exchanges):
        if mine["type"] == "exchange":
            check(abs(mine["delayMs"] - its["delayMs"]) < 30, "delays agree: %s %s" % (mine["delayMs"], its["delayMs"]))
    stats = heard[-1]
    check(stats["type"] == "stats", "the statistics come last: %s" % stats)
    one = [a for a in stats["addresses"] if a["address"] == 1][0]
    check(one["answered"] == len([e for e in trace if e["address"] == 1]) and one["unanswered"] == 0, str(one))


def tap_delays(ctx, baud, polls="12"):
    """Runs watch on addresses 1 and 2 while this test reads the tap itself, each byte stamped as it
    comes; returns each exchange's delay in ms, from the request's last byte to the reply's first."""
    line, tap = ctx.path("line"), ctx.path("tap")
    sim = start([ctx.sim, "--pty", line, "--tap", tap, "--baud", baud] + LINE, ctx,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        check(wait_until(lambda: os.path.islink(line) and os.path.islink(tap)), "the simulator's two ptys appear")
        fd = os.open(tap, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(fd)
        watch = start([ctx.cli, "--device", line, "--baud", baud, "watch", "1-2", "--polls", polls], ctx,
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stamps = []
        while watch.poll() is None or select.select([fd], [], [], 0.2)[0]:
            if select.select([fd], [], [], 0.2)[0]:
                now = time.monotonic()
                stamps += [(now, b) for b in os.read(fd, 4096)]
        os.close(fd)
        check(watch.returncode == 0, "watch exits 0")
    finally:
        stop(sim, signal.SIGTERM)
    # Whole frames in turn: a request, then its reply, both from the start byte on.
    delays, i = [], 0
    while i + 46 <= len(stamps):
        if stamps[i][1] != 1 or stamps[i + 23][1] != 1:
            i += 1
            continue
        delays.append((stamps[i + 23][0] - stamps[i + 22][0]) * 1000)
        i += 46
    return sorted(delays)


def test_the_taps_reply_delay_is_the_turnaround(ctx):
    # The tap carries both directions at the wire's times: a request watch writes in one go reaches
    # it byte by byte as the wire brings it, so the reply follows its last byte by the controllers'
    # 3 ms turnaround and a character (4.04 ms at 9600, 3.52 ms at 19200), not by the time the
    # request took on the wire. Read there directly, and by the monitor.
    for baud in ("9600", "19200"):
        wire = tap_delays(ctx, baud)
        check(len(wire) >= 12, "exchanges read on the tap at %s: %d" % (baud, len(wire)))
        median = wire[len(wire) // 2]
        _, heard = monitored_watch(ctx, baud)
        monitor = sorted(e["delayMs"] for e in heard if e["type"] == "exchange")
        check(len(monitor) >= 6, "exchanges the monitor heard at %s: %d" % (baud, len(monitor)))
        print("%s baud: reply delay on the tap median %.2f ms (min %.2f, max %.2f); the monitor's median %.2f ms"
              " (min %.2f, max %.2f)" % (baud, median, wire[0], wire[-1], monitor[len(monitor) // 2], monitor[0],
                                         monitor[-1]), flush=True)
        check(3.0 <= median <= 5.0, "the tap's median delay at %s is %.2f ms, not 3-5: %s" % (baud, median, wire))
        # The monitor stamps what it reads as its host can; far from the request's time on the wire.
        check(2.5 <= monitor[len(monitor) // 2] <= 5.0 and monitor[-1] <= 8.0,
              "the monitor's delays at %s: %s" % (baud, monitor))


def tshark_fields(ctx, pcap, *fields):
    tshark = shutil.which("tshark")
    check(tshark is not None, "tshark is installed (tools/install-deps.sh test)")
    argv = [tshark, "-n", "-r", pcap, "-X", "lua_script:" + os.path.abspath(DISSECTOR), "-T", "fields"]
    for field in fields:
        argv += ["-e", field]
    # As root with no terminal, as CI runs it: the dissector is given on the command line, which
    # tshark honours for root too; no profile of the user's is read or written.
    out = subprocess.run(argv, cwd=ctx.dir, capture_output=True, timeout=60, stdin=subprocess.DEVNULL,
                         env=dict(ENV, HOME=ctx.dir, XDG_CONFIG_HOME=ctx.dir))
    check(out.returncode == 0, "tshark reads the file: %s" % out.stderr.decode())
    return [line.split("\t") for line in out.stdout.decode().splitlines()]


def test_tshark_reads_the_monitors_pcap_with_the_dissector(ctx):
    monitored_watch(ctx)
    rows = tshark_fields(ctx, ctx.path("line.pcap"), "zorvad.direction", "zorvad.address", "zorvad.command",
                         "zorvad.status", "zorvad.state", "zorvad.number1", "zorvad.number2", "zorvad.params",
                         "zorvad.check", "_ws.expert.message")
    check(len(rows) >= 20, "a packet a frame: %d" % len(rows))
    check(rows[0][:9] == ["request", "1", "T", "", "", "800", "0", "0000", "good"], "the first request: %s" % rows[0])
    check(rows[1][:9] == ["reply", "1", "T", "0", "5", "800", "0", "0005", "good"], "its reply: %s" % rows[1])
    bad = [r for r in rows if r[0] == "reply" and r[1] == "4"]
    check(bad and all(r[8] == "bad" and r[9].startswith("Wrong check byte") for r in bad), "the bad check byte: %s" % bad)
    params = [r for r in rows if r[0] == "reply" and r[1] == "1" and r[2] == "8"]
    check(params and params[0][7] == "52C2" and params[0][3] == "" and params[0][4] == "",
          "the parameters reply, no status or state in it: %s" % params)
    version = [r for r in rows if r[0] == "reply" and r[1] == "1" and r[2] == "U"]
    check(version and version[0][7] == "30 00 00 00", "the version reply's bytes, a NUL hiding none: %s" % version)


def test_a_reader_that_goes_away_is_a_normal_end(ctx):
    out = subprocess.run(["bash", "-c", '"$0" --device sim scan | head -n 2 >/dev/null; echo "${PIPESTATUS[0]}"',
                          ctx.cli], cwd=ctx.dir, env=ENV, capture_output=True, timeout=60)
    check(out.stdout.decode().strip() == "0", "scan | head -n 2 exits 0, not %s" % out.stdout.decode())


def test_a_device_or_file_that_cannot_be_opened_exits_3(ctx):
    for argv in (["--device", ctx.path("nothing"), "monitor"],
                 ["--device", "sim", "--pcap", ctx.path("no/dir/x.pcap"), "monitor"]):
        out = subprocess.run([ctx.cli] + argv, cwd=ctx.dir, env=ENV, capture_output=True, timeout=30)
        check(out.returncode == 3, "%s exits 3, not %d: %s" % (argv, out.returncode, out.stderr.decode()))


if __name__ == "__main__":
    run_tests([test_the_monitor_on_the_tap_hears_every_exchange_of_watch, test_the_taps_reply_delay_is_the_turnaround,
               test_tshark_reads_the_monitors_pcap_with_the_dissector,
               test_a_reader_that_goes_away_is_a_normal_end,
               test_a_device_or_file_that_cannot_be_opened_exits_3],
              "zorvad-cli monitor on zorvad-sim's tap")
