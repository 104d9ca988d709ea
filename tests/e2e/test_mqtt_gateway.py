"""zorvad-cli watch --mqtt against Debian's mosquitto on 127.0.0.1, and zorvad-sim on a pty.

Retained states and events as the simulator dispenses, the last will on SIGKILL, a broker outage
(6 s: long enough for four failed attempts with a growing pause, short enough for CI) with the poll
held and the dropped events counted, credentials from the environment and a file, a refused
password, TLS with a test CA and a server certificate of another CA, bad options.
"""

import json
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from processes import rss_kb, sanitized, stop  # noqa: E402
from mqtt_broker import Broker, Subscriber  # noqa: E402
from test_port import SimProcess  # noqa: E402
from zorvad_tmux import Skip, check, leave_nothing_behind, run_tests, wait_until  # noqa: E402

PREFIX = "test/station"
# One line\'s topics: the station\'s prefix and the line\'s level, the pty link\'s name.
TOPICS = PREFIX + "/tty"
DISPENSING = ["--controller", "1:vegur30,state=3,flow=6", "--controller", "2:plain,state=3,flow=6",
              "--controller", "3:vegur302,state=3,flow=6", "--controller", "4:plain"]
BAUD = ["--baud", "19200"]


def cli_path(ctx):
    return os.path.join(os.path.dirname(ctx.zorvad), "zorvad-cli")


def environment(**extra):
    env = dict(os.environ, LANG="C.UTF-8")
    for name in ("ZORVAD_COM1", "ZORVAD_MQTT_USERNAME", "ZORVAD_MQTT_PASSWORD"):
        env.pop(name, None)
    env.update(extra)
    return env


def with_gateway(ctx):
    out = subprocess.run([cli_path(ctx), "--device", "sim", "watch", "--mqtt", "mqtt://127.0.0.1:1", "--count", "1"],
                         capture_output=True, timeout=20, env=environment())
    if "без шлюза MQTT" in out.stderr.decode():
        raise Skip("zorvad-cli is built without the MQTT gateway")


class Gateway:
    """zorvad-cli watch --mqtt on the simulator's line; its output in files of the test's folder."""

    def __init__(self, ctx, sim, broker_url, args=(), env=None, name="gateway"):
        self.out_path = ctx.path(name + ".out")
        self.err_path = ctx.path(name + ".err")
        self.process = subprocess.Popen(
            [cli_path(ctx), "--device", sim.link] + BAUD + ["--json", "watch", "--mqtt", broker_url,
                                                            "--mqtt-prefix", PREFIX] + list(args),
            cwd=ctx.dir, stdin=subprocess.DEVNULL, stdout=open(self.out_path, "wb"), stderr=open(self.err_path, "wb"),
            env=env or environment())
        leave_nothing_behind("pid", self.process.pid)

    def err(self):
        with open(self.err_path, errors="replace") as f:
            return f.read()

    def lines(self):
        with open(self.out_path, errors="replace") as f:
            return [json.loads(line) for line in f.read().splitlines() if line.endswith("}")]

    def end(self, sig=signal.SIGTERM, timeout=10):
        return stop(self.process, sig, timeout)


def states_of(messages):
    return {m[1] for m in messages if m[1].endswith("/state")}


