#!/usr/bin/env python3
"""The Windows programs under Wine: zorvad.exe in an 80x25 tmux pane (Wine's console on the pane's
terminal) and zorvad-cli.exe, on a COM port that is a link in the Wine prefix's dosdevices folder to
the pty of the Linux zorvad-sim; and zorvad-sim.exe on a COM port that is a pty this script speaks on.

    wine_e2e.py --zorvad build-windows/zorvad.exe --sim build/zorvad-sim --prefix build-windows/wine

COM1..COM4 may be made anew by Wine when it starts, so the line is COM5. The prefix's wineserver is
stopped before a link changes and when the run ends. Wine runs with the home and the overrides that
windows-test.sh gives it (tools/windows/wine-box.sh); the tests of Cyrillic paths run it in a Russian
locale (ANSI code page 1251).
"""

import argparse
import os
import select
import subprocess
import sys
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import processes  # noqa: E402
import zorvad_tmux  # noqa: E402
from test_port import SimProcess  # noqa: E402
from zorvad_tmux import check, run_tests  # noqa: E402

HEADER = "Программа проверки КУ ТРК"
PORT = "COM5"
WHITE, BLUE, BLACK = 15, 1, 0

PREFIX = None
CLI = None
SIM = None
LINUX_CLI = None


def box_env():
    """What Wine runs with: the prefix, no menu builder, and the home windows-test.sh gives it (a
    folder under the build folder), so that nothing lands in the developer's own."""
    env = {"WINEPREFIX": PREFIX, "WINEDEBUG": "-all",
           "WINEDLLOVERRIDES": os.environ.get("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d")}
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def wine_env():
    env = dict(os.environ)
    env.update(box_env())
    return env


def stop_wineserver():
    subprocess.run(["wineserver", "-k"], env=wine_env(), capture_output=True, timeout=30)
    subprocess.run(["wineserver", "-w"], env=wine_env(), capture_output=True, timeout=30)


def link_port(name, target):
    """COM`name` is `target` (a pty or a link to one) from the next Wine start on."""
    stop_wineserver()
    link = os.path.join(PREFIX, "dosdevices", name.lower())
    if os.path.lexists(link):
        os.unlink(link)
    if target is not None:
        os.symlink(target, link)


def wine_session(ctx, args, width=zorvad_tmux.WIDTH, height=zorvad_tmux.HEIGHT):
    env = box_env()
    return zorvad_tmux.Session(["wine", ctx.zorvad] + list(args), ctx.dir, env, width=width, height=height)


def row_of(n):
    return 4 + n


def open_poll_mode(s):
    """Enter on the menu's first item until the Poll mode's frame is drawn: on a busy machine Wine's
    console can lose a key typed while the program is still setting up its input. A key it took is
    never pressed twice: the next Enter is sent only while the menu alone is still on the screen."""
    for attempt in range(3):
        s.keys("Enter")
        try:
            return s.wait_text("═ Опрос ═", row=4, column=2, timeout=10)
        except zorvad_tmux.Failure:
            if attempt == 2 or s.capture().contains("Опрос ═"):
                raise


def test_menu_poll_and_commands_modes_on_a_com_port(ctx):
    with SimProcess(ctx, ["--controller", "1:plain", "--controller", "3:vegur30,state=1"]) as sim:
        link_port(PORT, sim.link)
        with wine_session(ctx, ["--com1=" + PORT]) as s:
            screen = s.wait_text(HEADER, row=1, column=25, timeout=30, colours=True)
            check(screen.text_at(2, 2, "Опрос  Прогон  Команды  Настройка  Помощь  Выход"), screen.dump())
            check(screen.text_at(1, 70, "COM1 9600"), screen.dump())
            open_poll_mode(s)
            screen = s.wait_for(lambda sc: sc.text_at(row_of(16), 24, "Нет связи"), timeout=30, colours=True,
                                what="all 16 rows of the Poll mode")
            check(screen.text_at(row_of(1), 3, " 1   0.000    8.00   Сброс (дозы нет)"), screen.dump())
            check(screen.text_at(row_of(2), 3, " 2                   Нет связи"), screen.dump())
            check(screen.text_at(row_of(3), 24, "Готовность"), screen.dump())
            check(screen.text_at(4, 2, "═ Опрос ═"), "frame: %r" % screen.row(4))
            check(screen.colours_are(row_of(1), 5, WHITE, BLACK), "selected row: %r" % screen.cell(row_of(1), 5))
            check(screen.colours_are(row_of(3), 5, WHITE, BLUE), "list row: %r" % screen.cell(row_of(3), 5))
            s.keys("F9")
            s.wait_text(" Опрос ", row=2, column=1, timeout=10)
            # The Commands mode: a Test of controller 3 shows its request and its reply.
            s.keys("Right", "Right", "Enter")
            s.wait_text(" Выбор команды ", row=4, column=55, timeout=10)
            s.wait_text("Готовность", row=7, column=24, timeout=30)
            s.type("3")
            s.type("т")
            screen = s.wait_text(">01,30,33,34,02,30,30,30,38", row=7, column=8, timeout=10)
            check(screen.text_at(9, 8, "<01,30,33,34,02"), "reply line: %r" % screen.row(9))
            check(screen.text_at(11, 8, "Состояние ТРК: Готовность к пуску"), screen.dump())
            s.keys("Esc")
            s.wait_for(lambda sc: not sc.contains("Команда КУ ТРК"), timeout=10, what="the window closed")
            s.keys("F10")
            check(s.wait_exit(timeout=20) == 0, "exit code")
    check(ctx.exists("zorvad.cfg"), "the settings file is in the working folder")
    check(len(ctx.read("zorvad.cfg")) == 27, "27 bytes")


