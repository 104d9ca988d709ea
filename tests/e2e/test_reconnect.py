"""The line lost and found again while the Poll mode runs: zorvad-sim ended, the rows show
"Нет связи", zorvad-sim started again on the same link, the rows come back within seconds, and the
program holds no more file descriptors or memory than before."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from processes import rss_kb, sanitized  # noqa: E402
from zorvad_tmux import SimProcess, check, run_tests  # noqa: E402

HEADER = "Программа проверки КУ ТРК"
READY = "Готовность"
NO_LINK = "Нет связи"
STATE_COLUMN = 24
# Every address answers, so that a poll pass is short while the line is there.
CONTROLLERS = [arg for n in range(1, 17) for arg in ("--controller", "%d:%s,state=1" % (n, "vegur30" if n % 2 else "plain"))]
# Memory may move by allocator noise, not by what a lost line costs.
RSS_SLACK_KB = 256


def rows_show(text, rows=range(1, 17)):
    return lambda screen: all(screen.text_at(4 + n, STATE_COLUMN, text) for n in rows)


def fd_count(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def test_rows_come_back_when_the_simulator_does(ctx):
    sim = SimProcess(ctx, CONTROLLERS)
    try:
        with ctx.session(["--com1=" + sim.link]) as s:
            s.wait_text(HEADER, row=1, column=25)
            s.keys("Enter")  # the first item: the Poll mode
            s.wait_text(" Опрос ", row=4)
            s.wait_for(rows_show(READY), timeout=20, what="every row ready")
            pid = s.program_pid()
            fds, rss = fd_count(pid), rss_kb(pid)
            for cycle in range(2):
                sim.stop()
                s.wait_for(rows_show(NO_LINK), timeout=20, what="every row without a link (cycle %d)" % cycle)
                sim = SimProcess(ctx, CONTROLLERS)
                started = time.monotonic()
                # The first answer at once; the rest as their skipped turns run out, a few passes on.
                s.wait_for(lambda screen: any(rows_show(READY, [n])(screen) for n in range(1, 17)), timeout=5,
                           what="a first row back (cycle %d)" % cycle)
                first = time.monotonic() - started
                s.wait_for(rows_show(READY), timeout=20, what="every row back (cycle %d)" % cycle)
                took = time.monotonic() - started
                print("cycle %d: first row back after %.1f s, all after %.1f s, %d fds, %d kB"
                      % (cycle, first, took, fd_count(pid), rss_kb(pid)), flush=True)
                check(fd_count(pid) == fds, "file descriptors %d, %d before the line was lost" % (fd_count(pid), fds))
            if not sanitized(pid):
                check(rss_kb(pid) <= rss + RSS_SLACK_KB, "memory grew from %d kB to %d kB" % (rss, rss_kb(pid)))
            s.keys("F10")
            check(s.wait_exit() == 0, "exit code (a sanitizer's leak report ends it with another)")
    finally:
        sim.stop()


if __name__ == "__main__":
    run_tests([test_rows_come_back_when_the_simulator_does])