def test_retained_states_changes_and_the_last_will(ctx):
    with_gateway(ctx)
    broker = Broker(ctx.dir)
    with SimProcess(ctx, BAUD + DISPENSING) as sim:
        live = Subscriber(broker, PREFIX + "/#")
        live.wait_subscribed()
        gateway = Gateway(ctx, sim, broker.url(), ["1-5", "--mqtt-stats-interval", "1"])
        try:
            live.wait(lambda ms: len(states_of(ms)) == 5, 10, "a state of every address")
            live.wait(lambda ms: any(m[1] == TOPICS + "/stats" for m in ms), 5, "statistics")
            # Changes arrive as the simulator dispenses: the doses of address 1 grow.
            live.wait(lambda ms: len([m for m in ms if m[1] == TOPICS + "/1/state"]) >= 3, 10, "three states of 1")
            doses = [float(json.loads(m[2])["dose"]) for m in live.on(TOPICS + "/1/state")]
            check(doses == sorted(doses) and doses[-1] > doses[0], "doses of 1: %r" % doses)
            events = [json.loads(m[2]) for m in live.on(TOPICS + "/events")]
            check(all(not m[0] for m in live.on(TOPICS + "/events")), "events are not retained")
            check([e["seq"] for e in events] == list(range(1, len(events) + 1)), "event numbers in order")
            # A dashboard that connects later sees every controller at once, as retained states.
            late = Subscriber(broker, PREFIX + "/#")
            late.wait(lambda ms: len(states_of(ms)) == 5 and
                      any(m[1] == TOPICS + "/status" for m in ms), 5, "retained states for a late subscriber")
            retained = [m for m in late.taken() if m[0]]
            check(len(states_of(retained)) == 5, "every state retained: %r" % sorted(states_of(retained)))
            check((True, TOPICS + "/status", "online") in retained, "online retained")
            silent = json.loads([m for m in retained if m[1] == TOPICS + "/5/state"][-1][2])
            check(silent["stateText"] == "Нет связи", "address 5 without a link: %r" % silent)
            late.stop()
            # SIGKILL: the broker sends the last will.
            gateway.end(signal.SIGKILL)
            live.wait(lambda ms: ms[-1][1:] == (TOPICS + "/status", "offline"), 10, "offline as the last will")
        finally:
            gateway.end(signal.SIGKILL)
            live.stop()
            broker.stop()


