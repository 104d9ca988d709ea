// The main menu on the test machine, with stand-ins for the modes it runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "base/Settings.h"
#include "modes/MainMenu.h"
#include "modes/MenuItems.h"
#include "modes/ModeDispatch.h"
#include "pc/Cp866.h"
#include "pc/TestMachine.h"
#include "screen/ColourMap.h"
#include "screen/HelpViewer.h"
#include "screen/Keyboard.h"
#include "screen/Mouse.h"
#include "screen/Screen.h"
#include "tests/support/ScreenText.h"
#include "tests/support/ScriptedMachine.h"
#include "tests/support/TestKeys.h"

namespace {

using pc::kMillisecond;
using pc::kSecond;
using pc::Nanoseconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using namespace testkeys;

// First column of each bar item, indexed by item number; the loops start at 1, so the leading 0
// only shifts the index. An item reaches up to the column before the next start: item 3 covers 16
// to 24.
constexpr int itemStart[7] = {0, 1, 8, 16, 25, 36, 44};

// What the stand-in modes saw and what they answer.
struct ModeScript {
    pc::TestMachine* machine = nullptr;
    std::vector<std::string> calls;
    std::vector<std::string> statusAtCall;     // row 3 when the mode was entered
    std::vector<int> highlightAtCall;          // highlighted bar item then
    std::deque<std::function<int()>> replies;  // one a call; none left: back to the menu
};
ModeScript* script = nullptr;

using testsupport::trimmed;
using testsupport::trimmedRow;
using testsupport::utf8;

// The text of columns first..80 of a row.
std::string rowFrom(const pc::TestMachine& m, int row, int first) {
    return utf8(testsupport::cp866Cells(m, row, first));
}

// The highlighted bar item, 0 for none, -1 for more than one.
int highlightedItem(const pc::TestMachine& m) {
    // Looks at the first column of each item, so a partly coloured item still counts. The second
    // hit turns found into -1, and further hits keep it there because it is no longer 0.
    int found = 0;
    for (int item = 1; item <= 6; ++item) {
        if (m.attribute(2, itemStart[item]) == 0x70) found = found == 0 ? item : -1;
    }
    return found;
}

int record(std::string call) {
    script->calls.push_back(std::move(call));
    script->statusAtCall.push_back(trimmedRow(*script->machine, 3));
    script->highlightAtCall.push_back(highlightedItem(*script->machine));
    if (script->replies.empty()) return zorvad::modeBackToMenu;
    // Copied out before the pop, which destroys the queue's own function object.
    auto reply = script->replies.front();
    script->replies.pop_front();
    return reply();
}

// The text is what the tests compare: "pollRun 7 0" is controller 7 with flag 0. The Poll item
// passes flag 0 and the Run item flag 1.
int fakePollRun(int controller, int runFlag) {
    return record("pollRun " + std::to_string(controller) + " " + std::to_string(runFlag));
}
int fakeCommands(int controller) { return record("commands " + std::to_string(controller)); }
int fakeSetup() { return record("setup"); }
int fakeHelp(int topic) { return record("help " + std::to_string(topic)); }

std::function<int()> returns(int result) {
    return [result] { return result; };
}
// A mode that ends because the user clicked at (column, row) on the menu area.
std::function<int()> clicked(int column, int row, int count) {
    // Captured by value, because the reply runs inside the menu long after clicked() has returned.
    // The result code carries no position, so the press is left in the zorvad globals.
    return [=] {
        zorvad::pressColumn = column;
        zorvad::pressRow = row;
        zorvad::pressCount = count;
        return zorvad::modeMenuClicked;
    };
}

// One test machine running the menu, with the stand-in modes installed; script steps 100 ms apart.
struct MenuRig : testsupport::ScriptedMachine {
    // The zorvad state is global and outlives a rig. Without these resets the settings, colours or
    // key state of one test or table row would leak into the next.
    MenuRig() : ScriptedMachine(100 * kMillisecond) {
        zorvad::resetSettings();
        zorvad::resetColourMap();
        zorvad::resetScreenState();
        zorvad::resetKeyState();
        zorvad::resetMouseState();
        zorvad::modeDispatch = {fakePollRun, fakeCommands, fakeSetup, fakeHelp};
        modes.machine = &m;
        script = &modes;
    }
    // The body runs before modes is destroyed, so neither the dispatch table nor script is left
    // leading to a dead log.
    ~MenuRig() {
        zorvad::resetModeDispatch();
        script = nullptr;
    }
    // script and modes.machine hold addresses of parts of this object, which a copy would not
    // update.
    MenuRig(const MenuRig&) = delete;
    MenuRig& operator=(const MenuRig&) = delete;

