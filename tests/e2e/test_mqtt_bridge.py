"""The station broker bridged to the office's, with the shipped docs/mosquitto/zorvad-bridge.conf:
two mosquittos on 127.0.0.1, a gateway on the station's, a subscriber of the office's with a
persistent session. The link between the brokers (a TCP relay of the test's own) is cut for 60 s
while the controllers dispense; afterwards the office has every event of the cut, in order, none
twice once told apart by run and seq, and the retained states are the station's.
"""

import json
import os
import re
import signal
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mqtt_broker import Broker, Subscriber  # noqa: E402
from processes import free_port  # noqa: E402
from test_mqtt_gateway import BAUD, DISPENSING, Gateway, with_gateway  # noqa: E402
from test_port import SimProcess  # noqa: E402
from zorvad_tmux import check, run_tests, wait_until  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHIPPED = os.path.join(ROOT, "docs", "mosquitto", "zorvad-bridge.conf")
STATION = "zorvad/station-test"
LINE = STATION + "/tty"
CUT_SECONDS = 60


class Relay:
    """127.0.0.1:port to the office's broker, byte for byte; cut() drops every connection and
    refuses new ones until mend()."""

    def __init__(self, target_port):
        self.target = target_port
        self.port = free_port()
        self.lock = threading.Lock()
        self.sockets = []
        self.server = None
        self.mend()

    def mend(self):
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", self.port))
        self.server.listen(8)
        threading.Thread(target=self._accept, args=(self.server,), daemon=True).start()

    def _accept(self, server):
        while True:
            try:
                client, _ = server.accept()
            except OSError:
                return
            try:
                upstream = socket.create_connection(("127.0.0.1", self.target), timeout=5)
            except OSError:
                client.close()
                continue
            with self.lock:
                self.sockets += [client, upstream]
            for a, b in ((client, upstream), (upstream, client)):
                threading.Thread(target=self._pump, args=(a, b), daemon=True).start()

    @staticmethod
    def _pump(source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def cut(self):
        self.server.close()
        with self.lock:
            for s in self.sockets:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()
            self.sockets = []


def station_configuration(folder, relay_port):
    """The shipped file with the test's own address and folder, the office's TLS and login left out."""
    lines = []
    for line in open(SHIPPED, encoding="utf-8").read().splitlines():
        if line.startswith("address "):
            line = "address 127.0.0.1:%d" % relay_port
        elif line.startswith("persistence_location "):
            line = "persistence_location %s/station-" % folder
        elif re.match(r"(bridge_cafile|bridge_tls_version|remote_username|remote_password) ", line):
            continue
        lines.append(line)
    return [line for line in lines if line.strip() and not line.startswith("#")]


def events_of(messages):
    return [json.loads(m[2]) for m in messages if m[1] == LINE + "/events"]


def latest_retained(messages):
    latest = {}
    for retained, topic, payload in messages:
        if retained:
            latest[topic] = payload
    return latest


def test_the_bridge_keeps_every_event_of_a_cut_of_the_office_link(ctx):
    with_gateway(ctx)
    office = Broker(ctx.dir, ["persistence true", "persistence_location %s/office-" % ctx.dir,
                              "max_queued_messages 100000"], name="office")
    relay = Relay(office.port)
    station = Broker(ctx.dir, station_configuration(ctx.dir, relay.port), name="station")
    check(wait_until(lambda: "Connecting bridge" in station.log() or "zorvad-office" in office.log(), 20),
          "the bridge starts: %s" % station.log())
    # The office's reader: QoS 1 with a session of its own that outlives its connection.
    reader = Subscriber(office, "zorvad/#", ["-c", "-i", "zorvad-office-reader"])
    reader.wait_subscribed()
    local = Subscriber(station, "zorvad/#")
    local.wait_subscribed()
    with SimProcess(ctx, BAUD + DISPENSING) as sim:
        gateway = Gateway(ctx, sim, station.url(), ["1-4", "--mqtt-prefix", STATION])
        try:
            reader.wait(lambda ms: len(events_of(ms)) >= 10, 30, "events across the bridge")
            relay.cut()
            before = len(events_of(local.taken()))
            time.sleep(CUT_SECONDS)
            made = len(events_of(local.taken())) - before
            check(made >= 100, "the controllers changed during the cut: %d events" % made)
            relay.mend()
            wanted = {(e["run"], e["seq"]) for e in events_of(local.taken())}
            reader.wait(lambda ms: wanted <= {(e["run"], e["seq"]) for e in events_of(ms)}, 90,
                        "every event of the cut at the office")
            check(gateway.end() == 0, "the gateway ends with 0")
            local.wait(lambda ms: (LINE + "/status", "offline") in [m[1:] for m in ms], 10, "offline at the station")
            reader.wait(lambda ms: (LINE + "/status", "offline") in [m[1:] for m in ms], 30, "offline at the office")
        finally:
            gateway.end(signal.SIGKILL)
    at_station = events_of(local.taken())
    at_office = events_of(reader.taken())
    told = {}
    order = []
    for e in at_office:
        key = (e["run"], e["seq"])
        if key in told:
            check(told[key] == e, "a repeated event is the same event: %r" % (e,))
            continue
        told[key] = e
        order.append(key)
    check(sorted(order) == order, "the office's events in order of seq")
    check(set(order) == {(e["run"], e["seq"]) for e in at_station}, "every event once: %d at the station, %d told "
          "apart at the office" % (len(at_station), len(order)))
    print("%d events during the %d s cut; %d at the station, %d at the office (%d repeated)"
          % (made, CUT_SECONDS, len(at_station), len(order), len(at_office) - len(order)), flush=True)
    # The retained view: a reader that comes now sees at the office what the station holds.
    late_office = Subscriber(office, "zorvad/#")
    late_station = Subscriber(station, "zorvad/#")
    want = {LINE + "/status"} | {LINE + "/%d/state" % a for a in range(1, 5)}
    late_office.wait(lambda ms: want <= set(latest_retained(ms)), 10, "the retained view at the office")
    late_station.wait(lambda ms: want <= set(latest_retained(ms)), 10, "the retained view at the station")
    office_view, station_view = latest_retained(late_office.taken()), latest_retained(late_station.taken())
    for topic in sorted(want):
        check(office_view[topic] == station_view[topic], "%s: %r at the office, %r at the station"
              % (topic, office_view[topic][:80], station_view[topic][:80]))
    check(office_view[LINE + "/status"] == "offline", "the office sees the line offline")
    for subscriber in (late_office, late_station, reader, local):
        subscriber.stop()
    relay.cut()
    station.stop()
    office.stop()


if __name__ == "__main__":
    run_tests([test_the_bridge_keeps_every_event_of_a_cut_of_the_office_link], needs_tmux=False)
