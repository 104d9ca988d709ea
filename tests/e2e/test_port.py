"""The serial port on the host: a device that cannot be opened, and a real pty with zorvad-sim."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zorvad_tmux import DEFAULT_SETTINGS, SimProcess, check, run_tests, wait_until  # noqa: E402

HEADER = "Программа проверки КУ ТРК"
POLL_PROMPT = "Опрос состояния подключенных КУ ТРК, вывод доступной информации"
MISSING = "/nonexistent/ttyUSB9"

BLOCKED_SCREEN = [
    (4, 36, "ZORVAD"),
    (8, 16, "      Ошибка в операционной системе!"),
    (12, 16, "Доступ к последовательному порту блокирован."),
    (14, 16, "Возможно продолжение работы через прерывания ОС."),
    (16, 16, "Рекомендуется загрузить программу в другом режиме"),
    (18, 16, "или под другой ОС."),
    (20, 16, "     Для продолжения работы нажмите Enter,"),
    (22, 16, "     для выхода из программы нажмите Esc."),
]

def blocked_shown(screen):
    return all(screen.text_at(r, c, t) for r, c, t in BLOCKED_SCREEN)


def check_blocked_screen(s, device):
    screen = s.wait_for(blocked_shown, colours=True, what="the port-blocked screen")
    check(device in screen.row(24), "row 24 does not name the device: %r" % screen.row(24))
    reason = screen.row(24).replace(device, "").strip(" :-—")
    check(reason != "", "row 24 gives no reason: %r" % screen.row(24))
    check((screen.cell(8, 22).fg, screen.cell(8, 22).bg) == (15, 1), "warning colours")
    check(not screen.contains(HEADER), "the menu is shown behind the warning")
    return screen


def test_missing_device_then_esc(ctx):
    with ctx.session(["--com1=" + MISSING]) as s:
        check_blocked_screen(s, MISSING)
        s.keys("Esc")
        check(s.wait_exit() == 0, "exit code after Esc")
        screen = s.wait_stable()
        s.check_terminal_restored()
        check(not blocked_shown(screen), "the warning is still on the terminal")
        check(any(line.strip() for line in screen.lines), "no closing line on the shell")
    # Leaving at a warning is a normal end: the unread settings are written.
    check(ctx.read("zorvad.cfg") == DEFAULT_SETTINGS, "zorvad.cfg after leaving at the warning")


def test_missing_device_from_the_environment_then_enter(ctx):
    # Enter goes on through the BIOS service; the menu comes up on COM2 as the switch says.
    with ctx.session(["-2"], env={"ZORVAD_COM2": MISSING, "ZORVAD_COM1": "sim"}) as s:
        check_blocked_screen(s, MISSING)
        s.keys("Enter")
        s.wait_for(lambda screen: screen.text_at(1, 25, HEADER) and screen.text_at(1, 70, "COM2 9600")
                   and screen.row(3).startswith(POLL_PROMPT), what="the main menu in BIOS mode")
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code")


def test_any_other_key_leaves(ctx):
    with ctx.session(["--com1=" + MISSING]) as s:
        check_blocked_screen(s, MISSING)
        s.type("x")
        check(s.wait_exit() == 0, "exit code after another key")


def test_menu_over_a_pty_twice(ctx):
    # The menu comes up on the pty with no warning; a second run on the same pty works once
    # the first has ended, so the device was let go.
    with SimProcess(ctx) as sim:
        for run in range(2):
            with ctx.session(["--com1=" + sim.link]) as s:
                screen = s.wait_for(lambda sc: sc.text_at(1, 25, HEADER) or blocked_shown(sc),
                                    what="the menu or a warning (run %d)" % (run + 1))
                check(not blocked_shown(screen), "run %d: port blocked:\n%s" % (run + 1, screen.dump()))
                s.keys("F10")
                check(s.wait_exit() == 0, "exit code")


def test_device_that_comes_after_the_blocked_screen_is_heard(ctx):
    # Enter goes on through the BIOS service with the device missing; once zorvad-sim makes it,
    # every controller on the line answers in the Poll mode, as with the device there at start,
    # whether the replies come at the wire's pace or each in one write, as a USB adapter hands
    # them over; and they go on answering, pass after pass.
    link = ctx.path("tty")
    ready = [arg for n in range(1, 17) for arg in ("--controller", "%d:plain,state=1" % n)]
    every_row_ready = lambda screen: all(screen.text_at(4 + n, 24, "Готовность") for n in range(1, 17))
    for adapter in ([], ["--chunk", "64", "--latency", "2"]):
        with ctx.session(["--com1=" + link]) as s:
            check_blocked_screen(s, link)
            s.keys("Enter")
            s.wait_text(HEADER, row=1, column=25)
            with SimProcess(ctx, ready + adapter) as sim:
                s.keys("Enter")  # the first item: the Poll mode
                s.wait_text(" Опрос ", row=4)
                s.wait_for(every_row_ready, timeout=30, what="every controller answering in BIOS mode %s" % adapter)
                asked = len(sim.requests())
                lost = []

                def passes_done():
                    screen = s.capture()
                    if not every_row_ready(screen):
                        lost.append(screen.dump())
                    return len(sim.requests()) >= asked + 48

                check(wait_until(passes_done, timeout=30), "three more poll passes")
                check(not lost, "a row lost its link %s:\n%s" % (adapter, lost[:1]))
                print("BIOS mode %s: %d replies of %d requests" % (adapter or "paced", len(sim.replies()),
                                                                    len(sim.requests())), flush=True)
                s.keys("F9")
                s.wait_text(HEADER, row=1, column=25)
                s.keys("F10")
                check(s.wait_exit() == 0, "exit code")


def test_second_instance_on_a_busy_port(ctx):
    # While one program holds the pty, another sees the port blocked and names the reason.
    with SimProcess(ctx) as sim:
        with ctx.session(["--com1=" + sim.link]) as first:
            first.wait_text(HEADER, row=1, column=25)
            with ctx.session(["--com1=" + sim.link]) as second:
                check_blocked_screen(second, sim.link)
                second.keys("Esc")
                check(second.wait_exit() == 0, "second: exit code")
            first.keys("F10")
            check(first.wait_exit() == 0, "first: exit code")


if __name__ == "__main__":
    run_tests([test_missing_device_then_esc, test_missing_device_from_the_environment_then_enter,
               test_any_other_key_leaves,
               test_menu_over_a_pty_twice, test_device_that_comes_after_the_blocked_screen_is_heard,
               test_second_instance_on_a_busy_port])