    // A nonzero character decides alone and its scan code is dropped, so {'3', 0} is the key 3 and
    // {0, 'Q'} an extended key.
    void keys(const std::vector<std::pair<int, int>>& list) {
        for (auto [character, scanCode] : list) {
            if (character == 0)
                ext(scanCode);
            else
                key(character);
        }
    }
    void click(int column, int row, int presses = 1) {
        then([=, this] { m.click(column, row, presses); });
    }
    // Needed by tests that press on the machine itself. Tests that answer with clicked() do
    // without it, since no press passes through the mouse there. It must follow the constructor,
    // which resets the mouse state.
    void useMouse() {
        m.installMouse();
        zorvad::mouseState = 2;
    }
    // Runs the interactive menu; the time limit catches a menu that never returns.
    int runMenu() {
        return m.run([] { zorvad::mainMenu(1, 1); }, 120 * kSecond);
    }
    // Notes the highlighted item and the status line, then leaves with F10.
    void expectSelection(int item) {
        // highlightedItem never gives -2, so a script step that did not run shows up as a
        // mismatch.
        int seen = -2;
        std::string status;
        then([&, this] {
            seen = highlightedItem(m);
            status = trimmedRow(m, 3);
        });
        ext(kF10);
        // A failed ASSERT returns from this helper alone; the calling test goes on to its own
        // checks.
        ASSERT_EQ(runMenu(), 0);
        EXPECT_EQ(seen, item);
        // Items count from 1 and the table from 0: item 3 has the prompt of menuItems[2].
        EXPECT_EQ(status, trimmed(utf8(zorvad::menuItems[static_cast<std::size_t>(item - 1)].prompt)));
    }

    ModeScript modes;
};

// GoogleTest builds a new fixture object for each TEST_F, so each test starts with a fresh rig.
// The table tests below get the same by creating a MenuRig inside their loop.
class MainMenuTest : public ::testing::Test, public MenuRig {};

TEST_F(MainMenuTest, FirstScreenShowsHeaderBarAndPollPrompt) {
    std::vector<std::string> rows;
    then([&] {
        for (int row = 1; row <= 25; ++row) rows.push_back(m.rowText(row));
    });
    then([&] {
        // Header: white on blue, the port and speed light grey on blue.
        for (int column = 1; column <= 80; ++column) {
            // "COM1 9600" takes nine cells, columns 70 to 78.
            const bool portText = column >= 70 && column <= 78;
            EXPECT_EQ(m.attribute(1, column), portText ? 0x17 : 0x1F) << "column " << column;
        }
        // Bar: item 1 black on light grey, the rest light grey on black.
        for (int column = 1; column <= 50; ++column)
            EXPECT_EQ(m.attribute(2, column), column <= 7 ? 0x70 : 0x07) << "column " << column;
        for (int column = 1; column <= 80; ++column) EXPECT_EQ(m.attribute(3, column), 0x07);
    });
    ext(kF10);
    ASSERT_EQ(runMenu(), 0);

    // Built in CP866, where one byte is one cell, so an offset is the column less one: the title's
    // 25 letters and blanks start in column 25, the port in column 70. In UTF-8 the Cyrillic
    // letters take two bytes and the offsets would not fit.
    std::string header(80, ' ');
    header.replace(24, 25, "Программа проверки КУ ТРК"_cp.c_str());
    header.replace(69, 9, "COM1 9600");
    // Guards the indexing below when the script step did not run.
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], pc::cp866ToUtf8(header));
    EXPECT_EQ(trimmed(rows[1]), " Опрос  Прогон  Команды  Настройка  Помощь  Выход");
    EXPECT_EQ(trimmed(rows[2]), "Опрос состояния подключенных КУ ТРК, вывод доступной информации");
    for (int row = 4; row <= 24; ++row) EXPECT_EQ(trimmed(rows[static_cast<std::size_t>(row - 1)]), "");
    EXPECT_THAT(modes.calls, IsEmpty());
}

