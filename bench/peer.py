#!/usr/bin/env python3
"""zorvad-cli --fast watch beside the plain pyserial loop (status_loop.py), against the same zorvad-sim
on a pty in the same run, at every line speed: exchanges a second and their share of the line's limit,
CPU per 1000 exchanges, context switches per exchange, and the client's CPU per exchange over the loop's.
The client runs once more on a line that echoes every request (zorvad-sim --echo): what telling its own
echo from the reply costs, in time per exchange beside the quiet line.

On a pty the loop's requests are not paced at the baud rate, so it may run faster than the wire would
let it: its rate is shown, but the client is held to the line's computed limit.

Usage: bench/peer.py [--cli build/zorvad-cli] [--sim build/zorvad-sim] [--seconds 6] [--python /usr/bin/python3]
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_rig import BAUDS, Simulator, line_limit, load_average, measure, stop  # noqa: E402

LOOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "status_loop.py")


def run(args, simulator, warmup, seconds):
    process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        rates, exchanges, cpu, switches, _ = measure(process.pid, [simulator], warmup, seconds)
    finally:
        code = stop(process)
    return rates[0], cpu / max(1, exchanges), switches / max(1, exchanges), code


def main():
    build = os.environ.get("BUILD", "build")
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(build, "zorvad-cli"))
    parser.add_argument("--sim", default=os.path.join(build, "zorvad-sim"))
    parser.add_argument("--python", default="/usr/bin/python3")
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--warmup", type=float, default=1.0)
    parser.add_argument("--bauds", default=",".join(str(b) for b in BAUDS))
    args = parser.parse_args()
    if subprocess.run([args.python, "-c", "import serial"], capture_output=True).returncode != 0:
        print("peer: %s has no pyserial (Debian's python3-serial); skipped" % args.python)
        return 0

    print("zorvad-cli --fast watch beside the pyserial loop, 16 plain controllers, %.0f s each (load %s)" %
          (args.seconds, load_average()))
    print("  baud  program   exch/s  limit/s  of limit  CPU ms/1000  switches/exch  CPU vs loop")
    failed = False
    missed = []
    for baud in (int(b) for b in args.bauds.split(",")):
        simulator = Simulator(args.sim, baud)
        try:
            simulator.ready()
            loop = run([args.python, LOOP, simulator.link, str(baud)], simulator, args.warmup, args.seconds)
            client = run([args.cli, "--device", simulator.link, "--baud", str(baud), "--fast", "watch"],
                         simulator, args.warmup, args.seconds)
        finally:
            simulator.stop()
        echoing = Simulator(args.sim, baud, name="echo", extra=["--echo"])
        try:
            echoing.ready()
            echo = run([args.cli, "--device", echoing.link, "--baud", str(baud), "--fast", "watch"],
                       echoing, args.warmup, args.seconds)
        finally:
            echoing.stop()
        limit = line_limit(baud)
        for name, (rate, cpu, switches, _) in (("loop", loop), ("--fast", client), ("echo", echo)):
            ratio = "" if name == "loop" else "%.2f" % (cpu / loop[1])
            print("  %5d %-8s %7.2f  %7.2f  %7.3f   %10.1f  %13.1f  %s" %
                  (baud, name, rate, limit, rate / limit, cpu * 1e6, switches, ratio))
        if echo[0] > 0 and client[0] > 0:
            print("  %5d the echo costs %+.3f ms an exchange (%.3f ms on the echoing line, %.3f ms on the quiet one)"
                  % (baud, 1e3 / echo[0] - 1e3 / client[0], 1e3 / echo[0], 1e3 / client[0]))
        failed |= client[3] != 0 or echo[3] != 0
        if round(client[0] / limit, 3) < round(loop[0] / limit, 3):
            missed.append("%d: --fast at %.3f of the line's limit, the loop at %.3f" %
                          (baud, client[0] / limit, loop[0] / limit))
        if client[0] / limit < 0.99:
            missed.append("%d: --fast at %.3f of the line's limit" % (baud, client[0] / limit))
        if client[1] > loop[1] / 2:
            missed.append("%d: client CPU %.2f of the loop's" % (baud, client[1] / loop[1]))
        if client[2] > 4:
            missed.append("%d: %.1f switches an exchange" % (baud, client[2]))
    print("  load average after: %s" % load_average())
    for goal in missed:
        print("goal missed: " + goal)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
