#!/usr/bin/env python3
"""The Commands mode in a real terminal against zorvad-sim on a pty: a Test with its frame lines,
the exchange log started with F2 and closed with F9."""

import contextlib
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zorvad_tmux import SimProcess, check, run_tests  # noqa: E402

HEADER = "Программа проверки КУ ТРК"
TEST_TO_3 = ">01,30,33,34,02,30,30,30,38,30,30,30,30,30,30,30,30,30,30,30,30,03,3E"
TEST_TO_3_CHARS = ">  , 0, 3, 4,  , 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  , >"
LOG_LINE = re.compile(r"^[<>] (?:[0-9a-f]{1,2}, ){23}$")


def open_commands(s):
    s.wait_text(HEADER, row=1, column=25)
    s.keys("Right", "Right", "Enter")
    s.wait_text(" Состояние КУ ТРК ", row=4, column=3)
    s.wait_text(" Выбор команды ", row=4, column=55)


@contextlib.contextmanager
def commands_mode(ctx, *controllers):
    """zorvad in the Commands mode on zorvad-sim with `controllers`, once controller 3 is polled ready."""
    args = []
    for controller in controllers:
        args += ["--controller", controller]
    with SimProcess(ctx, args) as sim:
        with ctx.session(["--com1=" + sim.link]) as s:
            open_commands(s)
            s.wait_text("Готовность", row=7, column=24, timeout=20)
            yield s


def test_test_command_shows_its_frames(ctx):
    with commands_mode(ctx, "3:vegur30,state=1", "5:plain") as s:
        s.type("3")
        s.type("n")
        screen = s.wait_text(TEST_TO_3, row=7, column=8, colours=True)
        check(screen.text_at(5, 8, " Команда КУ ТРК 3 "), "title: %r" % screen.row(5))
        check(screen.text_at(5, 54, " Тест "), "command name: %r" % screen.row(5))
        check(screen.text_at(8, 8, TEST_TO_3_CHARS), "character line: %r" % screen.row(8))
        check(screen.text_at(9, 8, "<01,30,33,34,02"), "reply line: %r" % screen.row(9))
        check(screen.text_at(11, 8, "Состояние ТРК: Готовность к пуску"), "state: %r" % screen.row(11))
        check(screen.text_at(12, 8, "Доза: "), "dose: %r" % screen.row(12))
        for column in (8, 40, 76):
            check(screen.colours_are(7, column, 14, 1), "request colours at %d: %r" % (column, screen.cell(7, column)))
            check(screen.colours_are(9, column, 15, 1), "reply colours at %d: %r" % (column, screen.cell(9, column)))
        s.keys("Esc")
        s.wait_for(lambda sc: not sc.contains("Команда КУ ТРК"), what="the window closed")
        # The Cyrillic letter of the same command.
        s.type("т")
        s.wait_text(TEST_TO_3, row=7, column=8)
        s.keys("Esc")
        s.wait_for(lambda sc: not sc.contains("Команда КУ ТРК"), what="the window closed again")
        # The mouse: a press on " Тест " selects it, a second press sends it.
        s.click(60, 8)
        s.wait_for(lambda sc: sc.colours_are(8, 57, 15, 0), colours=True, what="Тест selected")
        check(not s.capture().contains("Команда КУ ТРК"), "a single press on an item sent it")
        s.click(60, 8)
        s.wait_text(TEST_TO_3, row=7, column=8)
        s.keys("Esc")
        s.wait_for(lambda sc: not sc.contains("Команда КУ ТРК"), what="the window closed once more")
        s.quit_with_f10()


def test_f2_logs_every_exchange_until_f9(ctx):
    with commands_mode(ctx, "3:vegur30,state=1") as s:
        s.keys("F2", "F2")
        s.type("3")
        s.type("n")
        s.wait_text(TEST_TO_3, row=7, column=8)
        s.keys("Esc")
        s.wait_for(lambda sc: not sc.contains("Команда КУ ТРК"), what="the window closed")
        # The mode's own polls are logged too, and each line is on disk as soon as it is shown.
        check(ctx.exists("zorvad.log"), "no zorvad.log while the mode runs")
        deadline = time.monotonic() + 20
        while ctx.read("zorvad.log").count(b"\r\n") <= 2 and time.monotonic() < deadline:
            time.sleep(0.1)
        s.keys("F9")
        # The menu bar shows " Опрос " all along: the mode has ended when its windows are gone.
        s.wait_for(lambda sc: not sc.contains("Состояние КУ ТРК"), what="the mode left")
        data = ctx.read("zorvad.log")
        check(data.endswith(b"\r\n"), "the log does not end with CR LF: %r" % data[-10:])
        lines = data.split(b"\r\n")[:-1]
        check(len(lines) > 2 and len(lines) % 2 == 0, "%d lines" % len(lines))
        for number, line in enumerate(lines):
            text = line.decode("ascii")
            check(LOG_LINE.match(text), "line %d: %r" % (number + 1, text))
            check(text[0] == (">" if number % 2 == 0 else "<"), "line %d lead: %r" % (number + 1, text))
        request = b"> 1, 30, 33, 34, 2, 30, 30, 30, 38, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 3, 3e, "
        at = lines.index(request) if request in lines else -1
        check(at >= 0 and at % 2 == 0, "the Test request is not logged: %r" % lines[:6])
        check(lines[at + 1].startswith(b"< 1, 30, 33, 34, 2, "), "its reply: %r" % lines[at + 1])
        # Back in the menu the log is closed: nothing more is written.
        size = len(data)
        s.keys("Enter")  # the menu is still on " Команды "
        s.wait_text(" Состояние КУ ТРК ", row=4, column=3)
        s.wait_text("Готовность", row=7, column=24, timeout=20)
        check(len(ctx.read("zorvad.log")) == size, "written after F9 without F2")
        s.quit_with_f10()


def test_ctrl_c_keeps_the_logged_exchanges(ctx):
    with commands_mode(ctx, "3:vegur30,state=1") as s:
        s.keys("F2")
        s.type("3")
        s.type("n")
        s.wait_text(TEST_TO_3, row=7, column=8)
        s.keys("CtrlC")
        check(s.wait_exit() == 1, "exit code after Ctrl-C")
        data = ctx.read("zorvad.log")
        lines = data.split(b"\r\n")
        check(lines[-1] == b"" and len(lines) >= 3, "the log lost its lines: %r" % data)
        check(b"> 1, 30, 33, 34, 2, 30, 30, 30, 38, " in data, "the Test is not in the log: %r" % data)


if __name__ == "__main__":
    run_tests([test_test_command_shows_its_frames, test_f2_logs_every_exchange_until_f9,
               test_ctrl_c_keeps_the_logged_exchanges])