// Probes both sides of each boundary: column 25 is item 4 and column 24 still item 3, so the
// blanks between labels belong to the item on their left. The last item ends at column 50.
TEST_F(MainMenuTest, ItemTableMatchesTheBar) {
    for (int item = 1; item <= 6; ++item) {
        EXPECT_EQ(zorvad::menuItemAt(itemStart[item]), item);
        if (item > 1) {
            EXPECT_EQ(zorvad::menuItemAt(itemStart[item] - 1), item - 1);
        }
    }
    EXPECT_EQ(zorvad::menuItemAt(50), 6);
    EXPECT_EQ(zorvad::menuItemAt(51), 0);
    EXPECT_EQ(zorvad::menuItemAt(80), 0);
}

struct KeysCase {
    const char* name;
    std::vector<std::pair<int, int>> keys;  // (character, scan code); character 0 for extended
    int selected;
};

TEST(MainMenuKeys, MoveTheSelection) {
    const std::vector<KeysCase> cases = {
        {"Up from 1 wraps to 6", {{0, kUp}}, 6},
        {"Left from 1 wraps to 6", {{0, kLeft}}, 6},
        {"Shift-Tab from 1 wraps to 6", {{0, kShiftTab}}, 6},
        {"Down from 6 wraps to 1", {{0, kEnd}, {0, kDown}}, 1},
        {"Right from 6 wraps to 1", {{0, kEnd}, {0, kRight}}, 1},
        {"Down twice", {{0, kDown}, {0, kDown}}, 3},
        {"Right then Up", {{0, kRight}, {0, kRight}, {0, kUp}}, 2},
        {"End", {{0, kEnd}}, 6},
        {"PgDn", {{0, kPgDn}}, 6},
        {"Ctrl-Right", {{0, kCtrlRight}}, 6},
        {"Home", {{0, kDown}, {0, kDown}, {0, kHome}}, 1},
        {"PgUp", {{0, kEnd}, {0, kPgUp}}, 1},
        {"Ctrl-Left", {{0, kEnd}, {0, kCtrlLeft}}, 1},
        {"Esc, F9, Tab, a digit and a letter are ignored",
         {{0, kDown}, {kEsc, 0}, {0, kF9}, {9, 0}, {'3', 0}, {'x', 0}},
         2},
        // An extended key whose scan code is a letter's code is not that letter.
        {"scan code 81 is PgDn, not Q", {{0, 'Q'}}, 6},
    };
    // Each case gets its own rig and starts on item 1. The empty call list shows that moving the
    // selection runs nothing.
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRig t;
        t.keys(c.keys);
        t.expectSelection(c.selected);
        EXPECT_THAT(t.modes.calls, IsEmpty());
    }
}

TEST(MainMenuKeys, LeaveTheProgram) {
    const std::vector<std::pair<const char*, std::pair<int, int>>> cases = {
        {"F10", {0, kF10}}, {"Alt-X", {0, kAltX}}, {"Alt-F4", {0, kAltF4}}, {"Q", {'Q', 0}}, {"q", {'q', 0}},
    };
    for (const auto& [name, k] : cases) {
        SCOPED_TRACE(name);
        MenuRig t;
        t.keys({k});
        EXPECT_EQ(t.runMenu(), 0);
        EXPECT_THAT(t.modes.calls, IsEmpty());
    }
}