def test_two_lines_of_one_client_publish_under_a_level_each(ctx):
    with_gateway(ctx)
    broker = Broker(ctx.dir)
    other = ctx.path("other-line")
    sim_b = subprocess.Popen([ctx.sim, "--pty", other] + BAUD + ["--controller", "1:plain"],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    leave_nothing_behind("pid", sim_b.pid)
    try:
        with SimProcess(ctx, BAUD + DISPENSING) as sim:
            check(wait_until(lambda: os.path.islink(other), 5), "the second pty")
            live = Subscriber(broker, PREFIX + "/#")
            time.sleep(0.3)
            process = subprocess.Popen([cli_path(ctx), "--devices", sim.link + "," + other] + BAUD +
                                       ["watch", "1", "--mqtt", broker.url(), "--mqtt-prefix", PREFIX],
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                       env=environment())
            leave_nothing_behind("pid", process.pid)
            want = {PREFIX + "/tty/1/state", PREFIX + "/other-line/1/state",
                    PREFIX + "/tty/status", PREFIX + "/other-line/status"}
            live.wait(lambda ms: want <= {m[1] for m in ms}, 10, "a state and a status for each line")
            process.send_signal(signal.SIGTERM)
            process.wait(timeout=10)
            live.wait(lambda ms: [m[2] for m in ms if m[1].endswith("/status")][-2:] == ["offline", "offline"], 5,
                      "each line offline at the end")
            live.stop()
    finally:
        sim_b.terminate()
        sim_b.wait(timeout=5)
        broker.stop()


def log_exchanges(path):
    try:
        with open(path, "rb") as f:
            return f.read().count(b"\r\n") // 2
    except OSError:
        return 0


def test_an_outage_reconnects_republishes_holds_the_poll_and_counts_what_it_dropped(ctx):
    with_gateway(ctx)
    broker = Broker(ctx.dir, ["persistence true", "persistence_location %s/" % ctx.dir,
                              "max_queued_messages 100000"])
    subscriber_args = ["-c", "-i", "zorvad-test-subscriber"]
    with SimProcess(ctx, BAUD + DISPENSING) as sim:
        first = Subscriber(broker, PREFIX + "/#", subscriber_args)
        first.wait_subscribed()
        log = ctx.path("exchanges.log")
        gateway = Gateway(ctx, sim, broker.url(), ["1-4", "--mqtt-queue", "5", "--mqtt-stats-interval", "1",
                                                  "--log", log])
        try:
            first.wait(lambda ms: len(states_of(ms)) == 4, 10, "a state of every address")
            time.sleep(1)
            # The poll's rate with the broker there ...
            start, before = time.monotonic(), log_exchanges(log)
            time.sleep(3)
            rate_with = (log_exchanges(log) - before) / (time.monotonic() - start)
            # ... and while it is away: the subscriber's session and what is queued for it survive
            # the broker's restart.
            first.stop()
            broker.stop()
            memory = rss_kb(gateway.process.pid)
            start, before = time.monotonic(), log_exchanges(log)
            time.sleep(6)
            rate_without = (log_exchanges(log) - before) / (time.monotonic() - start)
            grown = rss_kb(gateway.process.pid) - memory
            if not sanitized(gateway.process.pid):
                check(grown <= 256, "memory grew by %d kB while the broker was away" % grown)
            broker.start()
            second = Subscriber(broker, PREFIX + "/#", subscriber_args)
            check(wait_until(lambda: gateway.err().count("связь есть") >= 2, 40), "reconnected: %s" % gateway.err())
            second.wait(lambda ms: len(states_of(ms)) == 4, 10, "every state again after the reconnection")
            second.wait(lambda ms: any(m[1] == TOPICS + "/stats" and json.loads(m[2])["gateway"]["sessions"] == 2
                                       for m in ms), 5, "statistics of the second session")
            time.sleep(1)
            check(gateway.end() == 0, "the gateway ends with 0")
            second.wait(lambda ms: ms[-1][1:] == (TOPICS + "/status", "offline"), 5, "offline at the orderly end")
            second.stop()
        finally:
            gateway.end(signal.SIGKILL)
            broker.stop()
    err = gateway.err()
    print("poll %.1f exchanges/s with the broker, %.1f without; %s" % (rate_with, rate_without,
                                                                      err.strip().replace("\n", " | ")), flush=True)
    check(rate_without >= 0.85 * rate_with, "the poll slowed: %.1f/s, %.1f/s before" % (rate_without, rate_with))
    check(err.count("новая попытка через") >= 3, "attempts with a growing pause: %s" % err)
    pauses = [int(line.rsplit("через ", 1)[1].split()[0]) for line in err.splitlines() if "новая попытка" in line]
    check(pauses == sorted(pauses) and pauses[-1] > pauses[0], "pauses grow: %r" % pauses)
    # Each event reached the subscriber or was counted as dropped, and the queue overflowed.
    received = {}
    for m in first.taken() + second.taken():
        if m[1] == TOPICS + "/events":
            event = json.loads(m[2])
            received[event["seq"]] = event
    stats = [json.loads(m[2]) for m in second.on(TOPICS + "/stats")]
    dropped = stats[-1]["gateway"]["dropped"]
    made = len(gateway.lines())
    print("events made %d, received %d, dropped %d" % (made, len(received), dropped), flush=True)
    check(dropped > 0, "the queue of 5 overflowed during the outage")
    check(len(received) + dropped == made, "received %d + dropped %d != made %d" % (len(received), dropped, made))
    check(sorted(received) == [n for n in range(1, made + 1) if n in received], "event numbers")


def test_a_broker_that_takes_the_connection_and_never_answers_does_not_slow_the_poll(ctx):
    with_gateway(ctx)
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(8)
    url = "mqtt://127.0.0.1:%d" % silent.getsockname()[1]
    try:
        with SimProcess(ctx, BAUD + DISPENSING) as sim:
            log = ctx.path("exchanges.log")
            gateway = Gateway(ctx, sim, url, ["1-4", "--log", log])
            check(wait_until(lambda: log_exchanges(log) > 0, 5), "the poll starts")
            start, before = time.monotonic(), log_exchanges(log)
            time.sleep(3)
            rate = (log_exchanges(log) - before) / (time.monotonic() - start)
            check(rate > 15, "the poll holds its rate: %.1f exchanges/s" % rate)
            check(gateway.end() == 0, "ends at once with 0")
    finally:
        silent.close()


def test_a_broker_with_a_largest_packet_gets_what_it_takes_without_a_storm(ctx):
    # States of the ВЕГУР controllers (about 410 bytes) are beyond the broker's 360, the plain ones'
    # (about 280) are not: the plain ones go out, retained, the others are skipped, counted and said
    # once, and the one connection holds.
    with_gateway(ctx)
    broker = Broker(ctx.dir, ["max_packet_size 360"])
    with SimProcess(ctx, BAUD + DISPENSING) as sim:
        live = Subscriber(broker, PREFIX + "/#")
        live.wait_subscribed()
        gateway = Gateway(ctx, sim, broker.url(), ["1-4"])
        try:
            live.wait(lambda ms: {TOPICS + "/2/state", TOPICS + "/4/state"} <= states_of(ms), 10,
                      "the states the broker takes")
            check(wait_until(lambda: "больше, чем принимает брокер" in gateway.err(), 5),
                  "the reason said: %s" % gateway.err())
            live.wait(lambda ms: len([m for m in ms if m[1] == TOPICS + "/2/state"]) >= 3, 10, "more states of 2")
            err = gateway.err()
            check(err.count("связь есть") == 1 and "связь потеряна" not in err, "one connection, held: %s" % err)
            check(err.count("больше, чем принимает брокер") == 1, "said once: %s" % err)
            # The CONNECT carries a client id of the gateway's own, as the manual says.
            with open(broker.log_path, errors="replace") as f:
                log = f.read()
            check(re.search(r"New client connected from \S+ as zorvad-[0-9A-F]{8} ", log),
                  "a random client id zorvad-XXXXXXXX: %s" % log[:2000])
            check(not {TOPICS + "/1/state", TOPICS + "/3/state"} & states_of(live.taken()),
                  "the larger states never reach the broker")
            check(gateway.end() == 0, "ends with 0")
        finally:
            gateway.end(signal.SIGKILL)
            live.stop()
            broker.stop()


def test_a_broker_that_drops_each_session_at_once_gets_a_growing_pause(ctx):
    # Each connection is taken (CONNACK) and closed at once: a session that never held, so the pause
    # grows as after a failed attempt, 1, 2, 4 s, instead of a reconnection every second.
    with_gateway(ctx)
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    server.settimeout(0.2)
    serving = [True]

    def serve():
        while serving[0]:
            try:
                connection, _ = server.accept()
            except OSError:
                continue
            with connection:
                connection.settimeout(5)
                try:
                    connection.recv(4096)  # the CONNECT
                    connection.sendall(bytes([0x20, 0x03, 0x00, 0x00, 0x00]))  # CONNACK, MQTT 5, accepted
                except OSError:
                    pass

    thread = threading.Thread(target=serve, daemon=True)
    thread.start()
    url = "mqtt://127.0.0.1:%d" % server.getsockname()[1]
    try:
        with SimProcess(ctx, BAUD + DISPENSING) as sim:
            gateway = Gateway(ctx, sim, url, ["1"])
            pauses = lambda: [int(n) for n in re.findall(r"новая попытка через (\d+) с", gateway.err())]
            check(wait_until(lambda: len(pauses()) >= 3, 20), "three sessions ended: %s" % gateway.err())
            check(pauses()[:3] == [1, 2, 4], "the pause grows: %r (%s)" % (pauses(), gateway.err()))
            check(gateway.err().count("связь есть") >= 3, "each a session: %s" % gateway.err())
            check(gateway.end() == 0, "ends with 0")
    finally:
        serving[0] = False
        thread.join(timeout=5)
        server.close()


def credentials_broker(ctx, extra=()):
    password_file = ctx.path("broker.passwords")
    subprocess.run(["mosquitto_passwd", "-b", "-c", password_file, "gw", "right-secret"], check=True,
                   capture_output=True)
    os.chmod(password_file, 0o600)
    return Broker(ctx.dir, ["allow_anonymous false", "password_file %s" % password_file] + list(extra))


def secret_file(ctx, name, text, mode=0o600):
    path = ctx.path(name)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)
    return path


