#!/usr/bin/env python3
"""zorvad-cli against zorvad-sim over a real pty: scan, send, watch and run, exit codes, JSON lines."""
import json
import os
import select
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zorvad_tmux import PATIENCE, SimProcess, check, leave_nothing_behind, run_tests, wait_until  # noqa: E402

CONTROLLERS = ["--baud", "19200",
               "--controller", "1:vegur302,version=1.2,params=52C2,dip=5AA53C,circuits=5",
               "--controller", "2:plain,flow=600", "--controller", "4:vegur30,fault=badcheck"]


def environment():
    env = dict(os.environ, LANG="C.UTF-8")
    env.pop("ZORVAD_COM1", None)
    return env


def run_client(ctx, arguments, env=None, timeout=30):
    return subprocess.run([ctx.cli] + list(arguments), cwd=ctx.dir, capture_output=True, timeout=timeout,
                          env=env or environment(), stdin=subprocess.DEVNULL)


def output_until(process, done, timeout=PATIENCE):
    """What the process wrote on its standard output until done(text) holds (or the time is up)."""
    data = b""
    deadline = time.monotonic() + timeout
    while not done(data.decode("utf-8", "replace")) and time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            break
        data += chunk
    return data


def test_scan_send_watch_and_run_over_a_pty(ctx):
    with SimProcess(ctx, CONTROLLERS) as sim:
        def client(*arguments, timeout=None):
            if timeout is None:
                return run_client(ctx, ["--device", sim.link] + list(arguments))
            return run_client(ctx, ["--device", sim.link] + list(arguments), timeout=timeout)

        out = client("--baud", "19200", "--json", "scan", "1-4")
        rows = [json.loads(line) for line in out.stdout.decode().splitlines()]
        check(out.returncode == 10, "scan exits 10, address 3 giving no link: " + out.stderr.decode())
        check(len(rows) == 5 and rows[-1]["type"] == "scanSummary", "scan gives 4 rows and a summary: %s" % rows)
        check(rows[0]["model"] == "ВЕГУР-30.2" and rows[0]["params"] == "52C2"
              and rows[0]["dip"] == "0011 1100 1010 0101 0101 1010", "ВЕГУР-30.2 on 1: %s" % rows[0])
        check(rows[1]["result"] == 0 and not rows[1]["vegur"], "plain on 2: %s" % rows[1])
        check(rows[2]["stateText"] == "Нет связи" and rows[2]["result"] == 10, "nothing on 3: %s" % rows[2])
        check(rows[3]["result"] == 11, "bad check byte on 4: %s" % rows[3])

        out = client("--baud", "19200", "scan")
        text = out.stdout.decode()
        check(out.returncode == 10 and "ВЕГУР-30.2" in text and "Отвечают 3 из 16" in text, "scan table: " + text)
        check(out.stderr == b"", "a progress line on a standard error that is no terminal: "
              + out.stderr.decode("utf-8", "replace"))

        out = client("--baud", "19200", "send", "1", "test")
        text = out.stdout.decode().splitlines()
        check(out.returncode == 0 and text[:2] == ["Команда КУ ТРК 1: Тест",
              ">01,30,31,34,02,30,30,30,38,30,30,30,30,30,30,30,30,30,30,30,30,03,3C"]
              and "Состояние ТРК: Сброс (Дозы нет)" in text,
              "send test exits 0 with the frames and the state: %s" % text)
        out = client("--baud", "19200", "send", "2", "start", "--precheck")
        check(out.returncode == 14, "start refused in state 5: exit 14, not %d" % out.returncode)
        out = client("--baud", "19200", "send", "3", "test")
        check(out.returncode == 10 and "Ошибка: Нет связи" in out.stdout.decode(),
              "absent controller: exit 10, not %d" % out.returncode)
        out = client("--baud", "19200", "--fast", "--json", "send", "2", "dose", "--dose", "1.")
        reply = json.loads(out.stdout.decode())
        check(out.returncode == 0 and reply["result"] == 0, "dose over --fast: exit 0, JSON: %s" % reply)

        log = ctx.path("x.log")
        out = client("--baud", "19200", "--log", log, "send", "1", "version")
        with open(log, "rb") as f:
            lines = f.read().split(b"\r\n")
        check(out.returncode == 0 and lines[0].startswith(b"> 1, 30, 31, 55, 2, ") and lines[1].startswith(b"< 1, "),
              "--log writes the program's log lines: %r" % lines[:2])

        fifo = ctx.path("pipe.log")
        os.mkfifo(fifo)
        out = client("--baud", "19200", "--log", fifo, "send", "1", "version", timeout=10)
        check(out.returncode == 3 and "не обычный файл" in out.stderr.decode() and out.stdout == b"",
              "--log on a named pipe: exit 3 at once, nothing sent: " + out.stderr.decode())

        # watch until Ctrl-C; then run until Ctrl-C, which brings every controller back to no dose.
        watch = subprocess.Popen([ctx.cli, "--device", sim.link, "--baud", "19200", "--json", "watch", "1,2"],
                                 cwd=ctx.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment())
        shown = output_until(watch, lambda text: '"address":1,' in text and '"address":2,' in text)
        watch.send_signal(signal.SIGINT)
        stdout, _ = watch.communicate(timeout=PATIENCE)
        rows = [json.loads(line) for line in (shown + stdout).decode().splitlines()]
        check(watch.returncode == 0, "watch ends with 0 on Ctrl-C, not %d" % watch.returncode)
        check(sorted(r["address"] for r in rows)[:2] == [1, 2], "watch printed both controllers: %s" % rows)

        # Ctrl-C and Ctrl-\ alike: the run brings every controller back to no dose before it ends.
        for number in (signal.SIGINT, signal.SIGQUIT):
            run = subprocess.Popen([ctx.cli, "--device", sim.link, "--baud", "19200", "run", "1,2"], cwd=ctx.dir,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment())
            # Both controllers dosing.
            output_until(run, lambda text: "КУ 1: " in text and "КУ 2: " in text)
            run.send_signal(number)
            stdout, stderr = run.communicate(timeout=30)
            check(run.returncode == 0, "run ends with 0 on %s: %d %s" % (number.name, run.returncode, stderr.decode()))
            out = client("--baud", "19200", "--json", "scan", "1,2")
            rows = [json.loads(line) for line in out.stdout.decode().splitlines()][:2]
            check([r["stateText"] for r in rows] == ["Сброс (дозы нет)"] * 2,
                  "after run ended by %s every controller is in Сброс (дозы нет): %s" % (number.name, rows))
    check(not ctx.exists("zorvad.cfg"), "the client writes no settings file")