TEST_F(MainMenuTest, EnterAndSpaceRunEachItem) {
    keys({{kEnter, 0},  // 1: Poll
          {0, kDown},
          {kSpace, 0},  // 2: Run
          {0, kDown},
          {kEnter, 0},  // 3: Commands
          {0, kDown},
          {kEnter, 0},  // 4: Setup
          {0, kDown},
          {kSpace, 0},  // 5: help
          {0, kDown},
          {kEnter, 0}});  // 6: leave
    ASSERT_EQ(runMenu(), 0);
    EXPECT_THAT(modes.calls, ElementsAre("pollRun 0 0", "pollRun 0 1", "commands 0", "setup", "help 0"));
}

TEST_F(MainMenuTest, ModeStartsUnderTheDrawOnlyBar) {
    keys({{0, kDown}, {0, kDown}, {kEnter, 0}, {0, kF10}});
    ASSERT_EQ(runMenu(), 0);
    ASSERT_THAT(modes.calls, ElementsAre("commands 0"));
    // record() took both values on entry, so they show that the menu had already replaced the
    // item's prompt and removed the highlight before it called the mode.
    EXPECT_EQ(modes.statusAtCall[0], " Для выхода в меню нажмите F9");
    EXPECT_EQ(modes.highlightAtCall[0], 0);
}

// No key is scripted, so a call that waited for one would run into the one-second limit. The 3
// passed as second argument highlights nothing here: all fifty bar columns stay 0x07.
TEST_F(MainMenuTest, DrawOnlyCallDrawsBarAndReturnsAtOnce) {
    std::vector<std::uint8_t> before;
    for (int column = 1; column <= 80; ++column) before.push_back(m.attribute(1, column));
    ASSERT_EQ(m.run([] { EXPECT_EQ(zorvad::mainMenu(0, 3), 0); }, 1 * kSecond), 0);
    EXPECT_EQ(trimmedRow(m, 2), " Опрос  Прогон  Команды  Настройка  Помощь  Выход");
    for (int column = 1; column <= 50; ++column) EXPECT_EQ(m.attribute(2, column), 0x07);
    EXPECT_EQ(trimmedRow(m, 3), " Для выхода в меню нажмите F9");
    EXPECT_EQ(trimmedRow(m, 1), "");  // no header
    for (int column = 1; column <= 80; ++column)
        EXPECT_EQ(m.attribute(1, column), before[static_cast<std::size_t>(column - 1)]);
}

TEST_F(MainMenuTest, F1SelectsAndRunsHelp) {
    ext(kF1);
    expectSelection(5);
    EXPECT_THAT(modes.calls, ElementsAre("help 0"));
}

TEST_F(MainMenuTest, F1OpensTheRealHelpViewer) {
    zorvad::modeDispatch.help = zorvad::showHelp;
    std::string title, status;
    ext(kF1);
    then([&] {
        title = m.rowText(4);
        status = trimmedRow(m, 3);
    });
    key(kEsc);
    expectSelection(5);
    EXPECT_NE(title.find("Помощь"), std::string::npos) << title;
    EXPECT_EQ(status, " Для выхода в меню нажмите F9");
}

TEST_F(MainMenuTest, ResultZeroRedrawsEverythingAndKeepsTheSelection) {
    // The reply changes port and speed as well as the screen, so the later header shows that the
    // menu reads the settings afresh, not just repaints its old text.
    modes.replies.push_back([] {
        // The mode leaves its own screen behind.
        zorvad::setTextColours(15, 2);
        zorvad::setTextPosition(10, 5);
        zorvad::putText("mode screen");
        zorvad::settings.port = 1;
        zorvad::settings.speedCode = 1;
        return 0;
    });
    std::string header, row10;
    keys({{0, kDown}, {0, kDown}, {0, kDown}, {kEnter, 0}});  // Setup
    then([&] {
        header = rowFrom(m, 1, 70);
        row10 = trimmedRow(m, 10);
    });
    expectSelection(4);
    EXPECT_THAT(modes.calls, ElementsAre("setup"));
    // Columns 70 to 80 are eleven cells: nine of text and two blanks.
    EXPECT_EQ(header, "COM2 4800  ");
    EXPECT_EQ(row10, "");
}