def test_credentials_from_the_environment_and_a_file_and_a_refused_password(ctx):
    with_gateway(ctx)
    broker = credentials_broker(ctx)
    cases = [
        ("environment", environment(ZORVAD_MQTT_USERNAME="gw", ZORVAD_MQTT_PASSWORD="right-secret"), []),
        ("user:password file", environment(), ["--mqtt-password-file", secret_file(ctx, "a.pw", "gw:right-secret\n")]),
        ("password file, user from the environment", environment(ZORVAD_MQTT_USERNAME="gw"),
         ["--mqtt-password-file", secret_file(ctx, "b.pw", "right-secret\n")]),
    ]
    try:
        with SimProcess(ctx, BAUD + DISPENSING) as sim:
            for name, env, args in cases:
                gateway = Gateway(ctx, sim, broker.url(), ["1", "--count", "3"] + args, env=env, name="gw-" + name[:4])
                code = gateway.end(signal.SIGCONT, timeout=20)
                check(code == 0 and "связь есть" in gateway.err(), "%s: exit %s, %s" % (name, code, gateway.err()))
            gateway = Gateway(ctx, sim, broker.url(), ["1"], name="wrong",
                              env=environment(ZORVAD_MQTT_USERNAME="gw", ZORVAD_MQTT_PASSWORD="wrong-secret"))
            check(wait_until(lambda: gateway.err().count("не приняты") >= 2, 10),
                  "a refused password, said and tried again: %s" % gateway.err())
            check(gateway.process.poll() is None, "the gateway goes on polling")
            check(len(gateway.lines()) > 0, "the poll runs while the broker refuses")
            check(gateway.end() == 0, "ends with 0")
            check("secret" not in gateway.err(), "no password in the messages: %s" % gateway.err())
        # A file that others may read is refused before anything starts.
        loose = secret_file(ctx, "c.pw", "gw:right-secret\n", 0o644)
        out = subprocess.run([cli_path(ctx), "--device", "sim", "watch", "--mqtt", broker.url(),
                              "--mqtt-password-file", loose], capture_output=True, timeout=10, env=environment())
        check(out.returncode == 3 and "chmod o-rwx" in out.stderr.decode(), "world-readable: %r" % (out,))
        check(b"right-secret" not in out.stderr + out.stdout, "no password shown")
    finally:
        broker.stop()


