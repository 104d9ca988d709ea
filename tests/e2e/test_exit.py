"""Leaving the program: F10, Ctrl-C, the help switch, and the settings file each way leaves."""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zorvad_tmux import DEFAULT_SETTINGS, check, run_tests, settings_bytes  # noqa: E402

HEADER = "Программа проверки КУ ТРК"
POLL_PROMPT = "Опрос состояния подключенных КУ ТРК, вывод доступной информации"
BREAK_TEXT = "Выход из программы по Ctrl-Break"

HELP_TEXT = ("\r\n\n zorvad.exe - программа проверки КУ ТРК"
             "\r\n\n zorvad.exe [-1|2, -9600|-4800|-2400|-19200, -m]"
             "\n -1 или -2   - использовать порт COM1 или COM2"
             "\n -19200,-9600,-4800 или -2400   - скорость обмена"
             "\n -m          - монохромный режим"
             "\n -?          - подсказка по ключам запуска программы"
             "\r\n ").encode("utf-8")


def wait_menu(s, port_text="COM1 9600", colours=False):
    return s.wait_for(lambda screen: screen.text_at(1, 25, HEADER) and screen.text_at(1, 70, port_text)
                      and screen.row(3).startswith(POLL_PROMPT), colours=colours,
                      what="the main menu with %s" % port_text)


def test_f10_writes_default_settings(ctx):
    with ctx.session(["--sim"]) as s:
        wait_menu(s)
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code")
        screen = s.wait_stable()
        s.check_terminal_restored()
        check(not screen.contains(HEADER), "the menu is still on the terminal:\n" + screen.dump())
        lines = [line for line in screen.lines if line.strip()]
        check(len(lines) >= 1 and lines[0].startswith(" ") and lines[0].strip(),
              "no closing line on the shell:\n" + screen.dump())
        check(ctx.exists("zorvad.cfg"), "zorvad.cfg not written")
        data = ctx.read("zorvad.cfg")
        check(data == DEFAULT_SETTINGS, "zorvad.cfg holds %s" % data.hex(" "))
        leftovers = [n for n in os.listdir(ctx.dir) if n.startswith("zorvad") and n != "zorvad.cfg"]
        check(not leftovers, "files left beside the settings: %s" % leftovers)
        s.check_shell_uses_every_row()


def test_ctrl_c_leaves_with_code_1(ctx):
    with ctx.session(["--sim"]) as s:
        wait_menu(s)
        s.keys("CtrlC")
        check(s.wait_exit() == 1, "exit code after Ctrl-C")
        screen = s.wait_text(BREAK_TEXT, timeout=2)
        s.check_terminal_restored()
        check(not screen.contains(HEADER), "the menu is still on the terminal:\n" + screen.dump())
        check(not ctx.exists("zorvad.cfg"), "zorvad.cfg written after Ctrl-Break")
        s.check_shell_uses_every_row()


def test_ctrl_c_in_the_help_window(ctx):
    # Ctrl-Break is handled wherever the program waits, not only in the menu loop.
    with ctx.session(["--sim"]) as s:
        wait_menu(s)
        s.keys("F1")
        s.wait_text(" Помощь ", row=4)
        s.keys("CtrlC")
        check(s.wait_exit() == 1, "exit code after Ctrl-C in the help")
        check(not ctx.exists("zorvad.cfg"), "zorvad.cfg written after Ctrl-Break")


def test_termination_signals(ctx):
    # SIGTERM and SIGHUP end the program as Ctrl-Break does: terminal restored, no file, code 1.
    for sig in (signal.SIGTERM, signal.SIGHUP):
        with ctx.session(["--sim"]) as s:
            wait_menu(s)
            os.kill(s.program_pid(), sig)
            check(s.wait_exit() == 1, "exit code after %s" % sig.name)
            s.wait_stable()
            s.check_terminal_restored()
            check(not s.capture().contains(HEADER), "the menu is still on the terminal after %s" % sig.name)
            check(not ctx.exists("zorvad.cfg"), "zorvad.cfg written after %s" % sig.name)
            s.check_shell_uses_every_row()


def test_fatal_signals_give_the_terminal_back(ctx):
    # A crash skips the orderly end; the last-resort restore still leaves the terminal whole.
    for sig in (signal.SIGSEGV, signal.SIGABRT):
        with ctx.session(["--sim"]) as s:
            wait_menu(s)
            os.kill(s.program_pid(), sig)
            check(s.wait_exit() != 0, "exit code 0 after %s" % sig.name)
            s.wait_stable()
            s.check_terminal_restored()
            s.check_shell_uses_every_row()


def test_signals_ignored_by_the_parent_stay_ignored(ctx):
    # Started with these signals ignored (a shell's background job, nohup), the program lives on
    # through them, its screen and terminal modes untouched.
    names = ("QUIT", "HUP", "INT", "TERM")
    with ctx.session(["--sim"], ignored_signals=names) as s:
        wait_menu(s)
        pid = s.program_pid()
        for name in names:
            os.kill(pid, getattr(signal, "SIG" + name))
        time.sleep(0.3)
        check(s.exit_code() is None, "ended by an ignored signal, code %s" % s.exit_code())
        state = s.pane_state()
        check(state["alternate_on"] == 1 and state["cursor_flag"] == 0, "the terminal was given back: %s" % state)
        s.keys("F1")
        s.wait_text(" Помощь ", row=4)
        s.keys("Esc", "F10")
        check(s.wait_exit() == 0, "exit code")
        s.check_terminal_restored()


