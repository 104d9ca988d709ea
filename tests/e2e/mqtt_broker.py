"""A Mosquitto broker of a test's own on 127.0.0.1 and a free port, and subscribers to it.

Started as root, mosquitto drops to the user its configuration names; the configuration here names
the user running the test, so that the broker can read the test's private folder either way.
"""

import os
import pwd
import shutil
import socket
import subprocess
import threading
import time

from processes import free_port, stop
from zorvad_tmux import PATIENCE, Failure, Skip, leave_nothing_behind, wait_until


def mosquitto_binary():
    found = shutil.which("mosquitto") or ("/usr/sbin/mosquitto" if os.path.exists("/usr/sbin/mosquitto") else None)
    if found is None or shutil.which("mosquitto_sub") is None:
        raise Failure("mosquitto and mosquitto_sub are needed (tools/install-deps.sh test installs them)")
    return found


class Broker:
    """mosquitto with `extra` configuration lines; stop() and start() again keep port and files."""

    def __init__(self, folder, extra=(), name="broker"):
        self.folder = folder
        self.port = free_port()
        self.config = os.path.join(folder, name + ".conf")
        self.log_path = os.path.join(folder, name + ".log")
        lines = ["listener %d 127.0.0.1" % self.port, "user %s" % pwd.getpwuid(os.getuid()).pw_name,
                 "log_dest file %s" % self.log_path, "log_type all"] + list(extra)
        if not any(line.startswith("allow_anonymous") for line in lines):
            lines.append("allow_anonymous true")
        with open(self.config, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen([mosquitto_binary(), "-c", self.config], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        leave_nothing_behind("pid", self.process.pid)

        def listening():
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                    return True
            except OSError:
                return False

        if not wait_until(listening, 5) or self.process.poll() is not None:
            raise Failure("mosquitto did not start: %s" % self.log())

    def stop(self):
        if self.process is not None:
            stop(self.process)
        self.process = None

    def log(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def url(self, scheme="mqtt"):
        return "%s://127.0.0.1:%d" % (scheme, self.port)


class Subscriber:
    """mosquitto_sub on `topic`; messages as (retained, topic, payload), read as they come."""

    def __init__(self, broker, topic, args=(), port=None):
        self.messages = []
        self.lock = threading.Lock()
        self.port = port or broker.port
        # What wait_subscribed() publishes, on a topic `topic` takes; kept out of the messages.
        self.probe_topic = topic[:-1] + "zorvad-test-probe" if topic.endswith("/#") else topic
        self.probe = "zorvad-test-probe-%d-%d" % (os.getpid(), id(self))
        self.probed = False
        command = ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(port or broker.port), "-q", "1", "-t", topic,
                   "-F", "%r %t %p"] + list(args)
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        leave_nothing_behind("pid", self.process.pid)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            parts = line.split(" ", 2)
            if len(parts) == 3 and parts[2] == self.probe:
                self.probed = True
            elif len(parts) == 3:
                with self.lock:
                    self.messages.append((parts[0] == "1", parts[1], parts[2]))

    def wait_subscribed(self, timeout=PATIENCE):
        """Returns once the broker delivers to this subscriber: a probe, published until it comes back."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            subprocess.run(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(self.port), "-q", "1",
                            "-t", self.probe_topic, "-m", self.probe], capture_output=True, timeout=timeout)
            if wait_until(lambda: self.probed, 0.5):
                return
        raise Failure("the subscriber never took a message in %.0f s" % timeout)

    def taken(self):
        with self.lock:
            return list(self.messages)

    def on(self, topic):
        return [m for m in self.taken() if m[1] == topic]

    def wait(self, predicate, timeout, what):
        if not wait_until(lambda: predicate(self.taken()), timeout):
            raise Failure("%s: not within %.0f s; got %d messages, last %r"
                          % (what, timeout, len(self.taken()), self.taken()[-3:]))

    def stop(self):
        stop(self.process)
        self.reader.join(timeout=5)