ECHO_NOTICE = "zorvad-cli: линия возвращает запросы (эхо преобразователя RS-485)\n"


def test_an_echoing_line(ctx):
    """A two-wire converter that hands every request back: scan, send, watch and run take their own
    echo for no reply, find it out by themselves and say so once on standard error."""
    with SimProcess(ctx, ["--echo", "--controller", "1:vegur302", "--controller", "2:plain,flow=600"]) as sim:
        def client(*arguments):
            return run_client(ctx, ["--device", sim.link] + list(arguments))

        out = client("--json", "scan", "1-3")
        rows = [json.loads(line) for line in out.stdout.decode().splitlines()]
        check(out.returncode == 10 and len(rows) == 4, "scan 1-3 exits 10 with 3 rows: %d %s" % (out.returncode, rows))
        check([r["result"] for r in rows[:3]] == [0, 0, 10] and rows[2]["stateText"] == "Нет связи",
              "address 3 absent, 1 and 2 answering: %s" % rows)
        check(rows[0]["model"] == "ВЕГУР-30.2" and rows[0]["version"] == "1.0", "ВЕГУР-30.2 1.0 on 1: %s" % rows[0])
        check(out.stderr.decode() == ECHO_NOTICE, "said once: %r" % out.stderr.decode())
        out = client("scan", "1-3")
        check("Отвечают 2 из 3" in out.stdout.decode(), "the table: " + out.stdout.decode())

        out = client("--json", "send", "1", "test")
        reply = json.loads(out.stdout.decode())
        check(out.returncode == 0 and reply["state"] == "5" and reply["request"] != reply["reply"],
              "send 1 test: exit 0, state 5: %d %s" % (out.returncode, reply))
        for fast in ([], ["--fast"]):
            out = client(*fast, "--json", "send", "2", "dose", "--dose", "1.")
            reply = json.loads(out.stdout.decode())
            check(out.returncode == 0 and reply["state"] == "1", "dose accepted %s: %s" % (fast, reply))
            client("send", "2", "reset")
        out = client("--echo=on", "send", "3", "test")
        check(out.returncode == 10 and out.stderr == b"", "--echo=on: nobody on 3, nothing said: %d %r"
              % (out.returncode, out.stderr))

        out = client("--fast", "--json", "watch", "1,2", "--count", "2")
        rows = [json.loads(line) for line in out.stdout.decode().splitlines()]
        check(out.returncode == 0 and sorted(r["address"] for r in rows) == [1, 2]
              and all(r["result"] == 0 for r in rows), "watch over the echo: %s" % rows)
        out = client("run", "2", "--cycles", "1", "--dose", "0.2")
        check(out.returncode == 0 and "цикл 1 пройден" in out.stdout.decode() and out.stderr.decode() == ECHO_NOTICE,
              "run over the echo: %d %s %s" % (out.returncode, out.stdout.decode(), out.stderr.decode()))

        # Told the line does not echo, the client takes the echo for the reply, as before it knew better.
        out = client("--echo=off", "--json", "send", "1", "test")
        reply = json.loads(out.stdout.decode())
        check(reply["request"] == reply["reply"] and reply["state"] == "0", "--echo=off: %s" % reply)


