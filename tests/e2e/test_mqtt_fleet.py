"""zorvad-cli fleet against mosquitto on 127.0.0.1 fed by two gateways: the table and the JSON of
what the broker holds, the controllers to look at, one gateway killed with SIGKILL (its last will
shows its line offline, exit 10), --watch seeing it happen, and the refusals.
"""

import json
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mqtt_broker import Broker, Subscriber  # noqa: E402
from processes import stop  # noqa: E402
from test_mqtt_gateway import BAUD, DISPENSING, cli_path, environment, with_gateway  # noqa: E402
from test_port import SimProcess  # noqa: E402
from zorvad_tmux import check, leave_nothing_behind, run_tests, wait_until  # noqa: E402


def fleet(ctx, broker, *args, timeout=30):
    out = subprocess.run([cli_path(ctx), "fleet", "--mqtt", broker.url(), "--mqtt-prefix", "chain"] + list(args),
                         capture_output=True, timeout=timeout, env=environment())
    return out.returncode, out.stdout.decode(), out.stderr.decode()


def start_gateway(ctx, device, station, extra=()):
    process = subprocess.Popen([cli_path(ctx), "--device", device] + BAUD +
                               ["watch", "1-5", "--mqtt", ctx.broker_url, "--mqtt-prefix", station] + list(extra),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=environment())
    leave_nothing_behind("pid", process.pid)
    return process


def test_fleet_shows_the_chain_and_a_killed_station_offline(ctx):
    with_gateway(ctx)
    broker = Broker(ctx.dir)
    ctx.broker_url = broker.url()
    with SimProcess(ctx, BAUD + DISPENSING + ["--controller", "5:plain,fault=silent"]) as sim:
        live = Subscriber(broker, "chain/#")
        north = start_gateway(ctx, sim.link, "chain/north")
        south = start_gateway(ctx, "sim", "chain/south", ["--mqtt-line", "line2"])
        watcher = None
        try:
            live.wait(lambda ms: {m[1] for m in ms if m[1].endswith("/state")} >=
                      {"chain/north/tty/%d/state" % a for a in range(1, 6)} |
                      {"chain/south/line2/%d/state" % a for a in range(1, 6)}, 15, "every state of both lines")
            code, out, err = fleet(ctx, broker)
            check(code == 0, "fleet ends with 0 while both are online: %d %s" % (code, err))
            check("chain/north" in out and "chain/south" in out and out.count("  в сети  ") == 2, "the table: %s" % out)
            check("Линий: 2, не в сети: 0" in out, "the summary: %s" % out)

            code, out, err = fleet(ctx, broker, "--json")
            lines = {(o["station"], o["line"]): o for o in map(json.loads, out.splitlines())}
            check(set(lines) == {("chain/north", "tty"), ("chain/south", "line2")}, "one object a line: %r" % out)
            north_line = lines[("chain/north", "tty")]
            check(north_line["status"] == "online" and north_line["controllers"] == 5, "north: %r" % north_line)
            check(sorted(c["address"] for c in north_line["dispensing"]) == [1, 2, 3], "dispensing: %r" % north_line)
            check([c["address"] for c in north_line["noLink"]] == [5], "without link: %r" % north_line)
            check(all(len(c["time"]) == 24 for c in north_line["dispensing"]), "times of change: %r" % north_line)
            check(north_line["since"] and not north_line["sinceExact"], "since, from the newest message: %r" % north_line)

            # Watching, the kill of one station is seen as it happens.
            watcher = subprocess.Popen([cli_path(ctx), "fleet", "--mqtt", broker.url(), "--mqtt-prefix", "chain",
                                        "--watch", "--json"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env=environment())
            leave_nothing_behind("pid", watcher.pid)
            time.sleep(1)
            south.send_signal(signal.SIGKILL)
            south.wait(timeout=10)
            live.wait(lambda ms: ("chain/south/line2/status", "offline") in [m[1:] for m in ms], 15, "the last will")
            code, out, err = fleet(ctx, broker)
            check(code == 10, "fleet ends with 10 once a station is offline, not %d: %s" % (code, err))
            check("НЕ В СЕТИ" in out and "Линий: 2, не в сети: 1" in out, "the table: %s" % out)
            check("Нет связи" in out and "Пуск" in out, "the controllers to look at: %s" % out)
            watcher.send_signal(signal.SIGINT)
            seen, _ = watcher.communicate(timeout=10)
            objects = [json.loads(line) for line in seen.decode().splitlines()]
            offline = [o for o in objects if o["station"] == "chain/south" and o["status"] == "offline"]
            check(offline and offline[-1]["sinceExact"], "--watch saw the station go offline: %r" % objects[-3:])
            check(watcher.returncode == 10, "--watch ends with 10 after it, not %r" % watcher.returncode)
        finally:
            for process in (north, south, watcher):
                if process is not None:
                    stop(process, signal.SIGKILL)
            live.stop()
            broker.stop()


def test_fleet_refusals(ctx):
    with_gateway(ctx)
    out = subprocess.run([cli_path(ctx), "fleet"], capture_output=True, timeout=20, env=environment())
    check(out.returncode == 2 and "--mqtt" in out.stderr.decode(), "fleet without a broker: %r" % (out,))
    broker = Broker(ctx.dir)
    port = broker.port
    broker.stop()
    started = time.monotonic()
    out = subprocess.run([cli_path(ctx), "fleet", "--mqtt", "mqtt://127.0.0.1:%d" % port], capture_output=True,
                         timeout=40, env=environment())
    check(out.returncode == 3 and "нет соединения" in out.stderr.decode(), "no broker: %r" % (out,))
    check(time.monotonic() - started < 20, "given up in time")


if __name__ == "__main__":
    run_tests([test_fleet_shows_the_chain_and_a_killed_station_offline, test_fleet_refusals], needs_tmux=False)
