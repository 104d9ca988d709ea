#!/usr/bin/env python3
"""zorvad-cli against zorvad-sim over a real pty: scan, send, watch and run, exit codes, JSON lines."""
import argparse
import json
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


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.02)
    return predicate()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvad", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    cli = os.path.join(os.path.dirname(args.zorvad), "zorvad-cli")
    results = Results()
    work = tempfile.mkdtemp(prefix="zorvad-cli-e2e-")
    link = os.path.join(work, "line")
    env = dict(os.environ, LANG="C.UTF-8")
    env.pop("ZORVAD_COM1", None)

    def client(*arguments, timeout=30):
        return subprocess.run([cli, "--device", link] + list(arguments), cwd=work, capture_output=True,
                              timeout=timeout, env=env, stdin=subprocess.DEVNULL)

    sim = subprocess.Popen([args.sim, "--pty", link, "--baud", "19200",
                            "--controller", "1:vegur302,version=1.2,params=52C2,dip=5AA53C,circuits=5",
                            "--controller", "2:plain,flow=600", "--controller", "4:vegur30,fault=badcheck"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        results.check("the pty appears", wait_for(lambda: os.path.islink(link), 5))

        out = client("--baud", "19200", "--json", "scan", "1-4")
        rows = [json.loads(line) for line in out.stdout.decode().splitlines()]
        results.check("scan exits 0", out.returncode == 0, out.stderr.decode())
        results.check("scan gives 4 rows and a summary", len(rows) == 5 and rows[-1]["type"] == "scanSummary", str(rows))
        if len(rows) == 5:
            results.check("ВЕГУР-30.2 on 1", rows[0]["model"] == "ВЕГУР-30.2" and rows[0]["params"] == "52C2"
                          and rows[0]["dip"] == "0011 1100 1010 0101 0101 1010", str(rows[0]))
            results.check("plain on 2", rows[1]["result"] == 0 and not rows[1]["vegur"], str(rows[1]))
            results.check("nothing on 3", rows[2]["stateText"] == "Нет связи" and rows[2]["result"] == 10, str(rows[2]))
            results.check("bad check byte on 4", rows[3]["result"] == 11, str(rows[3]))

        out = client("--baud", "19200", "scan")
        text = out.stdout.decode()
        results.check("scan table", out.returncode == 0 and "ВЕГУР-30.2" in text and "Отвечают 2 из 16" in text, text)

        out = client("--baud", "19200", "send", "1", "test")
        text = out.stdout.decode().splitlines()
        results.check("send test exits 0 with the frames and the state",
                      out.returncode == 0 and text[:2] == ["Команда КУ ТРК 1: Тест",
                      ">01,30,31,34,02,30,30,30,38,30,30,30,30,30,30,30,30,30,30,30,30,03,3C"]
                      and "Состояние ТРК: Сброс (Дозы нет)" in text, str(text))
        out = client("--baud", "19200", "send", "2", "start", "--precheck")
        results.check("start refused in state 5: exit 14", out.returncode == 14, str(out.returncode))
        out = client("--baud", "19200", "send", "3", "test")
        results.check("absent controller: exit 10", out.returncode == 10 and "Ошибка: Нет связи" in out.stdout.decode(),
                      str(out.returncode))
        out = client("--baud", "19200", "--fast", "--json", "send", "2", "dose", "--dose", "1.")
        reply = json.loads(out.stdout.decode())
        results.check("dose over --fast: exit 0, JSON", out.returncode == 0 and reply["result"] == 0, str(reply))

        log = os.path.join(work, "x.log")
        out = client("--baud", "19200", "--log", log, "send", "1", "version")
        with open(log, "rb") as f:
            lines = f.read().split(b"\r\n")
        results.check("--log writes the program's log lines",
                      out.returncode == 0 and lines[0].startswith(b"> 1, 30, 31, 55, 2, ") and lines[1].startswith(b"< 1, "),
                      repr(lines[:2]))

        fifo = os.path.join(work, "pipe.log")
        os.mkfifo(fifo)
        out = client("--baud", "19200", "--log", fifo, "send", "1", "version", timeout=10)
        results.check("--log on a named pipe: exit 3 at once, nothing sent",
                      out.returncode == 3 and "not a regular file" in out.stderr.decode() and out.stdout == b"",
                      out.stderr.decode())

        # watch until Ctrl-C; then run until Ctrl-C, which brings every controller back to no dose.
        watch = subprocess.Popen([cli, "--device", link, "--baud", "19200", "--json", "watch", "1,2"], cwd=work,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        time.sleep(1.5)
        watch.send_signal(signal.SIGINT)
        stdout, _ = watch.communicate(timeout=10)
        rows = [json.loads(line) for line in stdout.decode().splitlines()]
        results.check("watch ends with 0 on Ctrl-C", watch.returncode == 0, str(watch.returncode))
        results.check("watch printed both controllers", sorted(r["address"] for r in rows)[:2] == [1, 2], str(rows))

        run = subprocess.Popen([cli, "--device", link, "--baud", "19200", "run", "1,2"], cwd=work,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        time.sleep(4)
        run.send_signal(signal.SIGINT)
        stdout, stderr = run.communicate(timeout=30)
        results.check("run ends with 0 on Ctrl-C", run.returncode == 0, stderr.decode())
        out = client("--baud", "19200", "--json", "scan", "1,2")
        rows = [json.loads(line) for line in out.stdout.decode().splitlines()][:2]
        results.check("after run every controller is in Сброс (дозы нет)",
                      [r["stateText"] for r in rows] == ["Сброс (дозы нет)"] * 2, str(rows))
    finally:
        sim.send_signal(signal.SIGTERM)
        try:
            sim.wait(timeout=5)
        except subprocess.TimeoutExpired:
            sim.kill()
            sim.wait()

    # Bad usage and a device that cannot be opened.
    out = subprocess.run([cli, "scan", "99"], capture_output=True, timeout=10, env=env)
    results.check("bad address: exit 2, message and usage",
                  out.returncode == 2 and "«99»" in out.stderr.decode() and "Использование" in out.stderr.decode(),
                  out.stderr.decode())
    out = subprocess.run([cli, "--device", os.path.join(work, "nothing"), "scan"], capture_output=True, timeout=10,
                         env=env)
    results.check("missing device: exit 3 naming it", out.returncode == 3 and "nothing" in out.stderr.decode(),
                  out.stderr.decode())
    out = subprocess.run([cli, "scan"], capture_output=True, timeout=10, env=dict(env, ZORVAD_COM1=os.path.join(work, "envdev")))
    results.check("ZORVAD_COM1 names the device", out.returncode == 3 and "envdev" in out.stderr.decode(),
                  out.stderr.decode())
    results.check("the client writes no settings file", not os.path.exists(os.path.join(work, "zorvad.cfg")))

    print("%d failed" % results.failed)
    return 0 if results.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