def test_switches_override_a_valid_file_for_one_run(ctx):
    original = settings_bytes(port=0, speed=3, price=1234)
    ctx.write("zorvad.cfg", original)
    before = os.stat(ctx.path("zorvad.cfg")).st_mtime_ns
    with ctx.session(["--sim", "-2", "-4800", "-m"]) as s:
        screen = wait_menu(s, "COM2 4800", colours=True)
        # Monochrome: the header's blue background becomes black, selected item black on grey.
        check(screen.cell(1, 25).bg == 0, "header background %s on the monochrome map" % screen.cell(1, 25).bg)
        check(screen.cell(1, 25).fg == 15, "header text colour %d" % screen.cell(1, 25).fg)
        check((screen.cell(2, 2).fg, screen.cell(2, 2).bg) == (0, 7), "selected item colours")
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code")
    check(ctx.read("zorvad.cfg") == original, "zorvad.cfg changed: %s" % ctx.read("zorvad.cfg").hex(" "))
    check(os.stat(ctx.path("zorvad.cfg")).st_mtime_ns == before, "zorvad.cfg rewritten")


def test_file_settings_show_in_the_header(ctx):
    ctx.write("zorvad.cfg", settings_bytes(port=1, speed=3))
    with ctx.session(["--sim"]) as s:
        wait_menu(s, "COM2 19200")
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code")


def test_invalid_file_is_replaced_at_exit(ctx):
    # Wrong version in the signature: the defaults (and the switches) rule, and the file is rewritten.
    ctx.write("zorvad.cfg", b"ZORVAD_1.0\0" + DEFAULT_SETTINGS[11:])
    with ctx.session(["--sim", "-2400"]) as s:
        wait_menu(s, "COM1 2400")
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code")
    check(ctx.read("zorvad.cfg") == settings_bytes(speed=2),
          "zorvad.cfg holds %s" % ctx.read("zorvad.cfg").hex(" "))


def test_settings_file_that_is_no_file_neither_blocks_nor_is_replaced(ctx):
    # A named pipe in the file's place must not hold the start, and stays what it is.
    import stat
    os.mkfifo(ctx.path("zorvad.cfg"))
    with ctx.session(["--sim", "-2"]) as s:
        wait_menu(s, "COM2 9600")
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code")
    check(stat.S_ISFIFO(os.lstat(ctx.path("zorvad.cfg")).st_mode), "the named pipe was replaced")


def test_help_switch_without_a_terminal(ctx):
    for args in (["-?"], ["/h"], ["-H"], ["-2", "-?", "-d"], ["--sim", "/?"]):
        result = subprocess.run([ctx.zorvad] + args, cwd=ctx.dir, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=10,
                                env=dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8"))
        check(result.returncode == 0, "%s: exit code %d, stderr %r" % (args, result.returncode, result.stderr))
        check(result.stdout == HELP_TEXT, "%s: standard output %r" % (args, result.stdout))
        check(b"\x1b" not in result.stdout + result.stderr, "%s: terminal sequences written" % args)
        check(not ctx.exists("zorvad.cfg"), "%s: zorvad.cfg written" % args)


def test_terminal_that_cannot_show_the_screen(ctx):
    # TERM=dumb: a message naming the terminal and what it lacks, code 1, nothing drawn.
    with ctx.session(["--sim"], env={"TERM": "dumb"}) as s:
        check(s.wait_exit() == 1, "exit code with TERM=dumb")
        screen = s.wait_stable()
        found = screen.find('zorvad: терминал "dumb" не может показать программу')
        check(found is not None and "нет адресации курсора" in "".join(screen.lines),
              "no clear message:\n" + screen.dump())
        check(not screen.contains("КУ ТРК"), "something was drawn:\n" + screen.dump())
        s.check_terminal_restored()
        check(not ctx.exists("zorvad.cfg"), "zorvad.cfg written")
    # The help switch needs no terminal at all.
    result = subprocess.run([ctx.zorvad, "-?"], cwd=ctx.dir, stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=10, env=dict(os.environ, TERM="dumb", LANG="C.UTF-8"))
    check(result.returncode == 0 and result.stdout == HELP_TEXT and not result.stderr,
          "help with TERM=dumb: code %d, %r" % (result.returncode, result.stderr))


def test_no_terminal_is_refused_clearly(ctx):
    # Without a terminal the program cannot show its screen: it must say so and end, not hang.
    started = time.monotonic()
    result = subprocess.run([ctx.zorvad, "--sim"], cwd=ctx.dir, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=10, env=dict(os.environ, TERM="xterm-256color"))
    check(time.monotonic() - started < 5, "took too long")
    check(result.returncode == 1, "exit code %d without a terminal" % result.returncode)
    check("нужен терминал" in result.stderr.decode("utf-8", "replace"), "no message on standard error")
    check(not ctx.exists("zorvad.cfg"), "zorvad.cfg written")


if __name__ == "__main__":
    run_tests([test_f10_writes_default_settings, test_ctrl_c_leaves_with_code_1,
               test_ctrl_c_in_the_help_window, test_termination_signals,
               test_fatal_signals_give_the_terminal_back, test_signals_ignored_by_the_parent_stay_ignored,
               test_switches_override_a_valid_file_for_one_run,
               test_file_settings_show_in_the_header, test_invalid_file_is_replaced_at_exit,
               test_settings_file_that_is_no_file_neither_blocks_nor_is_replaced,
               test_help_switch_without_a_terminal, test_terminal_that_cannot_show_the_screen,
               test_no_terminal_is_refused_clearly])
