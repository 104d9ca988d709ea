"""The main menu, the help window and the About window in a real 80x25 terminal."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zorvad_tmux import check, run_tests  # noqa: E402

HEADER = "Программа проверки КУ ТРК"
BAR = " Опрос  Прогон  Команды  Настройка  Помощь  Выход "
ITEM_COLUMNS = [1, 8, 16, 25, 36, 44]
ITEM_WIDTHS = [7, 8, 9, 11, 8, 7]
PROMPTS = [
    "Опрос состояния подключенных КУ ТРК, вывод доступной информации",
    "Автоматический прогон подключенных КУ ТРК со вводом дозы",
    "Передача отдельных команд \"Универсального протокола\" ",
    "Настройка параметров работы программы",
    "Назначение клавиш и работа с программой (F1 во всех режимах) ",
    "Выход из программы (F10 во всех режимах) ",
]
MODE_PROMPT = " Для выхода в меню нажмите F9"

HELP_LINE_1 = "  Программа zorvad.exe предназначена для проверки работы контроллеров"
HELP_LINE_2 = "управления топливораздаточными колонками (далее контроллеров или"
HELP_LINE_18 = "    2 ──────────── 2 ────────...────── 2"
HELP_LINE_19 = "    7 ──────────── 5 ────────...────── 5"
HELP_LINE_36 = "мышь и перезагрузите компьютер.)"


def menu_shown(item):
    """A predicate: the menu is up with `item` (1..6) selected."""
    def shown(screen):
        return (screen.text_at(1, 25, HEADER) and screen.text_at(2, 1, BAR)
                and screen.row(3).rstrip() == PROMPTS[item - 1].rstrip())
    return shown


def check_highlight(screen, item):
    for i in range(6):
        for column in range(ITEM_COLUMNS[i], ITEM_COLUMNS[i] + ITEM_WIDTHS[i]):
            cell = screen.cell(2, column)
            if i + 1 == item:
                ok = (cell.fg, cell.bg) == (0, 7)
            else:
                ok = screen.colours_are(2, column, 7, 0)
            check(ok, "item %d, column %d: colours %s on %s (item %d selected)"
                  % (i + 1, column, cell.fg, cell.bg, item))


def test_menu_screen(ctx):
    with ctx.session(["--sim"]) as s:
        screen = s.wait_for(menu_shown(1), colours=True, what="the main menu")
        check(screen.text_at(1, 70, "COM1 9600"), "header port: %r" % screen.row(1)[60:])
        check(screen.row(1)[:24].strip() == "", "row 1 before the title: %r" % screen.row(1)[:24])
        check(screen.blank_rows(4, 25), "rows 4 to 25 are not blank:\n" + screen.dump())
        for column in range(1, 81):
            # A cell that tmux reports without colours was cleared to the end of the line.
            check(screen.cell(1, column).bg in (1, None), "row 1, column %d: background %s"
                  % (column, screen.cell(1, column).bg))
        check(screen.cell(1, 25).fg == 15, "title colour %d" % screen.cell(1, 25).fg)
        check(screen.cell(1, 70).fg == 7, "port colour %d" % screen.cell(1, 70).fg)
        check(screen.colours_are(3, 1, 7, 0), "status line colours")
        check_highlight(screen, 1)
        check(not ctx.exists("zorvad.cfg"), "the settings file was written before the end")
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code")


def test_menu_keys(ctx):
    # (key, item selected afterwards), starting on item 1.
    steps = [("Down", 2), ("Right", 3), ("Up", 2), ("Left", 1), ("Up", 6), ("Down", 1),
             ("End", 6), ("Home", 1), ("PgDn", 6), ("PgUp", 1), ("BTab", 6)]
    with ctx.session(["--sim"]) as s:
        s.wait_for(menu_shown(1), what="the main menu")
        for key, item in steps:
            s.keys(key)
            screen = s.wait_for(menu_shown(item), colours=True, what="item %d after %s" % (item, key))
            check_highlight(screen, item)
        s.type("q")
        check(s.wait_exit() == 0, "exit code after q")


def test_help_window(ctx):
    with ctx.session(["--sim"]) as s:
        s.wait_for(menu_shown(1), what="the main menu")
        s.keys("F1")
        screen = s.wait_text(HELP_LINE_1, row=5, column=3, colours=True)
        check(" Помощь " in screen.row(4), "title row: %r" % screen.row(4))
        check(screen.text_at(4, 1, "╒═") and screen.at(4, 80, 1) == "╕", "top frame: %r" % screen.row(4))
        check(screen.text_at(24, 1, "╘═") and screen.at(24, 80, 1) == "╛", "bottom frame: %r" % screen.row(24))
        check(screen.text_at(22, 3, HELP_LINE_18), "row 22: %r" % screen.row(22))
        check(screen.at(23, 3, 76).strip() == "", "row 23 holds text: %r" % screen.row(23))
        check(screen.at(5, 80, 1) == "│", "up arrow position: %r" % screen.at(5, 80, 1))
        check(screen.at(23, 80, 1) == "↓", "down arrow position: %r" % screen.at(23, 80, 1))
        check(screen.at(6, 80, 1) == "╪", "thumb: %r" % screen.at(6, 80, 1))
        check(screen.text_at(1, 25, HEADER), "header hidden under the help")
        check(screen.row(3).startswith(MODE_PROMPT), "status line: %r" % screen.row(3))
        check((screen.cell(5, 5).fg, screen.cell(5, 5).bg) == (15, 1), "help text colours")

        s.keys("PgDn")
        screen = s.wait_text(HELP_LINE_19, row=5, column=3)
        check(screen.text_at(22, 3, HELP_LINE_36), "row 22 after PgDn: %r" % screen.row(22))
        check(screen.at(5, 80, 1) == "↑", "up arrow after PgDn: %r" % screen.at(5, 80, 1))
        s.keys("Home")
        s.wait_text(HELP_LINE_1, row=5, column=3)

        s.keys("Esc")
        screen = s.wait_for(menu_shown(5), colours=True, what="the menu back on item 5")
        check(screen.blank_rows(4, 25), "help not cleared away:\n" + screen.dump())
        check_highlight(screen, 5)
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code")


def test_help_item_and_f10_inside(ctx):
    # Enter on item 5 opens the same help; F10 inside it ends the program.
    with ctx.session(["--sim"]) as s:
        s.wait_for(menu_shown(1), what="the main menu")
        s.keys("End", "Up")
        s.wait_for(menu_shown(5), what="item 5")
        s.keys("Enter")
        s.wait_text(HELP_LINE_1, row=5, column=3)
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code after F10 in the help")


def test_about_window(ctx):
    with ctx.session(["--sim", "-d"]) as s:
        screen = s.wait_text("Программа проверки КУ ТРК серии ВЕГУР", row=8, column=20, colours=True)
        check(screen.text_at(10, 20, "Версия 1.1"), "version row: %r" % screen.row(10))
        check(screen.row(12)[19:69].strip() != "", "no copyright line on row 12")
        check(screen.row(14)[19:69].strip() != "", "no author line on row 14")
        check(screen.at(6, 10, 1) == "╒" and screen.at(6, 70, 1) == "╕", "top frame: %r" % screen.row(6))
        check(screen.at(16, 10, 1) == "╘" and screen.at(16, 70, 1) == "╛", "bottom frame: %r" % screen.row(16))
        check(screen.at(6, 11, 59) == "═" * 59, "the About window has a title: %r" % screen.row(6))
        check(screen.blank_rows(1, 5), "something above the window:\n" + screen.dump())
        check((screen.cell(8, 20).fg, screen.cell(8, 20).bg) == (15, 1), "window colours")
        # Shadow: one cell right of the frame and one row below, light grey on black.
        check(screen.colours_are(17, 11, 7, 0), "shadow below")
        # "q" would leave the main menu: the About window must consume it.
        s.type("q")
        screen = s.wait_for(menu_shown(1), what="the main menu after the About window")
        check(screen.blank_rows(4, 25), "the About window left traces:\n" + screen.dump())
        time.sleep(0.5)
        check(s.exit_code() is None, "the key that closed the About window reached the menu")
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code")


def test_mouse_on_the_menu_bar(ctx):
    with ctx.session(["--sim"]) as s:
        s.wait_for(menu_shown(1), what="the main menu")
        s.click(38, 2)  # " Помощь ": a single click only selects it
        screen = s.wait_for(menu_shown(5), colours=True, what="item 5 selected by a click")
        check_highlight(screen, 5)
        time.sleep(0.3)
        check(s.capture().blank_rows(4, 25), "a single click on a new item ran it")
        s.click(60, 2)  # right of the last item: nothing
        s.click(3, 10)  # below the bar: nothing
        time.sleep(0.3)
        check(menu_shown(5)(s.capture()), "a click off the items changed the menu")
        s.click(38, 2)  # the selected item: run it
        s.wait_text(HELP_LINE_1, row=5, column=3)
        s.click(80, 23)  # the down arrow: one line on
        screen = s.wait_text(HELP_LINE_2, row=5, column=3)
        check(screen.at(5, 80, 1) == "↑", "up arrow after scrolling: %r" % screen.at(5, 80, 1))
        time.sleep(0.3)
        check(s.capture().text_at(5, 3, HELP_LINE_2), "one click scrolled more than one line")
        s.click(80, 5)  # the up arrow: back to the top
        s.wait_text(HELP_LINE_1, row=5, column=3)
        s.click(18, 2)  # a press on the menu bar closes the help and selects " Команды "
        s.wait_for(menu_shown(3), what="item 3 after a click on the bar in the help")
        s.click(38, 2, presses=2)  # a double click on another item runs it at once
        s.wait_text(HELP_LINE_1, row=5, column=3)
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code")
        s.check_terminal_restored()


NOTICE = "ZORVAD: нужен терминал не меньше 80×25, сейчас %d×%d."


def test_small_terminal(ctx):
    # Too small a terminal shows a notice and the program runs on, acting on nothing typed blind
    # behind it; back at 80x25 all is redrawn as it was.
    with ctx.session(["--sim"]) as s:
        s.wait_for(menu_shown(1), what="the main menu")
        s.resize(60, 20)
        s.wait_text(NOTICE % (60, 20), row=1, column=1)
        s.keys("Down", "Down", "F10", "Enter")
        s.click(36, 2)
        time.sleep(0.3)
        check(s.exit_code() is None, "a key behind the notice ended the program")
        # Narrower than the notice: broken between words, never inside one. tmux rewraps the
        # notice for 60 columns at once; the program's own is the one that names the new size.
        s.resize(24, 20)
        notice = (NOTICE % (24, 20)).split()
        def words(sc):
            return " ".join(sc.row(r).strip() for r in range(1, 20) if sc.row(r).strip()).split()
        screen = s.wait_for(lambda sc: sc.row(1).startswith("ZORVAD:") and words(sc)[-1:] == notice[-1:],
                            what="the notice at 24 columns")
        shown = words(screen)
        check(shown == notice, "the notice at 24 columns: %r" % shown)
        s.resize(80, 25)
        screen = s.wait_for(menu_shown(1), colours=True, what="the menu redrawn on item 1")
        check(screen.text_at(1, 70, "COM1 9600"), "header after the resize: %r" % screen.row(1))
        check_highlight(screen, 1)
        s.keys("Down")
        s.wait_for(menu_shown(2), what="the menu on item 2")
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code")


def test_ctrl_c_behind_the_small_terminal_notice(ctx):
    with ctx.session(["--sim"]) as s:
        s.wait_for(menu_shown(1), what="the main menu")
        s.resize(60, 20)
        s.wait_text(NOTICE % (60, 20), row=1, column=1)
        s.keys("CtrlC")
        check(s.wait_exit() == 1, "exit code after Ctrl-C behind the notice")
        s.check_terminal_restored()
        check(not ctx.exists("zorvad.cfg"), "zorvad.cfg written after Ctrl-Break")


if __name__ == "__main__":
    run_tests([test_menu_screen, test_menu_keys, test_help_window, test_help_item_and_f10_inside,
               test_about_window, test_mouse_on_the_menu_bar, test_small_terminal,
               test_ctrl_c_behind_the_small_terminal_notice])