def test_ctrl_c_is_ctrl_break(ctx):
    link_port(PORT, None)
    with wine_session(ctx, ["--sim"]) as s:
        s.wait_text(HEADER, row=1, column=25, timeout=30)
        s.keys("CtrlC")
        check(s.wait_exit(timeout=20) == 1, "Ctrl-Break ends with 1")
        screen = s.capture()
        check(screen.contains("Выход из программы по Ctrl-Break"), screen.dump())
    check(not ctx.exists("zorvad.cfg"), "Ctrl-Break writes no settings")


def test_a_console_too_small_that_cannot_grow_shows_the_notice(ctx):
    # Wine's console on a terminal cannot be made larger than the terminal.
    link_port(PORT, None)
    with wine_session(ctx, ["--sim"], width=60, height=20) as s:
        s.wait_text("ZORVAD: нужен терминал не меньше 80×25, сейчас 60×20.", row=1, column=1, timeout=30)
        # (Wine's console on a terminal never learns that the terminal grew: the way back to the
        # screen is the unit tests' renderer.)
        s.keys("CtrlC")
        check(s.wait_exit(timeout=20) == 1, "Ctrl-Break ends with 1")


def test_no_console_is_a_clear_message_and_no_hang(ctx):
    # Standard output a pipe: there is no console to show the screen on, as with no terminal on Linux.
    run = subprocess.run(["wine", ctx.zorvad, "--sim"], env=wine_env(), cwd=ctx.dir, stdin=subprocess.DEVNULL,
                         capture_output=True, timeout=60)
    check(run.returncode == 1, "exit code %d" % run.returncode)
    check("для экрана нужна консоль".encode() in run.stderr, "said: %r" % run.stderr)


# A port that cannot be used: the port-blocked screen names it and the reason on row 24.
BLOCKED = [
    ("a missing port", "COM7", "COM7: нет такого порта"),
    ("a device that is no port", "NUL", "NUL: не последовательный порт"),
]


def test_a_port_that_cannot_be_used_is_named_with_its_reason(ctx):
    link_port(PORT, None)
    for what, name, reason in BLOCKED:
        with wine_session(ctx, ["--com1=" + name]) as s:
            screen = s.wait_for(lambda sc: sc.contains(reason), timeout=30, what="%s: %r" % (what, reason))
            check(reason in screen.row(24), "%s on row 24: %r" % (what, screen.row(24)))
            s.keys("Esc")
            check(s.wait_exit(timeout=20) is not None, what)


def test_rows_go_silent_and_come_back_with_the_adapter(ctx):
    link = ctx.path("tty")
    link_port(PORT, link)
    sim = SimProcess(ctx, ["--controller", "1:plain"])
    try:
        with wine_session(ctx, ["--com1=" + PORT]) as s:
            s.wait_text(HEADER, row=1, column=25, timeout=30)
            open_poll_mode(s)
            s.wait_text("Сброс (дозы нет)", row=row_of(1), column=24, timeout=30)
            sim.stop()  # the adapter pulled out
            s.wait_text("Нет связи", row=row_of(1), column=24, timeout=30)
            sim = SimProcess(ctx, ["--controller", "1:plain"])  # and put back
            s.wait_text("Сброс (дозы нет)", row=row_of(1), column=24, timeout=30)
            s.keys("F9")
            s.wait_text(" Опрос ", row=2, column=1, timeout=10)
            s.keys("F10")
            check(s.wait_exit(timeout=20) == 0, "exit code")
    finally:
        sim.stop()


