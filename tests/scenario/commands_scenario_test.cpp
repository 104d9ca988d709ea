// The Commands mode inside the whole program: entered from the menu, the controller kept between
// visits, a command sent to the simulator and its window closed again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/Cp866.h"
#include "tests/scenario/ScenarioRig.h"
#include "tests/support/TestKeys.h"

namespace {

using pc::kMillisecond;
using pc::kSecond;
using pc::Nanoseconds;

using namespace testkeys;

// Checks the Commands mode through screen copies taken while the program runs. Each test queues
// keys and snapshots, runs the program once, and only then compares text and colours of the saved
// cells. The list of controllers puts address n on row 4 + n, so a highlighted row tells which
// controller is selected.
struct Cells {
    std::string text;  // CP866, 25 x 80
    std::vector<std::uint8_t> attributes;
    std::string at(int row, int column, int length) const {
        // Cuts by cell before converting: CP866 has one byte a cell, while a Cyrillic letter takes
        // two in UTF-8. Row 4, column 3 is offset 3 * 80 + 2 = 242.
        return pc::cp866ToUtf8(
            text.substr(static_cast<std::size_t>((row - 1) * 80 + column - 1), static_cast<std::size_t>(length)));
    }
    std::uint8_t attribute(int row, int column) const {
        return attributes.at(static_cast<std::size_t>((row - 1) * 80 + column - 1));
    }
};

class CommandsScenarioTest : public scenario::ScenarioTest {
protected:
    void snapshot(Cells& cells) {
        // The step runs later and holds a reference, so `cells` must live until runProgram()
        // returns. Cells are appended, so each Cells object serves one snapshot.
        then([this, &cells] {
            for (int row = 1; row <= 25; ++row)
                for (int column = 1; column <= 80; ++column) {
                    cells.text += static_cast<char>(m.character(row, column));
                    cells.attributes.push_back(m.attribute(row, column));
                }
        });
    }
};

TEST_F(CommandsScenarioTest, TheMenuKeepsTheControllerBetweenVisitsAndF9ForgetsIt) {
    Cells first, second, window, third;
    // Two steps right from Poll, past Run, reach Commands.
    ext(kRight);
    ext(kRight);
    key(kEnter);
    snapshot(first);
    key('5');
    key(kEsc);  // back to the menu with controller 5
    key(kEnter);
    snapshot(second);
    key('n');  // Test to controller 5
    snapshot(window);
    key(kEsc);
    ext(kF9);
    key(kEnter);
    snapshot(third);
    ext(kF10);
    ASSERT_EQ(runProgram(), 0);

    EXPECT_EQ(first.at(4, 3, 18), " Состояние КУ ТРК ");
    EXPECT_EQ(first.at(3, 1, 29), " Для выхода в меню нажмите F9");
    EXPECT_EQ(first.attribute(5, 3), 0x0F) << "entry without a controller: controller 1, the list focused";
    // Controller 5 is on row 4 + 5 = 9. Its colour differs from the 0x0F of a focused list because
    // the focus has moved on to the commands.
    EXPECT_EQ(second.attribute(9, 3), 0x2F) << "entry with 5: controller 5 for the command list";
    EXPECT_EQ(second.attribute(6, 54), 0x0F) << "the first command selected";
    EXPECT_EQ(window.at(5, 8, 18), " Команда КУ ТРК 5 ");
    EXPECT_EQ(window.at(7, 8, 12), ">01,30,35,34");
    EXPECT_EQ(window.at(9, 8, 12), "<01,30,35,34");
    EXPECT_EQ(third.attribute(5, 3), 0x0F) << "after F9 the menu starts without a controller";
    // Row 9 is back to the colour of an unselected line, so controller 5 is really forgotten.
    EXPECT_EQ(third.attribute(9, 3), 0x1F);
}

TEST_F(CommandsScenarioTest, PollModeHandsItsControllerOverAndGetsTheCommandsModesBack) {
    Cells commands, poll;
    key(kEnter);  // Poll
    key('3');
    key(kEnter);  // Commands for controller 3
    snapshot(commands);
    key(kEsc);  // the focus to the controllers
    // Changes the controller inside Commands, so that the Poll title below proves the new address
    // came back and not the 3 it was entered with.
    key('5');
    key(kEsc);  // back to the Poll mode with controller 5
    snapshot(poll);
    ext(kF10);
    ASSERT_EQ(runProgram(), 0);

    EXPECT_EQ(commands.at(4, 3, 18), " Состояние КУ ТРК ");
    EXPECT_EQ(commands.attribute(7, 3), 0x2F) << "controller 3 for the command list";
    EXPECT_EQ(commands.attribute(6, 54), 0x0F) << "the command list has the focus";
    EXPECT_EQ(poll.at(4, 3, 7), " Опрос ");
    EXPECT_NE(poll.at(4, 1, 80).find(" КУ ТРК 5 "), std::string::npos) << poll.at(4, 1, 80);
}

}  // namespace
