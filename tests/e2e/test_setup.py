"""The Setup mode in a real 80x25 terminal: new speed and price saved and read again, a new port
opened on its device at the new speed, and a new port whose device cannot be had."""

import os
import sys
import termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_port import blocked_shown, check_blocked_screen  # noqa: E402
from zorvad_tmux import SimProcess, Skip, check, run_tests, settings_bytes  # noqa: E402

HEADER = "Программа проверки КУ ТРК"
MISSING = "/nonexistent/ttyUSB9"


def menu_with(port_and_speed):
    def shown(screen):
        return (screen.text_at(1, 25, HEADER) and screen.text_at(1, 70, port_and_speed)
                and screen.text_at(2, 1, " Опрос "))
    return shown


def check_saved(ctx, expected):
    """zorvad.cfg holds `expected` (settings_bytes)."""
    saved = ctx.read("zorvad.cfg")
    check(saved == expected, "zorvad.cfg: %r" % saved)


def enter_setup(s, header="COM1 9600"):
    s.wait_for(menu_with(header), what="the main menu with %s" % header)
    s.keys("Down", "Down", "Down", "Enter")
    s.wait_for(lambda sc: sc.text_at(4, 3, " Настройка ") and sc.text_at(7, 4, "Последовательный порт"),
               what="the Setup window")


def test_speed_and_price_are_saved_and_read_at_the_next_start(ctx):
    with ctx.session(["--sim"]) as s:
        enter_setup(s)
        s.keys("Down", "Enter")
        s.wait_text("  4800 ", row=8, column=30)
        s.keys("End", "Up", "Enter")
        s.wait_text("Введите цену: ", row=7, column=10)
        s.keys("BSpace", "BSpace", "BSpace", "BSpace")
        s.type("12,5")
        s.keys("Enter")
        screen = s.wait_text("12.50", row=14, column=55, colours=True)
        check(not screen.contains("Введена неправильная цена"), "a warning for 12,5")
        s.keys("F9")
        s.wait_for(menu_with("COM1 4800"), what="the header with the new speed")
        s.quit_with_f10()
    check_saved(ctx, settings_bytes(speed=1, price=1250))

    with ctx.session(["--sim"]) as s:
        enter_setup(s, "COM1 4800")
        screen = s.wait_text("12.50", row=14, column=55)
        check(screen.text_at(8, 30, "  4800 "), "speed on the second start: %r" % screen.row(8))
        s.keys("Esc")
        s.wait_for(menu_with("COM1 4800"), what="the menu after Esc")
        s.quit_with_f10("exit code of the second run")
    check(ctx.read("zorvad.cfg") == settings_bytes(speed=1, price=1250), "zorvad.cfg after the second run")


def test_by_mouse_a_double_press_runs_an_item_and_a_press_on_the_bar_applies(ctx):
    with ctx.session(["--sim"]) as s:
        enter_setup(s)
        s.click(40, 8, presses=2)
        s.wait_text("  4800 ", row=8, column=30)
        s.click(40, 17)  # selects the monochrome item only
        screen = s.wait_for(lambda sc: sc.cell(17, 31).bg == 0, colours=True, what="item 7 selected")
        check(screen.text_at(17, 30, "[ ]"), "a single press ran item 7: %r" % screen.row(17))
        s.click(3, 2)  # " Опрос " on the menu bar: applied, and the menu selects that item
        s.wait_for(menu_with("COM1 4800"), what="the menu after the press on its bar")
        s.quit_with_f10()
    check_saved(ctx, settings_bytes(speed=1))


def test_a_rejected_price_is_reported(ctx):
    with ctx.session(["--sim"]) as s:
        enter_setup(s)
        s.keys("End", "Up", "Enter")
        s.wait_text("Введите цену: ", row=7, column=10)
        s.keys("BSpace", "BSpace", "BSpace", "BSpace")
        s.type("8a")
        s.keys("Enter")
        s.wait_text("Введена неправильная цена. Будет использовано 0.00", row=9, column=10)
        s.keys("Enter")
        s.wait_text("0.00 ", row=14, column=55)
        s.keys("F9")
        s.wait_for(menu_with("COM1 9600"), what="the menu")
        s.quit_with_f10()
    check_saved(ctx, settings_bytes(price=0))


def test_a_new_port_without_its_device_then_enter(ctx):
    with ctx.session(["--com1=sim", "--com2=" + MISSING]) as s:
        enter_setup(s)
        s.keys("Enter")
        s.wait_text(" COM2 ", row=7, column=30)
        s.keys("F9")
        check_blocked_screen(s, MISSING)
        s.keys("Enter")
        s.wait_for(menu_with("COM2 9600"), what="the menu on COM2 in BIOS mode")
        s.quit_with_f10()
    check_saved(ctx, settings_bytes(port=1))


def test_a_new_port_without_its_device_then_esc(ctx):
    ctx.write("zorvad.cfg", settings_bytes())
    with ctx.session(["--com1=sim"], env={"ZORVAD_COM2": MISSING}) as s:
        enter_setup(s)
        s.keys("Enter", "End", "Enter", "F9")
        check_blocked_screen(s, MISSING)
        s.keys("Esc")
        check(s.wait_exit() == 0, "exit code after Esc")
        s.check_terminal_restored()
    check(ctx.read("zorvad.cfg") == settings_bytes(), "the file read at start stays as it was")


def pty_speed(path):
    """The line speed the program set on the pty, or None when the pty will not let us look."""
    try:
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError:
        return None  # held exclusively by the program, as it should be for anyone but root
    try:
        return termios.tcgetattr(fd)[5]
    finally:
        os.close(fd)


def test_a_new_port_opens_its_device_at_the_new_speed(ctx):
    with SimProcess(ctx, ["--baud", "19200"]) as sim:
        with ctx.session(["--com1=sim", "--com2=" + sim.link]) as s:
            enter_setup(s)
            s.keys("Enter", "Down", "Enter", "Enter", "Enter")
            s.wait_text(" 19200 ", row=8, column=30)
            s.keys("F9")
            screen = s.wait_for(lambda sc: menu_with("COM2 19200")(sc) or blocked_shown(sc),
                                what="the menu with COM2 19200")
            check(not blocked_shown(screen), "the pty was reported blocked:\n" + screen.dump())
            speed = pty_speed(sim.link)
            if speed is not None:
                check(speed == termios.B19200, "the pty runs at %r, not 19200 baud" % speed)
            s.quit_with_f10()
    check_saved(ctx, settings_bytes(port=1, speed=3))


def test_a_new_port_held_by_another_program(ctx):
    with SimProcess(ctx) as sim:
        with ctx.session(["--com1=" + sim.link]) as holder:
            holder.wait_for(menu_with("COM1 9600"), what="the first program's menu")
            with ctx.session(["--com1=sim", "--com2=" + sim.link]) as s:
                enter_setup(s)
                s.keys("Enter", "F9")
                screen = check_blocked_screen(s, sim.link)
                check("занято другой программой" in screen.row(24), "the reason: %r" % screen.row(24))
                s.keys("Esc")
                check(s.wait_exit() == 0, "exit code")
            holder.quit_with_f10("the first program's exit code")


if __name__ == "__main__":
    run_tests([test_speed_and_price_are_saved_and_read_at_the_next_start,
               test_by_mouse_a_double_press_runs_an_item_and_a_press_on_the_bar_applies,
               test_a_rejected_price_is_reported,
               test_a_new_port_without_its_device_then_enter, test_a_new_port_without_its_device_then_esc,
               test_a_new_port_opens_its_device_at_the_new_speed, test_a_new_port_held_by_another_program])