TEST(MainMenuHeader, ShowsPortAndSpeed) {
    const std::vector<std::tuple<int, int, std::string>> cases = {
        {0, 0, "COM1 9600 "}, {1, 1, "COM2 4800 "}, {0, 2, "COM1 2400 "}, {1, 3, "COM2 19200"}};
    for (const auto& [port, speed, text] : cases) {
        SCOPED_TRACE(text);
        MenuRig t;
        // Set after the rig exists, because its constructor resets the settings.
        zorvad::settings.port = port;
        zorvad::settings.speedCode = speed;
        std::string header;
        t.then([&] { header = rowFrom(t.m, 1, 70); });
        t.ext(kF10);
        ASSERT_EQ(t.runMenu(), 0);
        // The table texts are padded to ten cells, the width of "COM2 19200"; the added blank is
        // column 80.
        EXPECT_EQ(header, text + " ");
    }
}

TEST_F(MainMenuTest, ResultLeaveEndsTheMenuWithoutRedrawing) {
    modes.replies.push_back(returns(zorvad::modeLeaveProgram));
    key(kEnter);
    ASSERT_EQ(runMenu(), 0);
    EXPECT_THAT(modes.calls, ElementsAre("pollRun 0 0"));
    // This is still the hint drawn for the mode. A redraw of the interactive menu would have put
    // the item's prompt here.
    EXPECT_EQ(trimmedRow(m, 3), " Для выхода в меню нажмите F9");
}

struct ClickRuleCase {
    const char* name;
    int column, row, count;
    std::vector<std::string> calls;  // after Enter on item 1
    // -1 when the click itself ends the menu.
    int selectedAfter;
};

TEST(MainMenuResults, MenuClickRule) {
    const std::vector<ClickRuleCase> cases = {
        {"status line: menu, selection kept", 30, 3, 1, {"pollRun 0 0"}, 1},
        {"below the menu: run the item again", 30, 12, 1, {"pollRun 0 0", "pollRun 0 0"}, 1},
        {"header row: run the item again", 30, 1, 2, {"pollRun 0 0", "pollRun 0 0"}, 1},
        {"bar right of the items: menu", 60, 2, 2, {"pollRun 0 0"}, 1},
        {"single click on an item: select it", 17, 2, 1, {"pollRun 0 0"}, 3},
        {"double click on an item: run it", 17, 2, 2, {"pollRun 0 0", "commands 0"}, 3},
        {"double click on item 6: leave", 45, 2, 2, {"pollRun 0 0"}, -1},
    };
    for (const ClickRuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRig t;
        // One click is queued, for the first call. If the item runs again it finds the queue empty
        // and goes back to the menu, so the repeat ends after one round.
        t.modes.replies.push_back(clicked(c.column, c.row, c.count));
        t.key(kEnter);
        // In this case the menu returns without a key, before expectSelection's step could look at
        // the screen.
        if (c.selectedAfter < 0) {
            EXPECT_EQ(t.runMenu(), 0);
        } else {
            t.expectSelection(c.selectedAfter);
        }
        EXPECT_EQ(t.modes.calls, c.calls);
    }
}

TEST_F(MainMenuTest, HelpClosedByClickOnTheBarIsHandledByTheMenu) {
    // Column 9 lies in item 2, which covers 8 to 15, and the count of 2 runs it at once: hence the
    // second call with flag 1.
    modes.replies.push_back(clicked(9, 2, 2));
    ext(kF1);
    ext(kF10);
    ASSERT_EQ(runMenu(), 0);
    EXPECT_THAT(modes.calls, ElementsAre("help 0", "pollRun 0 1"));
}

TEST_F(MainMenuTest, PollAndCommandsHandOverAController) {
    // A result of 20 plus a number hands that controller to the other mode: 25 from pollRun starts
    // commands 5, 27 from there starts pollRun 7, and 36 starts commands 16. The selection stays
    // on item 1 throughout, though commands has run.
    modes.replies = {returns(25), returns(27), returns(20 + 16), returns(zorvad::modeBackToMenu)};
    key(kEnter);
    expectSelection(1);
    EXPECT_THAT(modes.calls, ElementsAre("pollRun 0 0", "commands 5", "pollRun 7 0", "commands 16"));
}

