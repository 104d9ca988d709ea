#!/usr/bin/env python3
"""Many MQTT gateways on one machine against one local mosquitto: 16, 64, 256 and 512 of them, each
zorvad-cli watch --mqtt on its own zorvad-sim line of 16 controllers with a quarter dispensing, one
subscriber of everything (mosquitto_sub -F '%U ...', which stamps each message as it comes).

Reported for each size, over a window after a warm-up: messages a second the subscriber got, the
broker's and the gateways' CPU (user + system, from /proc), the gateways' memory (RSS), the share of
the events made that arrived, and the delay from a controller's change (the event's `time`, stamped
by the gateway when its poll saw the change) to the subscriber's receipt: median, 95th percentile,
max; the load average beside each. Then, on the largest broker, how long `fleet` takes to read
every line's retained state, and at one size the CPU with --mqtt-spool against without.
"""
import argparse
import datetime
import os
import pwd
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import processes  # noqa: E402
from processes import cpu_seconds, free_port, rss_kb  # noqa: E402

CONTROLLERS = 16
TIME = re.compile(r'"time":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})Z"')
RUN_SEQ = re.compile(r'"run":"([0-9a-f]+)","seq":(\d+)')


def stop(process):
    processes.stop(process, timeout=20)


def epoch_of(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%f").replace(
        tzinfo=datetime.timezone.utc).timestamp()


class Reader:
    """mosquitto_sub of zorvad/# straight into a file, each message with the time it came (%U), so
    that no reader of ours holds the subscriber up; a window of it is read afterwards."""

    def __init__(self, port, folder, name):
        self.path = os.path.join(folder, name + ".messages")
        self.file = open(self.path, "wb")
        self.process = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(port), "-t", "zorvad/#",
                                         "-q", "0", "-F", "%U %t %p"], stdout=self.file, stderr=subprocess.DEVNULL)

    def window(self, start, end, sample=1):
        """Messages a second between the wall times start and end, the events' delays (ms, one in
        `sample`) and their seqs by topic."""
        if not self.file.closed:
            self.file.flush()
        count, delays, seqs, events = 0, [], {}, 0
        with open(self.path, "rb") as f:
            for raw in f:
                stamp = float(raw[:raw.index(b" ")])
                if stamp < start or stamp > end:
                    continue
                count += 1
                if b"/events " not in raw:
                    continue
                events += 1
                if events % sample:
                    continue
                line = raw.decode("utf-8", "replace")
                _, topic, payload = line.split(" ", 2)
                made = TIME.search(payload)
                ident = RUN_SEQ.search(payload)
                if made and ident:
                    delays.append(1000 * (stamp - epoch_of(made.group(1))))
                    seqs.setdefault(topic, []).append(int(ident.group(2)))
        return count / (end - start), delays, seqs

    def stop(self, keep=False):
        stop(self.process)
        self.file.close()
        if not keep:
            os.remove(self.path)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))] if ordered else float("nan")


