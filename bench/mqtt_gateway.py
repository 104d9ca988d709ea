#!/usr/bin/env python3
"""16 MQTT gateways (zorvad-cli watch --mqtt), each on its own zorvad-sim of 16 controllers
dispensing, publishing to one local mosquitto; beside them the same 16 watch runs without --mqtt.

Measured over a window after a warm-up: messages a second delivered to a subscriber of every topic,
the gateways' CPU (user + system, from /proc), the broker's CPU, and the poll's exchanges a second.
"""
import argparse
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import processes  # noqa: E402
from processes import cpu_seconds, free_port, thread_cpu_seconds  # noqa: E402

GATEWAYS = 16
CONTROLLERS = 16


def stop(process):
    processes.stop(process, timeout=10)


class Counter:
    """mosquitto_sub on '#': counts what the broker delivers."""

    def __init__(self, port):
        self.count = 0
        self.process = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(port), "-t", "zorvad/#",
                                         "-q", "0", "-F", "%t"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for _ in self.process.stdout:
            self.count += 1


def run(cli, sims, args, seconds, warmup, log_dir, with_mqtt, port=None, counter=None, broker=None):
    gateways = []
    for n, link in enumerate(sims):
        extra = ["--mqtt", "mqtt://127.0.0.1:%d" % port, "--mqtt-prefix", "zorvad/bench/line%02d" % n,
                 "--mqtt-stats-interval", "10"] if with_mqtt else []
        log = os.path.join(log_dir, "%s-%02d.log" % ("mqtt" if with_mqtt else "plain", n))
        gateways.append(subprocess.Popen([cli, "--device", link] + args + ["--json", "--log", log, "watch"] + extra,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    time.sleep(warmup)
    def exchanges():
        total = 0
        for name in os.listdir(log_dir):
            if name.startswith("mqtt" if with_mqtt else "plain"):
                with open(os.path.join(log_dir, name), "rb") as f:
                    total += f.read().count(b"\r\n") // 2  # a request line and a reply line
        return total

    start = time.monotonic()
    cpu0 = sum(cpu_seconds(g.pid) for g in gateways)
    link0 = sum(thread_cpu_seconds(g.pid) for g in gateways)
    broker0 = cpu_seconds(broker.pid) if broker else 0
    messages0 = counter.count if counter else 0
    bytes0 = exchanges()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    cpu1 = sum(cpu_seconds(g.pid) for g in gateways)
    link1 = sum(thread_cpu_seconds(g.pid) for g in gateways)
    broker1 = cpu_seconds(broker.pid) if broker else 0
    messages1 = counter.count if counter else 0
    bytes1 = exchanges()
    for g in gateways:
        stop(g)
    return {
        "gateway_cpu_percent": 100 * (cpu1 - cpu0) / elapsed,
        "link_cpu_percent": 100 * (link1 - link0) / elapsed,
        "broker_cpu_percent": 100 * (broker1 - broker0) / elapsed,
        "messages_per_second": (messages1 - messages0) / elapsed,
        "exchanges_per_second": (bytes1 - bytes0) / elapsed,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--warmup", type=float, default=3)
    parser.add_argument("--baud", default="9600")
    parser.add_argument("--dispensing", type=int, default=CONTROLLERS, help="controllers dispensing on each line")
    args = parser.parse_args()
    mosquitto = shutil.which("mosquitto") or "/usr/sbin/mosquitto"
    if not os.path.exists(mosquitto) or shutil.which("mosquitto_sub") is None:
        print("mqtt_gateway: mosquitto and mosquitto_sub are needed (tools/install-deps.sh test)")
        return 1
    folder = tempfile.mkdtemp(prefix="zorvad-bench-mqtt-")
    sims = []
    broker = None
    counter = None
    try:
        # Flow 1 l/min: a 10-litre dose lasts ten minutes, and every poll sees a new volume.
        controllers = []
        for a in range(1, CONTROLLERS + 1):
            state = "state=3,flow=1" if a <= args.dispensing else "state=5"
            controllers += ["--controller", "%d:%s,%s" % (a, "vegur30" if a % 2 else "plain", state)]
        for n in range(GATEWAYS):
            link = os.path.join(folder, "line%02d" % n)
            sims.append(subprocess.Popen([args.sim, "--pty", link, "--baud", args.baud] + controllers,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        end = time.monotonic() + 10
        links = [os.path.join(folder, "line%02d" % n) for n in range(GATEWAYS)]
        while not all(os.path.islink(l) for l in links) and time.monotonic() < end:
            time.sleep(0.05)
        port = free_port()
        config = os.path.join(folder, "broker.conf")
        with open(config, "w") as f:
            f.write("listener %d 127.0.0.1\nallow_anonymous true\nuser %s\n"
                    % (port, pwd.getpwuid(os.getuid()).pw_name))
        broker = subprocess.Popen([mosquitto, "-c", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        counter = Counter(port)
        logs = os.path.join(folder, "logs")
        os.mkdir(logs)
        line = ["--baud", args.baud]
        plain = run(args.cli, links, line, args.seconds, args.warmup, logs, False)
        mqtt = run(args.cli, links, line, args.seconds, args.warmup, logs, True, port, counter, broker)
        load = os.getloadavg()[0]
        added = (mqtt["gateway_cpu_percent"] - plain["gateway_cpu_percent"]) / GATEWAYS
        print("mqtt_gateway: %d gateways x %d controllers, %d of them dispensing, %s baud, %.0f s windows, "
              "load average %.1f" % (GATEWAYS, CONTROLLERS, args.dispensing, args.baud, args.seconds, load))
        print("  without --mqtt: gateways %.2f %% of a core in all (%.3f %% each), %.1f exchanges/s in all"
              % (plain["gateway_cpu_percent"], plain["gateway_cpu_percent"] / GATEWAYS, plain["exchanges_per_second"]))
        print("  with --mqtt:    gateways %.2f %% of a core in all (%.3f %% each), %.1f exchanges/s in all"
              % (mqtt["gateway_cpu_percent"], mqtt["gateway_cpu_percent"] / GATEWAYS, mqtt["exchanges_per_second"]))
        print("  the link threads: %.3f %% of a core in all (%.4f %% each)"
              % (mqtt["link_cpu_percent"], mqtt["link_cpu_percent"] / GATEWAYS))
        print("  broker: %.2f %% of a core; %.0f messages/s delivered to one subscriber of zorvad/#"
              % (mqtt["broker_cpu_percent"], mqtt["messages_per_second"]))
        print("  MQTT adds %.3f %% of a core per gateway (goal: under 0.5 %%)" % added)
        return 0 if added < 0.5 else 1
    finally:
        if counter:
            stop(counter.process)
        if broker:
            stop(broker)
        for s in sims:
            stop(s)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