TEST_F(MainMenuTest, RunModeKeepsItsFlagAcrossTheCommandsMode) {
    // 23 names controller 3 in both directions. The flag 1 comes from the Run item and must
    // survive the detour, or the last call would be "pollRun 3 0".
    modes.replies = {returns(23), returns(23), returns(zorvad::modeLeaveProgram)};
    keys({{0, kDown}, {kEnter, 0}});
    ASSERT_EQ(runMenu(), 0);
    EXPECT_THAT(modes.calls, ElementsAre("pollRun 0 1", "commands 3", "pollRun 3 1"));
}

TEST_F(MainMenuTest, CommandsLeftFromPollModeEndsTheLoop) {
    // 37 is no controller: back to the menu, as is 19.
    modes.replies = {returns(37), returns(19), returns(21), returns(zorvad::modeLeaveProgram)};
    // The first two Enters end back in the menu on item 1; the third gets 21 and passes controller
    // 1 on. Leaving from commands then ends the whole menu, so no F10 follows.
    keys({{kEnter, 0}, {kEnter, 0}, {kEnter, 0}});
    ASSERT_EQ(runMenu(), 0);
    EXPECT_THAT(modes.calls, ElementsAre("pollRun 0 0", "pollRun 0 0", "pollRun 0 0", "commands 1"));
}

TEST_F(MainMenuTest, CommandsModeRemembersItsController) {
    modes.replies = {returns(29), clicked(40, 3, 1), returns(0), returns(0)};
    // Four Enters give four calls, so a controller number returned by the Commands item leads back
    // to the menu and not straight into another mode.
    keys({{0, kDown}, {0, kDown}, {kEnter, 0}, {kEnter, 0}, {kEnter, 0}, {kEnter, 0}});
    expectSelection(3);
    // 29 keeps 9; a click keeps it; any other result forgets it.
    EXPECT_THAT(modes.calls, ElementsAre("commands 0", "commands 9", "commands 9", "commands 0"));
}

TEST_F(MainMenuTest, SingleClickMovesTheHighlightAndASecondRuns) {
    useMouse();
    std::vector<std::string> callsAfterFirst;
    int highlightAfterFirst = 0;
    // Columns 26 and 30 both lie in item 4, which covers 25 to 35, so the second press hits the
    // item the first one selected.
    click(26, 2);  // Setup
    then([&] {
        callsAfterFirst = modes.calls;
        highlightAfterFirst = highlightedItem(m);
    });
    click(30, 2);
    expectSelection(4);
    EXPECT_THAT(callsAfterFirst, IsEmpty());
    EXPECT_EQ(highlightAfterFirst, 4);
    EXPECT_THAT(modes.calls, ElementsAre("setup"));
}

TEST_F(MainMenuTest, ClickOnTheSelectedItemRunsIt) {
    useMouse();
    // Item 1 is selected from the start, so one press here acts like the second press of the test
    // above.
    click(3, 2);
    expectSelection(1);
    EXPECT_THAT(modes.calls, ElementsAre("pollRun 0 0"));
}

TEST_F(MainMenuTest, DoubleClickRunsAtOnce) {
    useMouse();
    click(36, 2, 2);
    expectSelection(5);
    EXPECT_THAT(modes.calls, ElementsAre("help 0"));
}

TEST_F(MainMenuTest, ClicksOffTheItemsDoNothing) {
    useMouse();
    click(51, 2, 2);
    click(80, 2);
    click(3, 3, 2);
    click(10, 12, 2);
    // Down from item 1 gives 2, which shows that the presses neither moved the selection nor
    // stopped the menu from taking keys.
    ext(kDown);
    expectSelection(2);
    EXPECT_THAT(modes.calls, IsEmpty());
}

}  // namespace