def run_cli(args, device):
    return subprocess.run(["wine", CLI, "--device", device] + args, env=wine_env(), capture_output=True,
                          timeout=120)


def test_cli_scan_and_send_print_what_the_linux_client_prints(ctx):
    with SimProcess(ctx, ["--controller", "1:plain", "--controller", "3:vegur30,state=1"]) as sim:
        link_port(PORT, sim.link)
        for args in (["scan", "1-4"], ["send", "3", "test"]):
            windows = run_cli(args, PORT)
            linux = subprocess.run([LINUX_CLI, "--device", sim.link] + args, capture_output=True, timeout=120)
            check(windows.returncode == linux.returncode, "%s: exit %d, on Linux %d" % (args, windows.returncode,
                                                                                     linux.returncode))
            check(windows.stdout == linux.stdout, "%s: output to a pipe in UTF-8, as on Linux:\n%s\n---\n%s" % (
                args, windows.stdout.decode("utf-8", "replace"), linux.stdout.decode("utf-8", "replace")))
        check("Сброс (дозы нет)".encode() in run_cli(["scan", "1"], PORT).stdout, "Cyrillic in UTF-8")
    missing = run_cli(["scan"], "COM7")
    check(missing.returncode != 0 and "COM7" in missing.stderr.decode("utf-8", "replace"), "a missing port")
    # No gateway on Windows: said as such, not as a build that lacked a Linux package.
    gateway = run_cli(["watch", "1", "--count", "1", "--mqtt", "mqtt://127.0.0.1"], "sim")
    said = gateway.stderr.decode("utf-8", "replace")
    check(gateway.returncode == 2 and "Windows" in said and "libmosquitto" not in said, "--mqtt on Windows: " + said)


def test_cli_on_several_com_ports_tags_each_lines_rows_and_ends_with_the_worst_code(ctx):
    # Controller 1 answers on the first line only: one line ends well, the other with no link.
    with SimProcess(ctx, ["--controller", "1:plain"]) as first, \
            SimProcess(ctx, ["--controller", "3:vegur30,state=1"], name="2") as second:
        lines = [(PORT, first.link), ("COM6", second.link)]
        try:
            for device, link in lines:
                link_port(device, link)
            for args in (["scan", "1"], ["--json", "scan", "1"]):
                windows = subprocess.run(["wine", CLI, "--devices", ",".join(d for d, _ in lines)] + args,
                                         env=wine_env(), capture_output=True, timeout=120)
                out = windows.stdout.decode("utf-8", "replace").splitlines()
                codes = []
                for device, link in lines:
                    linux = subprocess.run([LINUX_CLI, "--device", link] + args, capture_output=True, timeout=120)
                    codes.append(linux.returncode)
                    expected = [tag_line(device, row) for row in linux.stdout.decode("utf-8").splitlines()]
                    got = [row for row in out if row.startswith(tags(device))]
                    check(got == expected, "%s: %s's rows, tagged, in order:\n%s\n---\n%s" % (
                        args, device, "\n".join(got), "\n".join(expected)))
                untagged = [row for row in out if not any(row.startswith(tags(d)) for d, _ in lines)]
                check(not untagged, "%s: rows with no line: %s" % (args, untagged))
                check(len(set(codes)) > 1 and windows.returncode == max(codes),
                      "%s: exit %d, the lines' own %s" % (args, windows.returncode, codes))
            # A line that cannot be opened says so on the error stream, under its name.
            windows = subprocess.run(["wine", CLI, "--devices", PORT + ",COM7", "scan", "1"], env=wine_env(),
                                     capture_output=True, timeout=120)
            err = windows.stderr.decode("utf-8", "replace").splitlines()
            check(windows.returncode == 3 and any(row.startswith("COM7: ") and "COM7" in row[6:] for row in err)
                  and windows.stdout.decode("utf-8").startswith(PORT + ": "),
                  "a missing port among the lines: exit %d\n%s" % (windows.returncode, "\n".join(err)))
            check(any(row == "zorvad-cli: линия COM7 завершилась с кодом 3" for row in err),
                  "the line that ended badly is named: %s" % err)
        finally:
            link_port("COM6", None)


