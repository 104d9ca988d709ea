// The Poll and Run modes inside the whole program on the built-in line: into the Commands mode for a
// controller and back, then a run with its probe, its label and the way back to the menu.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/scenario/ScenarioRig.h"
#include "tests/support/TestKeys.h"

namespace {

using pc::kSecond;
using pc::Nanoseconds;

using namespace testkeys;

// What the Poll mode shows of controller 9 and of rows 12 to 14.
struct PollShown {
    std::string detail, row12, row13, row14;
};

class PollRunScenarioTest : public scenario::ScenarioTest {
protected:
    // Controller 9 chosen once the table has had time to fill, then what it shows read.
    void chooseNineAndRead(PollShown& shown) {
        key('9', 20 * kSecond);
        then([&] {
            shown.detail = text(6, 55, 10);
            shown.row12 = text(16, 24, 6);
            shown.row13 = text(17, 24, 22);
            shown.row14 = text(18, 24, 9);
        });
    }
    // The built-in line's controllers 9, 12, 13 and 14 as the table shows them.
    static void expectBuiltInLine(const PollShown& shown) {
        EXPECT_EQ(shown.detail, "ВЕГУР-30.2");
        EXPECT_EQ(shown.row12, "Авария");
        EXPECT_EQ(shown.row13, "Ошибка формата команды");
        EXPECT_EQ(shown.row14, "Нет связи");
    }
};

TEST_F(PollRunScenarioTest, PollToCommandsAndBackThenARunToTheMenu) {
    PollShown poll;
    std::string commandsTitle, backTitle, menuAfterPoll, runLabel, runMessage, menuAfterRun;
    key(kEnter);
    chooseNineAndRead(poll);
    key(kEnter);
    then([&] { commandsTitle = m.rowText(4); });
    key(kEsc);  // from the command list to the controllers
    key(kEsc);
    then([&] { backTitle = text(4, 55, 10); });
    ext(kF9);
    then([&] { menuAfterPoll = text(2, 1, 7); });
    ext(kRight);
    key(kEnter);
    then([&] { runLabel = text(4, 72, 7); }, 60 * kSecond);
    ext(kF9);
    then([&] { runMessage = text(3, 1, 24); }, 300 * pc::kMillisecond);
    then([&] { menuAfterRun = text(3, 1, 56); }, 30 * kSecond);
    ext(kF10);
    ASSERT_EQ(runProgram(), 0);

    expectBuiltInLine(poll);
    EXPECT_NE(commandsTitle.find("Выбор команды"), std::string::npos) << commandsTitle;
    EXPECT_EQ(backTitle, " КУ ТРК 9 ") << "back in the Poll mode on controller 9";
    EXPECT_EQ(menuAfterPoll, " Опрос ");
    EXPECT_EQ(runLabel, " 10 мл ") << "controller 1, plain, found to round to 10 ml";
    EXPECT_EQ(runMessage, "Подождите или нажмите F9");
    EXPECT_EQ(menuAfterRun, "Автоматический прогон подключенных КУ ТРК со вводом дозы");
    for (int a = 1; a <= 13; ++a) EXPECT_EQ(simulator.state(a), 5) << a;
}

// The Poll mode on a line that hands every request back: the same table as on a quiet line, absent
// controllers absent, and row 24 says once that the line echoes.
TEST_F(PollRunScenarioTest, PollOnAnEchoingLine) {
    simulator.setEcho(true);
    PollShown poll;
    std::string notice;
    key(kEnter);
    then([&] { notice = m.rowText(24); }, 5 * kSecond);
    chooseNineAndRead(poll);
    ext(kF10);
    ASSERT_EQ(runProgram(), 0);

    expectBuiltInLine(poll);
    EXPECT_EQ(notice.substr(0, notice.find("  ")), "Линия возвращает запросы (эхо преобразователя RS-485)");
}

}  // namespace
