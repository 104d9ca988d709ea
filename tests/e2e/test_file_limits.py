#!/usr/bin/env python3
"""The programs' files under a file-size limit (prlimit --fsize, systemd's LimitFSIZE): handled as a
full disk is, never the end by SIGXFSZ. The files end with a whole record; the client says why and
ends with exit 3, the simulator too."""
import json
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import processes  # noqa: E402
from zorvad_tmux import Skip, check, leave_nothing_behind, run_tests, wait_until  # noqa: E402

ENV = dict(os.environ, LANG="C.UTF-8")
ENV.pop("ZORVAD_COM1", None)
LIMIT = 3000  # room for a few records of each file, not for a run's worth


def limited(argv, ctx, **kwargs):
    if shutil.which("prlimit") is None:
        raise Skip("prlimit is not installed")
    return ["prlimit", "--fsize=%d" % LIMIT, "--"] + argv


def client(ctx, *arguments):
    return subprocess.run(limited([ctx.cli, "--device", "sim"] + list(arguments), ctx), cwd=ctx.dir,
                          capture_output=True, timeout=60, env=ENV, stdin=subprocess.DEVNULL)


def pcap_records(data):
    """The sizes of the records of a pcap file, or None when it ends inside one."""
    if len(data) < 24:
        return None
    at, sizes = 24, []
    while at < len(data):
        if at + 16 > len(data):
            return None
        size = struct.unpack_from("<I", data, at + 8)[0]
        if at + 16 + size > len(data):
            return None
        sizes.append(size)
        at += 16 + size
    return sizes


def test_the_trace_and_the_pcap_at_a_size_limit(ctx):
    for name, option in (("line.trace", "--trace"), ("line.pcap", "--pcap")):
        run = client(ctx, option, name, "watch", "1-4", "--polls", "10")
        err = run.stderr.decode("utf-8", "replace")
        check(run.returncode == 3, "%s: exit 3, not %d (%s)" % (option, run.returncode, err))
        check(name + " не пишется" in err and "файл слишком велик" in err, "%s: the reason said: %r" % (option, err))
        data = ctx.read(name)
        check(0 < len(data) <= LIMIT, "%s: %d bytes" % (option, len(data)))
        if option == "--trace":
            check(data.endswith(b"\n"), "the trace ends with a whole line: %r" % data[-40:])
            for line in data.decode("utf-8").splitlines():
                json.loads(line)
        else:
            records = pcap_records(data)
            check(records is not None and len(records) > 0, "the pcap ends with a whole record: %d bytes" % len(data))


def test_the_exchange_log_at_a_size_limit(ctx):
    run = client(ctx, "--log", "line.log", "watch", "1-4", "--polls", "10")
    check(run.returncode == 0, "the run goes on: exit %d (%s)" % (run.returncode, run.stderr.decode()))
    data = ctx.read("line.log")
    lines = data.split(b"\r\n")
    check(0 < len(data) <= LIMIT and data.endswith(b"\r\n"), "the log ends with a whole line: %r" % data[-40:])
    check(len(lines) % 2 == 1 and lines[-3].startswith(b"> ") and lines[-2].startswith(b"< "),
          "the log ends with a whole exchange: %r" % lines[-3:])


def test_the_simulator_trace_at_a_size_limit(ctx):
    link = ctx.path("line")
    with open(ctx.path("sim.log"), "wb") as log:
        sim = subprocess.Popen(limited([ctx.sim, "--pty", link, "-v", "--controller", "1:plain"], ctx), cwd=ctx.dir,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
    leave_nothing_behind("pid", sim.pid)
    try:
        check(wait_until(lambda: os.path.lexists(link)), "the simulator made no link")
        watch = subprocess.Popen([ctx.cli, "--device", link, "watch", "1", "--polls", "200"], cwd=ctx.dir, env=ENV,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        leave_nothing_behind("pid", watch.pid)
        check(wait_until(lambda: sim.poll() is not None, 30), "the simulator went on past its file's limit")
        processes.stop(watch)
    finally:
        code = processes.stop(sim)
    check(code == 3, "the simulator ends with exit 3, not %s" % code)
    data = ctx.read("sim.log")
    check(0 < len(data) <= LIMIT and data.endswith(b"\n"), "the trace ends with a whole line: %r" % data[-60:])
    check(not os.path.lexists(link), "the link is removed")


if __name__ == "__main__":
    run_tests([test_the_trace_and_the_pcap_at_a_size_limit, test_the_exchange_log_at_a_size_limit,
               test_the_simulator_trace_at_a_size_limit], needs_tmux=False)