def test_ctrl_c_stops_every_line_the_orderly_way(ctx):
    # The console gives each line's process the Ctrl-C: each resets its controller and reports;
    # the client that merges them lives on to pass that on.
    with SimProcess(ctx, ["--controller", "1:plain"]) as first, \
            SimProcess(ctx, ["--controller", "1:plain"], name="2") as second:
        try:
            link_port(PORT, first.link)
            link_port("COM6", second.link)
            env = box_env()
            with zorvad_tmux.Session(["wine", CLI, "--devices", PORT + ",COM6", "run", "1"], ctx.dir, env) as s:
                s.wait_for(lambda sc: sc.contains(PORT + ": ") and sc.contains("COM6: "), timeout=30,
                           what="both lines running")
                s.keys("CtrlC")
                code = s.wait_exit(timeout=30)
                screen = s.capture()
                check(code == 0 and screen.contains("Линия: Адр Циклы Шаг дозы Ошибки Состояние"),
                      "exit %d:\n%s" % (code, screen.dump()))
                for device in (PORT, "COM6"):
                    check(any(row.startswith(device + ":   1 ") and row.rstrip().endswith("Сброс (дозы нет)")
                              for row in screen.lines), "%s's summary row:\n%s" % (device, screen.dump()))
        finally:
            link_port("COM6", None)


def tags(device):
    return (device + ": ", '{"line":"%s"' % device)


def tag_line(device, row):
    """A line's output row as the several-line client prints it."""
    if row.startswith("{"):
        return '{"line":"%s"%s%s' % (device, "," if row[1:2] not in ("}", "") else "", row[1:])
    return device + ": " + row


# A status request to controller 1 and the reply the default line's plain controller gives.
REQUEST_1 = bytes.fromhex("01 30 31 54 02 30 30 30 38 30 30 30 30 30 30 30 30 30 30 30 30 03 5C")
REPLY_1 = bytes.fromhex("01 30 31 54 02 30 30 30 38 30 30 30 30 30 30 30 30 30 32 30 35 03 5B")