def openssl(*args, cwd):
    subprocess.run(["openssl"] + list(args), cwd=cwd, check=True, capture_output=True)


def make_ca(folder, name):
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=%s" % name,
            "-keyout", name + ".key", "-out", name + ".pem", cwd=folder)


def make_cert(folder, ca, name, san=None):
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=%s" % name, "-keyout", name + ".key",
            "-out", name + ".csr", cwd=folder)
    extra = []
    if san:
        with open(os.path.join(folder, name + ".ext"), "w") as f:
            f.write("subjectAltName=%s\n" % san)
        extra = ["-extfile", name + ".ext"]
    openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial",
            "-days", "2", "-out", name + ".pem", *extra, cwd=folder)


def test_tls_with_a_test_ca_and_a_server_of_another_ca_refused(ctx):
    with_gateway(ctx)
    folder = ctx.dir
    make_ca(folder, "ca")
    make_ca(folder, "other-ca")
    make_cert(folder, "ca", "server", "IP:127.0.0.1,DNS:localhost")
    make_cert(folder, "ca", "client")
    tls = ["cafile %s/ca.pem" % folder, "certfile %s/server.pem" % folder, "keyfile %s/server.key" % folder]
    broker = Broker(ctx.dir, tls)
    # A second listener that asks for a client certificate.
    strict = Broker(ctx.dir, tls + ["require_certificate true"], name="strict")
    try:
        with SimProcess(ctx, BAUD + DISPENSING) as sim:
            gateway = Gateway(ctx, sim, broker.url("mqtts"), ["1", "--count", "3", "--mqtt-cafile", "ca.pem"],
                              name="tls")
            code = gateway.end(signal.SIGCONT, timeout=20)
            check(code == 0 and "связь есть" in gateway.err(), "TLS: exit %s, %s" % (code, gateway.err()))
            gateway = Gateway(ctx, sim, strict.url("mqtts"), ["1", "--count", "3", "--mqtt-cafile", "ca.pem",
                                                              "--mqtt-cert", "client.pem", "--mqtt-key", "client.key"],
                              name="client-cert")
            code = gateway.end(signal.SIGCONT, timeout=20)
            check(code == 0 and "связь есть" in gateway.err(), "client certificate: %s" % gateway.err())
            watcher = Subscriber(broker, PREFIX + "/#", ["--cafile", ctx.path("ca.pem")])
            time.sleep(0.5)
            seen = len(watcher.taken())
            gateway = Gateway(ctx, sim, broker.url("mqtts"), ["1", "--mqtt-cafile", "other-ca.pem",
                                                              "--mqtt-prefix", PREFIX + "/refused"], name="other")
            # Every attempt says why, not the first alone (1 s, then 2 s apart).
            check(wait_until(lambda: gateway.err().count("сертификат сервера не прошёл проверку") >= 3, 15),
                  "a server certificate of another CA is refused, each time: %s" % gateway.err())
            check("связь есть" not in gateway.err(), "no connection to it")
            check(gateway.end() == 0, "ends with 0")
            # Without --mqtt-cafile the system's authorities decide, which know no test CA: the same
            # reason at every attempt.
            gateway = Gateway(ctx, sim, broker.url("mqtts"), ["1", "--mqtt-prefix", PREFIX + "/refused"],
                              name="system-ca")
            check(wait_until(lambda: gateway.err().count("сертификат сервера не прошёл проверку") >= 3, 15),
                  "the system's authorities refuse the test CA, each time: %s" % gateway.err())
            check(gateway.end() == 0, "ends with 0")
            check(not any("/refused/" in m[1] for m in watcher.taken()[seen:]), "nothing published past the refusal")
            watcher.stop()
    finally:
        broker.stop()
        strict.stop()


