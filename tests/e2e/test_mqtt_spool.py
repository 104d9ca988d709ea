"""watch --mqtt --mqtt-spool against mosquitto on 127.0.0.1: the broker away, events made, the gateway
killed with SIGKILL, started again on the same spool, the broker back: every event of both runs
arrives, each with its own run and seq; and a second gateway is refused the spool.
"""

import json
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mqtt_broker import Broker, Subscriber  # noqa: E402
from test_mqtt_gateway import TOPICS, DISPENSING, BAUD, Gateway, cli_path, environment, with_gateway  # noqa: E402
from test_port import SimProcess  # noqa: E402
from zorvad_tmux import check, run_tests, wait_until  # noqa: E402

SESSION = ["-c", "-i", "zorvad-spool-subscriber"]


def events_by_run(messages):
    """{run: sorted seqs}, each (run, seq) once."""
    seen = {}
    for _, topic, payload in messages:
        if topic == TOPICS + "/events":
            event = json.loads(payload)
            seen.setdefault(event["run"], set()).add(event["seq"])
    return {run: sorted(seqs) for run, seqs in seen.items()}


def test_a_killed_gateway_sends_what_it_spooled_when_started_again(ctx):
    with_gateway(ctx)
    broker = Broker(ctx.dir, ["persistence true", "persistence_location %s/" % ctx.dir,
                              "max_queued_messages 100000"])
    # A persistent session: what is published while the subscriber is away waits for it.
    first = Subscriber(broker, TOPICS + "/#", SESSION)
    first.wait_subscribed()
    first.stop()
    broker.stop()
    spool = ctx.path("gateway.spool")
    args = ["1-4", "--mqtt-spool", spool, "--mqtt-stats-interval", "1"]
    with SimProcess(ctx, BAUD + DISPENSING) as sim:
        one = Gateway(ctx, sim, broker.url(), args, name="run1")
        try:
            check(wait_until(lambda: len(one.lines()) >= 30, 20), "events of the first run")
            one.end(signal.SIGKILL)
            made_one = len(one.lines())
            # A second gateway never shares the spool; the one killed holds it no more.
            two = Gateway(ctx, sim, broker.url(), args, name="run2")
            check(wait_until(lambda: "ждут отправки" in two.err(), 10), "the spool read again: %s" % two.err())
            other = subprocess.run([cli_path(ctx), "--device", "sim", "watch", "--mqtt", broker.url(),
                                    "--mqtt-spool", spool], capture_output=True, timeout=20, env=environment())
            check(other.returncode == 3, "a second gateway on the spool ends with 3, not %d" % other.returncode)
            check("уже занят другим шлюзом" in other.stderr.decode(), "the refusal says why: %r" % other.stderr)
            check(wait_until(lambda: len(two.lines()) >= 20, 20), "events of the second run")
            broker.start()
            second = Subscriber(broker, TOPICS + "/#", SESSION)
            check(wait_until(lambda: "связь есть" in two.err(), 40), "reconnected: %s" % two.err())

            def both_runs(messages):
                runs = events_by_run(messages)
                return len(runs) == 2 and sum(len(s) for s in runs.values()) >= made_one - 1 + len(two.lines())

            second.wait(both_runs, 30, "the events of both runs")
            check(two.end() == 0, "the second run ends with 0")
            made_two = len(two.lines())
            second.wait(lambda ms: ms and ms[-1][1:] == (TOPICS + "/status", "offline"), 10, "offline at the end")
            second.stop()
        finally:
            one.end(signal.SIGKILL)
            two.end(signal.SIGKILL)
            broker.stop()
    runs = events_by_run(second.taken())
    check(len(runs) == 2, "two runs: %r" % list(runs))
    # The first run's: every one it printed (the kill may fall between printing one and spooling it).
    first_run = min(runs, key=lambda run: len(runs[run]) if len(runs[run]) != made_two else 10 ** 9)
    second_run = [run for run in runs if run != first_run][0]
    got_one, got_two = runs[first_run], runs[second_run]
    print("first run: %d printed, %d arrived; second run: %d printed, %d arrived"
          % (made_one, len(got_one), made_two, len(got_two)), flush=True)
    check(got_one == list(range(1, len(got_one) + 1)) and made_one - 1 <= len(got_one) <= made_one,
          "the first run's events: %d printed, %r" % (made_one, got_one))
    check(got_two == list(range(1, made_two + 1)), "the second run's events: %d printed, %r" % (made_two, got_two))


if __name__ == "__main__":
    run_tests([test_a_killed_gateway_sends_what_it_spooled_when_started_again], needs_tmux=False)