def test_several_lines_each_named_and_the_worst_exit(ctx):
    # Two lines, one of them missing: the other is polled all the same, each output line names its
    # line, and the exit code is the worst line's.
    with SimProcess(ctx, CONTROLLERS) as sim:
        missing = ctx.path("missing")
        out = run_client(ctx, ["--device", sim.link, "--device", missing, "--baud", "19200", "--json",
                               "watch", "1,2", "--count", "2"])
        rows = [json.loads(line) for line in out.stdout.decode().splitlines()]
        check(out.returncode == 3, "two lines: exit 3 from the missing one, not %d: %s"
              % (out.returncode, out.stderr.decode()))
        check(len(rows) == 2 and all(r["line"] == sim.link and r["type"] == "watch" for r in rows),
              "two lines: the present line's rows, named: %s" % rows)
        check(out.stderr.decode().startswith(missing + ": zorvad-cli: "),
              "two lines: the missing line's message, named: " + out.stderr.decode())


def line_children(ctx, links):
    """Every live zorvad-cli serving one of `links` (one per link when the lines run)."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = [part.decode("utf-8", "replace") for part in f.read().split(b"\0")]
            with open("/proc/%s/stat" % entry) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except (OSError, ValueError):
            continue
        if state != "Z" and len(command) > 2 and command[1] == "--device" and command[2] in links:
            found.append(int(entry))
    return found


def test_line_children_end_with_their_parent_and_a_lost_one_is_named(ctx):
    with SimProcess(ctx, ["--controller", "1:plain"], name="a") as a, \
            SimProcess(ctx, ["--controller", "1:plain"], name="b") as b:
        links = (a.link, b.link)
        devices = ["--devices", ",".join(links), "watch", "1"]
        # The parent killed outright once each line has printed its row (so that no child learns of
        # it from a write that fails): its children end too, the devices free again.
        parent = subprocess.Popen([ctx.cli] + devices, cwd=ctx.dir, env=environment(), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        leave_nothing_behind("pid", parent.pid)
        printed = output_until(parent, lambda text: all(link + ": [" in text for link in links)).decode()
        check(all(link + ": [" in printed for link in links), "a row of each line: %r" % printed)
        check(len(line_children(ctx, links)) == 2, "two line children: %s" % line_children(ctx, links))
        parent.kill()
        parent.wait(timeout=10)
        check(wait_until(lambda: not line_children(ctx, links), 2), "the parent killed with SIGKILL: no child left "
              "after 2 s: %s" % line_children(ctx, links))
        scan = run_client(ctx, ["--device", a.link, "scan", "1"])
        check(scan.returncode == 0, "the device is free again: %d %s" % (scan.returncode, scan.stderr.decode()))

        # A child killed alone: reaped, its line named with the signal, the worst exit at the end.
        parent = subprocess.Popen([ctx.cli] + devices, cwd=ctx.dir, env=environment(), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        leave_nothing_behind("pid", parent.pid)
        check(wait_until(lambda: len(line_children(ctx, links)) == 2), "two line children again")
        victim = [pid for pid in line_children(ctx, links) if a.link in open("/proc/%d/cmdline" % pid).read()][0]
        os.kill(victim, signal.SIGKILL)
        said = b""
        deadline = time.monotonic() + PATIENCE
        while "прервана сигналом SIGKILL".encode() not in said and time.monotonic() < deadline:
            ready, _, _ = select.select([parent.stderr], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            said += os.read(parent.stderr.fileno(), 4096)
        check(("zorvad-cli: линия %s прервана сигналом SIGKILL" % a.link).encode() in said,
              "the lost line named: %r" % said.decode("utf-8", "replace"))
        check(wait_until(lambda: not os.path.exists("/proc/%d" % victim) or
                         open("/proc/%d/stat" % victim).read().rsplit(")", 1)[1].split()[0] != "Z"),
              "the lost child is reaped, not left a zombie")
        check(len(line_children(ctx, links)) == 1 and parent.poll() is None, "the other line goes on")
        parent.send_signal(signal.SIGTERM)
        parent.communicate(timeout=PATIENCE)
        check(parent.returncode == 128 + signal.SIGKILL, "the worst line's exit: %d" % parent.returncode)


def test_bad_usage_and_a_device_that_cannot_be_opened(ctx):
    out = run_client(ctx, ["scan", "99"], timeout=10)
    check(out.returncode == 2 and "«99»" in out.stderr.decode()
          and "Подробнее: zorvad-cli --help" in out.stderr.decode(),
          "bad address: exit 2, message and where to read more: " + out.stderr.decode())
    out = run_client(ctx, ["--device", ctx.path("nothing"), "scan"], timeout=10)
    check(out.returncode == 3 and "nothing" in out.stderr.decode(),
          "missing device: exit 3 naming it: " + out.stderr.decode())
    out = run_client(ctx, ["scan"], env=dict(environment(), ZORVAD_COM1=ctx.path("envdev")), timeout=10)
    check(out.returncode == 3 and "envdev" in out.stderr.decode(),
          "ZORVAD_COM1 names the device: " + out.stderr.decode())
    check(not ctx.exists("zorvad.cfg"), "the client writes no settings file")


if __name__ == "__main__":
    run_tests([test_scan_send_watch_and_run_over_a_pty, test_an_echoing_line,
               test_several_lines_each_named_and_the_worst_exit,
               test_line_children_end_with_their_parent_and_a_lost_one_is_named,
               test_bad_usage_and_a_device_that_cannot_be_opened],
              needs_tmux=False)