def test_bad_urls_ports_and_options_exit_2(ctx):
    with_gateway(ctx)
    cases = [
        (["--mqtt", "mqtt://127.0.0.1:0"], "«0»"),
        (["--mqtt", "mqtt://127.0.0.1:70000"], "«70000»"),
        (["--mqtt", "http://127.0.0.1"], "http://"),
        (["--mqtt", "mqtt://gw:secret@127.0.0.1"], "ZORVAD_MQTT_PASSWORD"),
        (["--mqtt", "mqtt://h", "--mqtt-qos", "2"], "«2»"),
        (["--mqtt", "mqtt://h", "--mqtt-prefix", "a/#"], "«a/#»"),
        (["--mqtt", "mqtt://h", "--mqtt-queue", "0"], "«0»"),
        (["--mqtt", "mqtt://h", "--mqtt-cafile", "ca.pem"], "mqtts://"),
        (["--mqtt-qos", "1"], "--mqtt"),
    ]
    for args, says in cases:
        out = subprocess.run([cli_path(ctx), "--device", "sim", "watch"] + args, capture_output=True, timeout=10,
                             env=environment())
        err = out.stderr.decode()
        check(out.returncode == 2 and says in err and "zorvad-cli --help" in err, "%r: %d %s" % (args, out.returncode, err))
        check("secret" not in err or "@" not in says, "the password in a URL is not repeated: %s" % err)


if __name__ == "__main__":
    run_tests([test_retained_states_changes_and_the_last_will,
               test_an_outage_reconnects_republishes_holds_the_poll_and_counts_what_it_dropped,
               test_a_broker_that_takes_the_connection_and_never_answers_does_not_slow_the_poll,
               test_a_broker_with_a_largest_packet_gets_what_it_takes_without_a_storm,
               test_a_broker_that_drops_each_session_at_once_gets_a_growing_pause,
               test_credentials_from_the_environment_and_a_file_and_a_refused_password,
               test_tls_with_a_test_ca_and_a_server_of_another_ca_refused,
               test_two_lines_of_one_client_publish_under_a_level_each,
               test_bad_urls_ports_and_options_exit_2])