def start_broker(mosquitto, folder, name):
    port = free_port()
    config = os.path.join(folder, name + ".conf")
    with open(config, "w") as f:
        f.write("listener %d 127.0.0.1\nallow_anonymous true\nuser %s\nmax_queued_messages 100000\n"
                % (port, pwd.getpwuid(os.getuid()).pw_name))
    broker = subprocess.Popen([mosquitto, "-c", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    return broker, port


def start_sims(sim, folder, count, baud):
    # Flow 1 l/min: every poll of a dispensing controller sees a new volume.
    controllers = []
    for a in range(1, CONTROLLERS + 1):
        state = "state=3,flow=1" if a <= CONTROLLERS // 4 else "state=5"
        controllers += ["--controller", "%d:%s,%s" % (a, "vegur30" if a % 2 else "plain", state)]
    sims, links = [], []
    for n in range(count):
        link = os.path.join(folder, "line%03d" % n)
        links.append(link)
        sims.append(subprocess.Popen([sim, "--pty", link, "--baud", baud] + controllers,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    end = time.monotonic() + 30
    while not all(os.path.islink(link) for link in links) and time.monotonic() < end:
        time.sleep(0.05)
    return sims, links


def measure(args, mosquitto, folder, count, spool=False, fleet=False):
    sims, links = start_sims(args.sim, folder, count, args.baud)
    broker, port = start_broker(mosquitto, folder, "broker%d" % count)
    reader = Reader(port, folder, "gateways%d" % count)
    time.sleep(0.5)
    gateways = []
    try:
        for n, link in enumerate(links):
            extra = ["--mqtt-spool", os.path.join(folder, "gw%03d.spool" % n)] if spool else []
            gateways.append(subprocess.Popen(
                [args.cli, "--device", link, "--baud", args.baud, "--json", "watch", "--mqtt",
                 "mqtt://127.0.0.1:%d" % port, "--mqtt-prefix", "zorvad/bench/station%03d" % n,
                 "--mqtt-line", "line0", "--mqtt-stats-interval", "10"] + extra,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(args.warmup + count / 64.0)
        start, wall0 = time.monotonic(), time.time()
        cpu0 = sum(cpu_seconds(g.pid) for g in gateways)
        broker0 = cpu_seconds(broker.pid)
        time.sleep(args.seconds)
        elapsed, wall1 = time.monotonic() - start, time.time()
        cpu1 = sum(cpu_seconds(g.pid) for g in gateways)
        broker1 = cpu_seconds(broker.pid)
        load = os.getloadavg()
        # What came up to a second after the window, so that the last events of it are in.
        time.sleep(1)
        messages, delays, seqs = reader.window(wall0, wall1)
        rss = [rss_kb(g.pid) for g in gateways]
        made = sum(max(s) - min(s) + 1 for s in seqs.values() if s)
        got = sum(len(set(s)) for s in seqs.values())
        row = {
            "gateways": count,
            "spool": spool,
            "messages": messages,
            "broker_cpu": 100 * (broker1 - broker0) / elapsed,
            "gateways_cpu": 100 * (cpu1 - cpu0) / elapsed,
            "rss_mean_mb": statistics.mean(rss) / 1024,
            "rss_total_mb": sum(rss) / 1024,
            "arrived": got / made if made else float("nan"),
            "median": percentile(delays, 0.5),
            "p95": percentile(delays, 0.95),
            "max": max(delays) if delays else float("nan"),
            "load": load,
        }
        if fleet:
            started = time.monotonic()
            out = subprocess.run([args.cli, "fleet", "--mqtt", "mqtt://127.0.0.1:%d" % port, "--mqtt-prefix",
                                  "zorvad/bench", "--json"], capture_output=True, timeout=120)
            row["fleet_seconds"] = time.monotonic() - started
            row["fleet_lines"] = len(out.stdout.splitlines())
            row["fleet_states"] = sum(int(m) for m in re.findall(rb'"controllers":(\d+)', out.stdout))
        return row
    finally:
        for g in gateways:
            stop(g)
        reader.stop()
        stop(broker)
        for s in sims:
            stop(s)


def flood(args, mosquitto, folder):
    """Beyond the gateways: publishers of event-sized messages with QoS 1 as fast as the broker takes
    them (mosquitto_pub -l, fed by a thread each), 1, 2, 4, 8 of them, to the same broker and the same
    one subscriber, until the broker's core is full and its rate stops growing."""
    broker, port = start_broker(mosquitto, folder, "flood")
    reader = None
    rows = []
    body = '{"type":"event","event":"change","run":"f100d00000000000","seq":%d,"elapsed":1.0,"time":"%s","pad":"%s"}'
    try:
        for publishers in args.flood:
            # Each step's messages in a file of their own.
            reader = Reader(port, folder, "flood%d" % publishers)
            time.sleep(0.5)
            running = [True]
            pubs = []

            def feed(process, n):
                seq = 0
                pad = "x" * 420
                try:
                    while running[0]:
                        lines = []
                        for _ in range(200):
                            seq += 1
                            now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3]
                            lines.append(body % (seq, now + "Z", pad))
                        process.stdin.write(("\n".join(lines) + "\n").encode())
                        process.stdin.flush()
                except (BrokenPipeError, OSError):
                    pass

            for n in range(publishers):
                process = subprocess.Popen(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(port), "-q", "1", "-t",
                                            "zorvad/flood/p%02d/line0/events" % n, "-l"], stdin=subprocess.PIPE,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                pubs.append(process)
                threading.Thread(target=feed, args=(process, n), daemon=True).start()
            time.sleep(3)
            start, wall0 = time.monotonic(), time.time()
            broker0 = cpu_seconds(broker.pid)
            time.sleep(5)
            elapsed, wall1 = time.monotonic() - start, time.time()
            broker_cpu = 100 * (cpu_seconds(broker.pid) - broker0) / elapsed
            load = os.getloadavg()
            time.sleep(1)
            running[0] = False
            for process in pubs:
                process.kill()
                process.wait()
            reader.stop(keep=True)
            messages, delays, _ = reader.window(wall0, wall1, sample=50)
            os.remove(reader.path)
            reader = None
            row = {"publishers": publishers, "messages": messages, "broker_cpu": broker_cpu,
                   "median": percentile(delays, 0.5), "p95": percentile(delays, 0.95), "load": load}
            rows.append(row)
            print("mqtt_scale: flood of %d publishers: %.0f messages/s, broker %.0f %% of a core, delay %.0f / %.0f ms, "
                  "load %.1f" % (publishers, row["messages"], row["broker_cpu"], row["median"], row["p95"],
                                 row["load"][0]), flush=True)
            time.sleep(2)
    finally:
        if reader:
            reader.stop()
        stop(broker)
    return rows


def svg(rows, path):
    """Two panels against the number of gateways (a logarithmic axis): the messages a second at the
    broker, each point with the broker's CPU; the delay's median, 95th percentile and max."""
    import math
    width, height, top, plot, panel = 780, 330, 40, 200, 300
    sizes = [r["gateways"] for r in rows]
    span = (math.log(max(sizes)) - math.log(min(sizes))) or 1

    def x(n, origin):
        return origin + 25 + (math.log(n) - math.log(min(sizes))) / span * (panel - 50)

    def y(v, most):
        return top + plot - plot * v / most

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" '
           'font-size="11">' % (width, height), '<rect width="100%" height="100%" fill="white"/>']

    def axes(origin, title, most, unit):
        out.append('<text x="%d" y="20" font-size="12">%s</text>' % (origin, title))
        out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="black"/>' % (origin, top + plot, origin + panel,
                                                                              top + plot))
        out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="black"/>' % (origin, top, origin, top + plot))
        for k in range(5):
            value = most * k / 4
            out.append('<text x="%d" y="%.1f" text-anchor="end" fill="#555">%s</text>'
                       % (origin - 4, y(value, most) + 4, "%.0f" % value))
            out.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#ddd"/>'
                       % (origin, y(value, most), origin + panel, y(value, most)))
        for n in sizes:
            out.append('<text x="%.1f" y="%d" text-anchor="middle">%d</text>' % (x(n, origin), top + plot + 15, n))
        out.append('<text x="%d" y="%d" text-anchor="middle">шлюзов (ось логарифмическая); %s</text>'
                   % (origin + panel / 2, top + plot + 32, unit))

    def series(origin, key, most, colour, label, index, caption=None):
        points = " ".join("%.1f,%.1f" % (x(r["gateways"], origin), y(r[key], most)) for r in rows)
        out.append('<polyline fill="none" stroke="%s" stroke-width="2" points="%s"/>' % (colour, points))
        for r in rows:
            out.append('<circle cx="%.1f" cy="%.1f" r="3" fill="%s"/>' % (x(r["gateways"], origin), y(r[key], most),
                                                                        colour))
            if caption:
                out.append('<text x="%.1f" y="%.1f" fill="%s" text-anchor="end">%s</text>'
                           % (x(r["gateways"], origin) - 5, y(r[key], most) - 6, colour, caption(r)))
        out.append('<text x="%d" y="%d" fill="%s">%s</text>' % (origin + 120 * index, top + plot + 55, colour, label))

    left = 60
    most = max(r["messages"] for r in rows) * 1.15
    axes(left, "Сообщений в секунду у брокера (у точек: ЦП брокера)", most, "сообщений/с")
    series(left, "messages", most, "#1f77b4", "сообщений/с", 0,
           lambda r: "%.0f/с, %.1f %%" % (r["messages"], r["broker_cpu"]))
    right = left + panel + 110
    most = max(max(r["max"] for r in rows) * 1.15, 5)
    axes(right, "Задержка от изменения на линии до подписчика", most, "мс")
    series(right, "max", most, "#d62728", "максимум", 0)
    series(right, "p95", most, "#ff7f0e", "95-й процентиль", 1)
    series(right, "median", most, "#2ca02c", "медиана", 2)
    out.append("</svg>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--sizes", default="16,64,256,512")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--warmup", type=float, default=5)
    parser.add_argument("--baud", default="9600")
    parser.add_argument("--spool-size", type=int, default=64, help="the size measured with and without a spool")
    parser.add_argument("--svg", help="write the plot here")
    parser.add_argument("--flood", default="1,2,4,8", help="publishers of the flood after the gateways; 0 none")
    args = parser.parse_args()
    mosquitto = shutil.which("mosquitto") or "/usr/sbin/mosquitto"
    if not os.path.exists(mosquitto) or shutil.which("mosquitto_sub") is None:
        print("mqtt_scale: mosquitto and mosquitto_sub are needed (tools/install-deps.sh test)")
        return 1
    # Each gateway holds a pty and a socket; the broker a socket per gateway.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    sizes = [int(s) for s in args.sizes.split(",") if int(s) > 0]
    args.flood = [int(n) for n in args.flood.split(",") if int(n) > 0]
    rows = []
    folder = tempfile.mkdtemp(prefix="zorvad-bench-scale-")
    try:
        for count in sizes:
            rows.append(measure(args, mosquitto, folder, count, fleet=count == max(sizes)))
            print_row(rows[-1])
            if "fleet_seconds" in rows[-1]:
                print("mqtt_scale: fleet --json read %d lines (%d states) in %.2f s" % (
                    rows[-1]["fleet_lines"], rows[-1]["fleet_states"], rows[-1]["fleet_seconds"]), flush=True)
        flooded = flood(args, mosquitto, folder) if args.flood else []
        spooled = []
        if args.spool_size:
            for spool in (False, True, False, True):
                spooled.append(measure(args, mosquitto, folder, args.spool_size, spool=spool))
                print_row(spooled[-1])
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print()
    if rows:
        print("| Gateways | Messages/s at the broker | Broker CPU | Gateways' CPU (each) | RSS each | Events arrived "
              "| Delay median / p95 / max | Load average (1, 5, 15 min) |")
        print("|---|---|---|---|---|---|---|---|")
    for r in rows:
        print("| %d | %.0f | %.1f %% | %.1f %% (%.3f %%) | %.1f MB | %.2f %% | %.0f / %.0f / %.0f ms | %.1f, %.1f, %.1f |"
              % (r["gateways"], r["messages"], r["broker_cpu"], r["gateways_cpu"], r["gateways_cpu"] / r["gateways"],
                 r["rss_mean_mb"], 100 * r["arrived"], r["median"], r["p95"], r["max"], *r["load"]))
    if rows and "fleet_seconds" in rows[-1]:
        print("\nfleet --json read %d lines (%d states) in %.2f s"
              % (rows[-1]["fleet_lines"], rows[-1]["fleet_states"], rows[-1]["fleet_seconds"]))
    if spooled:
        plain = [r["gateways_cpu"] / r["gateways"] for r in spooled if not r["spool"]]
        spool = [r["gateways_cpu"] / r["gateways"] for r in spooled if r["spool"]]
        print("\n%d gateways, CPU each without a spool %s, with --mqtt-spool %s: the spool adds %.4f %% of a core"
              % (args.spool_size, ", ".join("%.4f %%" % v for v in plain), ", ".join("%.4f %%" % v for v in spool),
                 statistics.mean(spool) - statistics.mean(plain)))
    if flooded:
        print("\n| Publishers | Messages/s to the subscriber | Broker CPU | Delay median / p95 | Load average |")
        print("|---|---|---|---|---|")
        for r in flooded:
            print("| %d | %.0f | %.0f %% | %.0f / %.0f ms | %.1f, %.1f, %.1f |"
                  % (r["publishers"], r["messages"], r["broker_cpu"], r["median"], r["p95"], *r["load"]))
    if args.svg and len(rows) > 1:
        svg(rows, args.svg)
    return 0


def print_row(r):
    print("mqtt_scale: %d gateways%s: %.0f messages/s, broker %.1f %%, gateways %.1f %% (%.3f %% each), "
          "RSS %.1f MB each, %.2f %% of the events arrived, delay %.0f / %.0f / %.0f ms, load %.1f"
          % (r["gateways"], " with spools" if r["spool"] else "", r["messages"], r["broker_cpu"], r["gateways_cpu"],
             r["gateways_cpu"] / r["gateways"], r["rss_mean_mb"], 100 * r["arrived"], r["median"], r["p95"], r["max"],
             r["load"][0]), flush=True)


if __name__ == "__main__":
    sys.exit(main())
