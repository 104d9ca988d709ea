#!/usr/bin/env python3
"""One zorvad-cli --fast watch on many lines at once: 1, 4, 16 and 32 zorvad-sim instances on ptys,
16 plain controllers each, at 19200 baud. Prints each count's slowest and mean line against the
line's computed limit and the client's total CPU (its line processes included), and draws both
against the number of lines as an SVG (--svg).

Usage: bench/scale.py [--cli build/zorvad-cli] [--sim build/zorvad-sim] [--seconds 6] [--svg FILE]
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_rig import Simulator, line_limit, load_average, measure, stop  # noqa: E402

BAUD = 19200
COUNTS = (1, 4, 16, 32)


def run(cli, sim, lines, warmup, seconds):
    work = tempfile.mkdtemp(prefix="zorvad-scale-")
    simulators = [Simulator(sim, BAUD, 16, work, "line%02d" % i) for i in range(lines)]
    client = None
    try:
        for s in simulators:
            s.ready()
        args = [cli, "--baud", str(BAUD), "--fast", "--devices", ",".join(s.link for s in simulators), "watch"]
        if lines == 1:
            args = [cli, "--baud", str(BAUD), "--fast", "--device", simulators[0].link, "watch"]
        client = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rates, exchanges, cpu, switches, took = measure(client.pid, simulators, warmup, seconds)
    finally:
        if client is not None:
            stop(client)
        for s in simulators:
            s.stop()
    return rates, cpu / took, switches / max(1, exchanges)


def svg(rows, path):
    """CPU (% of a core) and the slowest line's share of its limit against the number of lines."""
    width, height, left, right, top, bottom = 560, 320, 60, 60, 30, 50
    xs = [r[0] for r in rows]
    cpu_top = max(15.0, max(r[3] for r in rows) * 1.2)

    most = max(xs)

    def x(n):  # to scale, so that CPU growing with the lines is a straight line
        return left + (width - left - right) * (n - 1) / max(1, most - 1)

    def y_cpu(v):
        return height - bottom - (height - top - bottom) * v / cpu_top

    def y_rate(v):  # 0.90 .. 1.00
        return height - bottom - (height - top - bottom) * (v - 0.90) / 0.10

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" font-size="12">'
           % (width, height), '<rect width="100%" height="100%" fill="white"/>',
           '<text x="%d" y="18">zorvad-cli --fast watch, 16 controllers a line, 19200 baud</text>' % left]
    out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="black"/>' % (left, height - bottom, width - right, height - bottom))
    for n in xs:
        out.append('<text x="%.0f" y="%d" text-anchor="middle">%d</text>' % (x(n), height - bottom + 16, n))
    out.append('<text x="%d" y="%d" text-anchor="middle">lines</text>' % (width / 2, height - 12))
    for v in (0, cpu_top / 2, cpu_top):
        out.append('<text x="%d" y="%.0f" text-anchor="end" fill="#c0392b">%.0f %%</text>' % (left - 6, y_cpu(v) + 4, v))
    for v in (0.90, 0.95, 1.00):
        out.append('<text x="%d" y="%.0f" fill="#2471a3">%.2f</text>' % (width - right + 6, y_rate(v) + 4, v))
    out.append('<line x1="%d" y1="%.0f" x2="%d" y2="%.0f" stroke="#2471a3" stroke-dasharray="4 3"/>'
               % (left, y_rate(0.97), width - right, y_rate(0.97)))
    cpu_points = " ".join("%.0f,%.1f" % (x(r[0]), y_cpu(r[3])) for r in rows)
    rate_points = " ".join("%.0f,%.1f" % (x(r[0]), y_rate(max(0.90, r[1]))) for r in rows)
    for r in rows:
        out.append('<circle cx="%.0f" cy="%.1f" r="3" fill="#c0392b"/>' % (x(r[0]), y_cpu(r[3])))
        out.append('<circle cx="%.0f" cy="%.1f" r="3" fill="#2471a3"/>' % (x(r[0]), y_rate(max(0.90, r[1]))))
    out.append('<polyline points="%s" fill="none" stroke="#c0392b" stroke-width="2"/>' % cpu_points)
    out.append('<polyline points="%s" fill="none" stroke="#2471a3" stroke-width="2"/>' % rate_points)
    out.append('<text x="%d" y="%d" fill="#c0392b">client CPU, %% of a core (left)</text>' % (left + 10, top + 14))
    out.append('<text x="%d" y="%d" fill="#2471a3">slowest line / limit (right; dashed: 0.97)</text>' % (left + 10, top + 30))
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    build = os.environ.get("BUILD", "build")
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(build, "zorvad-cli"))
    parser.add_argument("--sim", default=os.path.join(build, "zorvad-sim"))
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--warmup", type=float, default=1.5)
    parser.add_argument("--counts", default=",".join(str(c) for c in COUNTS))
    parser.add_argument("--svg", default="")
    args = parser.parse_args()
    limit = line_limit(BAUD)
    print("one zorvad-cli --fast watch on many lines, 16 controllers each, %d baud, %.0f s (load %s)" %
          (BAUD, args.seconds, load_average()))
    print("  lines  slowest/limit  mean/limit  client CPU  CPU a line  switches/exch")
    rows = []
    missed = []
    for n in (int(c) for c in args.counts.split(",")):
        rates, cpu, switches = run(args.cli, args.sim, n, args.warmup, args.seconds)
        slowest, mean = min(rates) / limit, sum(rates) / len(rates) / limit
        rows.append((n, slowest, mean, 100 * cpu))
        print("  %5d  %13.3f  %10.3f  %8.1f %%  %8.2f %%  %13.1f" % (n, slowest, mean, 100 * cpu, 100 * cpu / n, switches))
        if n == 16 and slowest < 0.97:
            missed.append("16 lines: slowest line at %.3f of the limit" % slowest)
        if n == 16 and cpu >= 0.15:
            missed.append("16 lines: client CPU %.1f %% of a core" % (100 * cpu))
    print("  load average after: %s" % load_average())
    if args.svg:
        svg(rows, args.svg)
        print("  plot: %s" % args.svg)
    for goal in missed:
        print("goal missed: " + goal)
    return 0


if __name__ == "__main__":
    sys.exit(main())
