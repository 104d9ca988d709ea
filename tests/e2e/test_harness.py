"""The end-to-end harness itself: a test killed at its time limit leaves nothing behind."""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zorvad_tmux import check, run_tests  # noqa: E402

# A test run whose one test starts the program, says what it started, and hangs.
HANGING_RUN = r"""
import os, sys, time
sys.path.insert(0, %(here)r)
from zorvad_tmux import run_tests

def test_hangs(ctx):
    s = ctx.session(["--sim"])
    s.wait_text("КУ ТРК")
    print("STARTED %%s %%s %%d" %% (s.socket, ctx.dir, s.program_pid()), flush=True)
    time.sleep(3600)

run_tests([test_hangs])
"""


def descendants(root):
    """Every process under `root`, found as ctest finds them when it kills a test at its limit."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def tmux_server_alive(socket):
    env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "TMUX_PANE")}
    result = subprocess.run(["tmux", "-L", socket, "list-sessions"], capture_output=True, env=env, timeout=10)
    return result.returncode == 0


def test_a_killed_test_leaves_nothing_behind(ctx):
    here = os.path.dirname(os.path.abspath(__file__))
    run = subprocess.Popen([sys.executable, "-c", HANGING_RUN % {"here": here}, "--zorvad", ctx.zorvad,
                            "--sim", ctx.sim], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = run.stdout.readline()
        check(line.startswith("STARTED "), "the hanging test did not start: %r" % line)
        _, socket, workdir, program = line.split()
        program = int(program)
        # The time limit: the whole process tree stopped, then killed.
        tree = descendants(run.pid)
        for pid in tree:
            try:
                os.kill(pid, signal.SIGSTOP)
            except OSError:
                pass
        for pid in tree:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        run.wait(timeout=10)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            left = []
            if tmux_server_alive(socket):
                left.append("the tmux server")
            if alive(program):
                left.append("zorvad (pid %d)" % program)
            if os.path.exists(workdir):
                left.append("the folder %s" % workdir)
            if not left:
                break
            time.sleep(0.1)
        check(not left, "left behind: %s" % ", ".join(left))
    finally:
        if run.poll() is None:
            run.kill()
            run.wait()


if __name__ == "__main__":
    run_tests([test_a_killed_test_leaves_nothing_behind])
