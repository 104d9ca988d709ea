"""The Poll and Run modes in a real 80x25 terminal, over a real pty from zorvad-sim."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zorvad_tmux import SimProcess, check, run_tests  # noqa: E402

HEADER = "Программа проверки КУ ТРК"
RUN_PROMPT = "Автоматический прогон подключенных КУ ТРК со вводом дозы"
F9_MESSAGE = "Подождите или нажмите F9 несколько раз для быстрого выхода в меню"
WHITE, BLUE, BLACK, GREEN, LIGHT_CYAN = 15, 1, 0, 2, 11


def row_of(n):
    return 4 + n


def test_poll_mode_shows_a_vegur_controller_in_detail(ctx):
    # The replies handed over as a USB adapter does: in chunks of 16, the rest after its latency.
    with SimProcess(ctx, ["--chunk", "16", "--latency", "4", "--controller", "1:plain",
                          "--controller", "3:vegur302,version=12.5,params=0302,dip=5AA53C,circuits=5",
                          "--controller", "4:vegur30,fault=badcheck"]) as sim:
        with ctx.session(["--com1=" + sim.link]) as s:
            s.wait_text(HEADER, row=1, column=25)
            s.keys("Enter")
            s.wait_text(" Опрос ", row=4, column=3)
            screen = s.wait_for(lambda sc: sc.text_at(row_of(16), 24, "Нет связи"), timeout=20,
                                colours=True, what="all 16 rows")
            check(screen.text_at(row_of(1), 3, " 1   0.000    8.00   Сброс (дозы нет)"), screen.dump())
            check(screen.text_at(row_of(2), 3, " 2                   Нет связи"), screen.dump())
            check(screen.text_at(row_of(4), 3, " 4                   Ошибка формата команды"), screen.dump())
            check(screen.text_at(6, 55, "Универсальный протокол"), screen.dump())
            check(screen.colours_are(row_of(1), 5, WHITE, BLACK), "selected row: %r" % screen.cell(row_of(1), 5))
            check(screen.colours_are(row_of(3), 5, WHITE, BLUE), "list row: %r" % screen.cell(row_of(3), 5))

            s.keys("3")
            screen = s.wait_for(lambda sc: sc.text_at(6, 55, "ВЕГУР-30.2"), colours=True,
                                what="the detail window of controller 3")
            expected = {
                4: (53, "╒═ КУ ТРК 3 ═"),
                7: (55, "Версия 12.5"),
                9: (55, "Параметры ТРК: 0302"),
                11: (55, "DIP: 0011 1100 1010 0101"),
                12: (55, "DIP 17-24: 0101 1010"),
                13: (55, "Цепь кнопки ПУСК/СТОП"),
                14: (65, "разомкнута"),
                16: (65, "замкнута"),
                18: (65, "включен"),
                20: (65, "выключен"),
            }
            for row, (column, text) in expected.items():
                check(screen.text_at(row, column, text), "row %d: %r\n%s" % (row, text, screen.dump()))
            check(screen.colours_are(7, 55, WHITE, GREEN), "detail colours: %r" % screen.cell(7, 55))
            check(screen.colours_are(16, 65, LIGHT_CYAN, GREEN), "closed circuit: %r" % screen.cell(16, 65))
            check(screen.colours_are(18, 65, LIGHT_CYAN, GREEN), "signal on: %r" % screen.cell(18, 65))
            check(screen.colours_are(14, 65, WHITE, GREEN), "open circuit: %r" % screen.cell(14, 65))
            check(screen.colours_are(row_of(3), 5, WHITE, BLACK), "selected row 3")

            s.keys("F9")
            s.wait_text("Опрос состояния подключенных КУ ТРК", row=3)
            s.keys("F10")
            check(s.wait_exit() == 0, "exit code")


def test_run_mode_dispenses_and_labels_the_dose_step(ctx):
    with SimProcess(ctx, ["--controller", "1:vegur30,step=500,flow=40",
                          "--controller", "2:plain,step=1000,flow=120,state=4"]) as sim:
        with ctx.session(["--com1=" + sim.link]) as s:
            s.wait_text(HEADER, row=1, column=25)
            s.keys("Right")
            s.wait_text(RUN_PROMPT, row=3)
            s.keys("Enter")
            s.wait_text(" Автоматический прогон ", row=4, column=3)
            screen = s.wait_for(lambda sc: sc.text_at(4, 71, " 500 мл "), timeout=15, colours=True,
                                what="the 500 ml label")
            check(screen.colours_are(4, 72, WHITE, GREEN), "label colours: %r" % screen.cell(4, 72))
            check(screen.text_at(4, 79, "═╕"), screen.dump())

            def dose(sc, n):
                try:
                    return float(sc.at(row_of(n), 6, 7))
                except ValueError:
                    return -1.0
            # The first pass tries every absent address once (two time-outs each), so a row can wait
            # some ten seconds for its next turn.
            first = s.wait_for(lambda sc: sc.text_at(row_of(1), 24, "Пуск") and dose(sc, 1) > 0, timeout=30,
                               what="controller 1 dispensing")
            s.wait_for(lambda sc: dose(sc, 1) > dose(first, 1) + 0.5, timeout=30,
                               what="the dose of controller 1 growing")
            s.wait_for(lambda sc: sc.text_at(row_of(2), 24, "Пуск"), timeout=30, what="controller 2 started")

            s.keys("2")
            s.wait_text(" 1 л ", row=4, column=74, timeout=20)

            s.keys("F9")
            s.wait_text(F9_MESSAGE, row=3)
            # The sequence stops and resets both, then the menu comes back.
            s.wait_text(RUN_PROMPT, row=3, timeout=40)
            s.keys("F10")
            check(s.wait_exit() == 0, "exit code")


def test_run_mode_on_the_built_in_line(ctx):
    with ctx.session(["--sim"]) as s:
        s.wait_text(HEADER, row=1, column=25)
        s.keys("Right", "Enter")
        s.wait_text(" Автоматический прогон ", row=4, column=3)
        s.keys("1", "1")
        screen = s.wait_for(lambda sc: sc.text_at(4, 74, " 2 л "), timeout=20, what="the 2 l label of 11")
        check(screen.text_at(row_of(12), 24, "Авария") or screen.text_at(row_of(12), 24, "Сброс")
              or screen.text_at(row_of(12), 24, "Готовность") or screen.text_at(row_of(12), 24, "Пуск"),
              screen.dump())
        check(screen.text_at(row_of(13), 24, "Ошибка формата команды"), screen.dump())
        check(screen.text_at(row_of(14), 24, "Нет связи"), screen.dump())
        s.keys("Esc", "Esc", "Esc")
        s.wait_text(RUN_PROMPT, row=3, timeout=10)
        s.keys("F10")
        check(s.wait_exit() == 0, "exit code")


if __name__ == "__main__":
    run_tests([test_poll_mode_shows_a_vegur_controller_in_detail, test_run_mode_dispenses_and_labels_the_dose_step,
               test_run_mode_on_the_built_in_line])