def test_the_simulator_serves_a_com_port(ctx):
    master, slave = os.openpty()
    tty.setraw(master)
    tty.setraw(slave)
    try:
        link_port("COM6", os.ttyname(slave))
        sim = subprocess.Popen(["wine", SIM, "--device", "COM6"], env=wine_env(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            reply = b""
            deadline = time.monotonic() + 30
            # The request again until the simulator is up and answers it.
            while reply != REPLY_1 and time.monotonic() < deadline:
                os.write(master, REQUEST_1)
                reply = b""
                until = time.monotonic() + 1.0
                while len(reply) < len(REPLY_1) and time.monotonic() < until:
                    ready, _, _ = select.select([master], [], [], 0.1)
                    if ready:
                        reply += os.read(master, 64)
            check(reply == REPLY_1, "zorvad-sim.exe on COM6 answered %s" % reply.hex(" "))
        finally:
            processes.stop(sim, timeout=10)
    finally:
        link_port("COM6", None)
        os.close(master)
        os.close(slave)


# What the help of a Windows program may not speak of: Linux's devices, terminal and signals.
LINUX_WORDS = ["/dev/", "TERM", "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT", "--pty", "--tap", "терминал", "pty"]


def test_help_speaks_of_com_ports_the_console_and_ctrl_break(ctx):
    for program in (ctx.zorvad, CLI, SIM):
        run = subprocess.run(["wine", program, "--help"], env=wine_env(), capture_output=True, timeout=60)
        text = run.stdout.decode("utf-8")
        name = os.path.basename(program)
        check(run.returncode == 0 and "COM-порт" in text and "Ctrl-C" in text, "%s --help:\n%s" % (name, text))
        check("Ctrl-Break" in text and "закрыт" in text and "окна консоли" in text, "%s: how it ends:\n%s" % (name, text))
        said = [w for w in LINUX_WORDS if w in text]
        check(not said, "%s --help speaks of %s:\n%s" % (name, said, text))


def russian_env(ctx):
    """Wine in a Russian locale: the ANSI code page 1251, which holds Cyrillic but not UTF-8. glibc's
    ru_RU.UTF-8 is made for the test in the build folder if the system has none."""
    locales = os.path.join(os.path.dirname(PREFIX), "locale")
    if not os.path.isdir(os.path.join(locales, "ru_RU.UTF-8")):
        os.makedirs(locales, exist_ok=True)
        subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", os.path.join(locales, "ru_RU.UTF-8")],
                       check=True, capture_output=True, timeout=120)
    env = wine_env()
    env.update(LOCPATH=locales, LC_ALL="ru_RU.UTF-8", LANG="ru_RU.UTF-8")
    return env


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def test_a_cyrillic_path_and_variable_reach_windows_whole_in_a_russian_locale(ctx):
    folder = ctx.path("Нет")
    os.makedirs(folder, exist_ok=True)
    stop_wineserver()
    env = russian_env(ctx)
    try:
        code_page = subprocess.run(["wine", "cmd", "/c", "chcp"], env=env, capture_output=True, timeout=60)
        check("Активная кодовая страница" in code_page.stdout.decode("cp866", "replace"),
              "a Russian Wine: %r" % code_page.stdout)
        pcap = os.path.join(folder, "x.pcap")
        run = subprocess.run(["wine", CLI, "--pcap", windows_path(pcap), "--device", "sim", "send", "3", "test"],
                             env=env, capture_output=True, timeout=120)
        check(run.returncode == 0, "exit %d: %s" % (run.returncode, run.stderr.decode("utf-8", "replace")))
        with open(pcap, "rb") as f:
            check(f.read(4) == bytes.fromhex("d4c3b2a1"), "the pcap file in the Cyrillic folder")
        # A folder that is not there: the path in the message as it was given, the reason in Russian.
        missing = windows_path(ctx.path("Нету")) + "\\x.pcap"
        run = subprocess.run(["wine", CLI, "--pcap", missing, "--device", "sim", "send", "3", "test"],
                             env=env, capture_output=True, timeout=120)
        said = run.stderr.decode("utf-8", "replace")
        check(run.returncode == 3 and "файл pcap %s не открывается: нет такой папки" % missing in said, said)
        # The environment too: the device named by a variable, shown as it was set.
        env["ZORVAD_COM1"] = "Порт"
        run = subprocess.run(["wine", CLI, "scan", "1"], env=env, capture_output=True, timeout=120)
        said = run.stderr.decode("utf-8", "replace")
        check(run.returncode == 3 and "устройство Порт не открывается: нет такого порта" in said, said)
    finally:
        stop_wineserver()


def test_the_reasons_are_the_programs_own_russian_texts(ctx):
    link_port(PORT, None)
    os.makedirs(ctx.path("folder"), exist_ok=True)
    cases = [
        ("a missing port", [CLI, "--device", "COM7", "scan", "1"], "устройство COM7 не открывается: нет такого порта"),
        ("a missing folder", [CLI, "--device", "sim", "--pcap", windows_path(ctx.path("no/x.pcap")), "scan", "1"],
         "не открывается: нет такой папки"),
        ("a folder for a file", [CLI, "--device", "sim", "--pcap", windows_path(ctx.path("folder")), "scan", "1"],
         "не открывается: не обычный файл"),
        ("the simulator on a missing port", [SIM, "--device", "COM9"], "zorvad-sim: COM9: нет такого порта"),
        ("the simulator without a port", [SIM], "zorvad-sim: в Windows нет pty: имитатору нужен COM-порт"),
    ]
    for what, args, reason in cases:
        run = subprocess.run(["wine"] + args, env=wine_env(), stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=120)
        said = run.stderr.decode("utf-8", "replace")
        check(run.returncode != 0 and reason in said, "%s: exit %d, said %r" % (what, run.returncode, said))


TESTS = [
    test_help_speaks_of_com_ports_the_console_and_ctrl_break,
    test_a_cyrillic_path_and_variable_reach_windows_whole_in_a_russian_locale,
    test_the_reasons_are_the_programs_own_russian_texts,
    test_menu_poll_and_commands_modes_on_a_com_port,
    test_ctrl_c_is_ctrl_break,
    test_a_console_too_small_that_cannot_grow_shows_the_notice,
    test_no_console_is_a_clear_message_and_no_hang,
    test_a_port_that_cannot_be_used_is_named_with_its_reason,
    test_rows_go_silent_and_come_back_with_the_adapter,
    test_cli_scan_and_send_print_what_the_linux_client_prints,
    test_cli_on_several_com_ports_tags_each_lines_rows_and_ends_with_the_worst_code,
    test_ctrl_c_stops_every_line_the_orderly_way,
    test_the_simulator_serves_a_com_port,
]


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--linux-cli", required=True)
    known, rest = parser.parse_known_args()
    PREFIX = os.path.abspath(known.prefix)
    CLI = os.path.abspath(known.cli)
    SIM = os.path.join(os.path.dirname(CLI), "zorvad-sim.exe")
    LINUX_CLI = os.path.abspath(known.linux_cli)
    sys.argv = [sys.argv[0]] + rest
    try:
        run_tests(TESTS, __doc__)
    finally:
        link_port(PORT, None)
        stop_wineserver()
