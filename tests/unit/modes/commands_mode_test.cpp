// The Commands mode on the test machine against the simulator: entry, focus and colours, the keys
// of both lists, digits, command letters, presses, the exchange log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <string>
#include <vector>

#include "base/Settings.h"
#include "link/ExchangeLog.h"
#include "modes/ControllerTable.h"
#include "modes/ModeDispatch.h"
#include "modes/Modes.h"
#include "screen/ColourMap.h"
#include "tests/unit/modes/CommandsRig.h"

namespace {

using namespace commandstest;
using zorvad::controllerTable;

// Runs the Commands mode from entry to exit on a simulated machine and checks the screen, the
// requests on the line and the mode's return code. A test first queues keys, presses and
// snapshots, each with a delay after the step before it, and then starts the mode, which works
// through the queue until a key or press ends it. The controller list takes rows 5 to 20 and the
// command list rows 6 to 16; the tests tell selection and focus by the colours there. The last
// three tests use the rig without the wide default gap, because the moment a key arrives is what
// they examine.
constexpr std::uint8_t kMark = 0xFB;  // "√"

class CommandsModeTest : public CommandsRig {
protected:
    // Holds the value returned by the latest run; -1 is none of the codes the tests expect, so a
    // mode that did not finish shows up.
    int result = -1;
    // A pass may cost two time-outs of an absent controller: keys come well apart. Each script
    // ends with the key that ends the mode, so that nothing of it is left for the next run.
    static constexpr pc::Nanoseconds kGap = 2 * kSecond;
    // Hides the rig's method of the same name to give it the wide gap as default. The call has to
    // name CommandsRig, or it would call itself without end.
    void press(Key key, pc::Nanoseconds delay = kGap) { CommandsRig::press(key, delay); }
    void keys(std::initializer_list<Key> list) {
        for (Key k : list) press(k);
    }
    void snapshot(Snapshot& s, pc::Nanoseconds delay = kGap) { CommandsRig::snapshot(s, delay); }
    void click(int column, int row, int presses = 1, pc::Nanoseconds delay = kGap) {
        CommandsRig::click(column, row, presses, delay);
    }
    // Plays the queued script against one visit to the mode. Queue the steps before calling it: it
    // returns only when the mode has ended.
    int run(int controller) {
        withPort([&] { result = zorvad::commandsMode(controller); }, 1200 * kSecond);
        return result;
    }
    // Runs the mode from `controller` with `keys`, then F9; the controller highlighted before F9.
    int selectedAfter(int controller, const std::vector<Key>& list) {
        Snapshot s;
        // The snapshot has to come before F9, since it reads the highlight while the mode's screen
        // is still there. F9 follows after a millisecond, so no further poll has to be sat
        // through.
        for (Key k : list) press(k);
        snapshot(s);
        press(ext(kF9), 1 * kMillisecond);
        run(controller);
        return selectedRow(s);
    }
    // The highlighted controller, 0 for none, -1 for more than one.
    static int selectedRow(const Snapshot& s) {
        int found = 0;
        for (int c = 1; c <= 16; ++c) {
            // Controller c is on row 4 + c. White on black marks it while the controllers have the
            // focus, white on green while the commands have it, so one search serves both cases. A
            // second match gives -1, which no test expects.
            const auto a = s.attribute(4 + c, 3);
            if (a == attr(15, 0) || a == attr(15, 2)) found = found == 0 ? c : -1;
        }
        return found;
    }
    // The one highlighted command item (15 on 0), 0 for none.
    static int highlightedItem(const Snapshot& s) {
        int found = 0;
        // Item n is on row 5 + n. White on black appears here just while the commands have the
        // focus, so 0 also tells that the focus is with the controllers.
        for (int item = 1; item <= 11; ++item)
            if (s.attribute(5 + item, 54) == attr(15, 0)) found = found == 0 ? item : -1;
        return found;
    }
};

TEST_F(CommandsModeTest, EntryWithoutAControllerFocusesTheListOnOneAndPollsExtendedFirst) {
    Snapshot s;
    // Fifteen seconds let the polls get past controller 3, whose state text is checked below;
    // controllers that do not answer cost two time-outs each on the way.
    snapshot(s, 15 * kSecond);
    press(ext(kF9), 1);
    EXPECT_EQ(run(0), 0);

    EXPECT_EQ(s.at(4, 1, 20), "╒═ Состояние КУ ТРК ");
    EXPECT_EQ(s.at(4, 53, 17), "╒═ Выбор команды ");
    EXPECT_EQ(s.at(4, 80, 1), "╕");
    EXPECT_EQ(s.attribute(5, 3), attr(15, 0)) << "controller 1 selected, the list has the focus";
    EXPECT_EQ(s.attribute(5, 50), attr(15, 0));
    EXPECT_EQ(s.attribute(5, 4), attr(15, 0)) << "the polled selected row keeps its highlight";
    EXPECT_EQ(s.attribute(5, 24), attr(15, 0));
    EXPECT_EQ(s.attribute(6, 3), attr(15, 1));
    EXPECT_EQ(s.attribute(6, 55), attr(15, 2)) << "the selected command is not marked on a colour screen";
    EXPECT_EQ(s.attribute(6, 56), attr(14, 2)) << "hot letter";
    EXPECT_EQ(highlightedItem(s), 0);
    EXPECT_EQ(s.at(6, 54, 24), "  Доза                  ");
    EXPECT_EQ(s.at(12, 55, 23), " До полного бака       ");
    // The item text starts at column 55 with its leading blank as position 0, so position 12 is
    // column 67. The hot letter is not always the first one: three items below have theirs in the
    // middle.
    EXPECT_EQ(s.attribute(12, 67), attr(14, 2)) << "б at position 12";
    EXPECT_EQ(s.attribute(13, 58), attr(14, 2)) << "щ at position 3";
    EXPECT_EQ(s.attribute(16, 63), attr(14, 2)) << "в at position 8";
    EXPECT_EQ(s.at(16, 55, 23), " Запрос версии         ");
    EXPECT_EQ(s.at(5, 4, 1), "1");
    EXPECT_EQ(s.at(14, 3, 2), "10");
    EXPECT_EQ(s.at(7, 24, 9), "Готовност") << "controller 3 answered its poll";
    EXPECT_EQ(s.at(6, 24, 9), "Нет связи");
    // The first request to each of the three controllers decides. Later ones may be ordinary
    // Tests, so just the first letter is compared.
    EXPECT_EQ(commandsTo(1).substr(0, 1), "T") << "the first turn is the extended test";
    EXPECT_EQ(commandsTo(3).substr(0, 1), "T");
    EXPECT_EQ(commandsTo(7).substr(0, 1), "T");
}

TEST_F(CommandsModeTest, EntryWithSevenFocusesTheCommandsAndPollsFromSeven) {
    Snapshot s, back;
    snapshot(s, 2 * kSecond);
    press(ch(kEsc));
    snapshot(back);
    press(ch(kEsc));
    // The first Esc returns the focus to the controllers and the second ends the mode with 20 plus
    // the controller's number: 27 for controller 7.
    EXPECT_EQ(run(7), 27);

    // Entered with a number, the mode gives the focus to the commands, so the controller is white
    // on green and item 1 carries the black highlight with its hot letter yellow on black.
    EXPECT_EQ(s.attribute(11, 3), attr(15, 2)) << "controller 7 highlighted for the command list";
    EXPECT_EQ(s.attribute(11, 4), attr(15, 2));
    EXPECT_EQ(s.attribute(11, 24), attr(15, 2));
    EXPECT_EQ(s.attribute(5, 3), attr(15, 1));
    EXPECT_EQ(highlightedItem(s), 1);
    EXPECT_EQ(s.attribute(6, 56), attr(14, 0));
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0][1], '0');
    EXPECT_EQ(requests[0][2], '7') << "polls start at controller 7";
    EXPECT_EQ(requests[0][3], '4') << "no extended poll asked for on this entry: the table holds what was found";
    EXPECT_EQ(back.attribute(11, 3), attr(15, 0)) << "Esc gave the focus back to the controllers";
    EXPECT_EQ(highlightedItem(back), 0);
}

TEST_F(CommandsModeTest, DigitsChooseControllersOneAndTwoDigitNumbers) {
    struct Case {
        std::vector<Key> keys;
        int selected;
    };
    // A digit joins the one before it if both make a number up to 16, otherwise it starts anew.
    // '1' '5' gives 15, but '1' '7' gives 7, as 17 is too large. After 11 the number is complete,
    // so a third '1' selects 1. A key in between, such as Tab or Up, also ends the number. '0'
    // alone names no controller: "40" stays on 4, and a first '0' leaves 1 selected.
    const Case cases[] = {
        {{ch('1'), ch('5')}, 15},
        {{ch('1'), ch(kTab), ch(kTab), ch('5')}, 5},
        {{ch('1'), ch('7')}, 7},
        {{ch('4'), ch('0')}, 4},
        {{ch('1'), ch('1')}, 11},
        {{ch('1'), ch('0')}, 10},
        {{ch('1'), ch('6')}, 16},
        {{ch('1'), ch('1'), ch('1')}, 1},
        {{ch('1'), ext(kUp), ch('2')}, 2},
        {{ch('9')}, 9},
        {{ch('2'), ch('1')}, 1},
        {{ch('1'), ch('2')}, 12},
        {{ch('1')}, 1},
        {{ch('0')}, 1},
    };
    for (const Case& c : cases) {
        std::string typed;
        // Extended keys have no character, so they show as '^' in the failure message.
        for (Key k : c.keys) typed += k.character ? static_cast<char>(k.character) : '^';
        EXPECT_EQ(selectedAfter(0, c.keys), c.selected) << typed;
    }
    // Entry with 7 focuses the commands and Tab moves to the controllers, after which '1' and '3'
    // join to 13.
    EXPECT_EQ(selectedAfter(7, {ch(kTab), ch('1'), ch('3')}), 13) << "digits work with the commands focused";
}

TEST_F(CommandsModeTest, ControllerKeysMoveAndWrap) {
    EXPECT_EQ(selectedAfter(0, {ext(kUp)}), 16);
    EXPECT_EQ(selectedAfter(0, {ext(kDown)}), 2);
    // Entry with a number puts the focus on the commands, so Tab has to come first for the arrow
    // to reach the controller list. The same holds for the entries with 9 below.
    EXPECT_EQ(selectedAfter(16, {ch(kTab), ext(kDown)}), 1);
    for (int k : {kEnd, kPgDn, kCtrlRight}) EXPECT_EQ(selectedAfter(0, {ext(k)}), 16) << k;
    for (int k : {kHome, kPgUp, kCtrlLeft}) EXPECT_EQ(selectedAfter(9, {ch(kTab), ext(k)}), 1) << k;
    EXPECT_EQ(selectedAfter(4, {ext(kUp)}), 4) << "Up moves the command while the commands have the focus";
}

TEST_F(CommandsModeTest, CommandKeysMoveAndWrapOverEightOrElevenItems) {
    struct Case {
        int extra;
        std::vector<Key> keys;
        int item;
    };
    // Entry with 5 focuses the commands on item 1. Up wraps to the last item on show, which is 11
    // with the extra commands and 8 without; Down from that last item returns to 1.
    const Case cases[] = {
        {1, {ext(kDown)}, 2},
        {1, {ext(kUp)}, 11},
        {0, {ext(kUp)}, 8},
        {1, {ext(kEnd)}, 11},
        {0, {ext(kEnd)}, 8},
        {0, {ext(kPgDn)}, 8},
        {1, {ext(kCtrlRight), ext(kDown)}, 1},
        {0, {ext(kEnd), ext(kDown)}, 1},
        {1, {ext(kEnd), ext(kHome)}, 1},
        {1, {ext(kDown), ext(kDown), ext(kPgUp)}, 1},
        {1, {ext(kDown), ext(kDown), ext(kCtrlLeft)}, 1},
        {1, {ext(kDown), ext(kDown), ext(kDown)}, 4},
    };
    for (const Case& c : cases) {
        zorvad::settings.extraCommandsEnabled = c.extra;
        Snapshot s;
        for (Key k : c.keys) press(k);
        snapshot(s);
        press(ext(kF9));
        run(5);
        EXPECT_EQ(highlightedItem(s), c.item) << c.extra << " " << c.keys.size();
        // Item 9 is on row 14 and is the first of the extra ones, so its text must be there
        // exactly when they are enabled.
        EXPECT_EQ(s.at(14, 55, 18) == " Расширенный тест ", c.extra == 1);
    }
}

TEST_F(CommandsModeTest, FocusKeys) {
    struct Case {
        int entry;
        std::vector<Key> keys;
        bool commandsFocused;
    };
    // Tab changes sides from either list. Enter and Right lead from the controllers to the
    // commands; Left, Shift+Tab, Space and Esc lead back. Keys that point to the side already
    // focused leave the focus alone: Left and Shift+Tab on the controllers, Right on the commands.
    const Case cases[] = {
        {0, {ch(kTab)}, true},        {0, {ext(kRight)}, true}, {0, {ch(kEnter)}, true},      {0, {ext(kLeft)}, false},
        {0, {ext(kShiftTab)}, false}, {5, {ch(kTab)}, false},   {5, {ext(kShiftTab)}, false}, {5, {ext(kLeft)}, false},
        {5, {ext(kRight)}, true},     {5, {ch(kSpace)}, false}, {5, {ch(kEsc)}, false},
    };
    for (const Case& c : cases) {
        Snapshot s;
        for (Key k : c.keys) press(k);
        snapshot(s);
        press(ext(kF9));
        run(c.entry);
        // Entry 0 selects controller 1, so its row is 5, not 4.
        const int row = 4 + (c.entry == 0 ? 1 : c.entry);
        EXPECT_EQ(s.attribute(row, 3), c.commandsFocused ? attr(15, 2) : attr(15, 0)) << c.entry;
        EXPECT_EQ(highlightedItem(s), c.commandsFocused ? 1 : 0) << c.entry;
    }
}

TEST_F(CommandsModeTest, EscOrSpaceTwiceLeavesWithTheController) {
    keys({ch(kSpace), ch(kSpace)});
    // Leaving by Space or Esc returns 20 plus the selected controller, so the caller learns where
    // the user was: 32 for 12. Entry with a number needs two presses, the first one moving the
    // focus; entry 0 starts on the controllers and needs one. F10 gives 41 whatever is selected.
    EXPECT_EQ(run(12), 32);
    keys({ch(kEsc)});
    EXPECT_EQ(run(0), 21);
    keys({ext(kF10)});
    EXPECT_EQ(run(3), 41);
}

TEST_F(CommandsModeTest, InsertDeleteF7F8ActOnlyWhileTheControllersHaveTheFocus) {
    auto includedAfter = [this](int entry, std::vector<Key> list) {
        for (Key k : list) press(k);
        press(ext(kF9));
        run(entry);
        std::string marks;
        // One mark for each controller from 1 to 16; the table is indexed by the controller's
        // number, so entry 0 is left out.
        for (int c = 1; c <= 16; ++c) marks += controllerTable[static_cast<std::size_t>(c)].included ? '1' : '0';
        return marks;
    };
    // The table outlives a visit, so each line builds on the result of the one before it, and
    // reordering them would break the expectations. Insert on controller 3 takes it out, and the
    // five visits after this one must leave it out.
    EXPECT_EQ(includedAfter(0, {ch('3'), ext(kInsert)}), "1101111111111111");
    // Nothing while the commands have the focus.
    EXPECT_EQ(includedAfter(5, {ext(kDelete)}), "1101111111111111");
    EXPECT_EQ(includedAfter(5, {ext(kInsert)}), "1101111111111111");
    EXPECT_EQ(includedAfter(3, {ext(kInsert)}), "1101111111111111");
    EXPECT_EQ(includedAfter(5, {ext(kF8)}), "1101111111111111");
    EXPECT_EQ(includedAfter(5, {ext(kF7)}), "1101111111111111");
    EXPECT_EQ(includedAfter(0, {ch('3'), ext(kInsert)}), "1111111111111111");
    // Insert switches between in and out, but Delete just takes out: pressed twice, it leaves
    // controller 5 excluded.
    EXPECT_EQ(includedAfter(0, {ch('5'), ext(kDelete), ext(kDelete)}), "1111011111111111");
    EXPECT_EQ(includedAfter(0, {ext(kF8)}), "0000000000000000");
    EXPECT_EQ(includedAfter(0, {ext(kF7)}), "1111111111111111");
}

TEST_F(CommandsModeTest, ExcludedRowShowsAndAReincludedControllerGetsTheExtendedPoll) {
    Snapshot excluded;
    press(ch('3'), 2 * kSecond);
    press(ext(kInsert));
    snapshot(excluded, 15 * kSecond);
    // Emptied at this point in the script, so that the requests sent to controller 3 before its
    // exclusion do not count and the first one found comes after the second Insert.
    then([this] { requests.clear(); });
    press(ext(kInsert));
    // Twenty seconds give the polls time to come round to controller 3 again before the mode ends.
    press(ext(kF9), 20 * kSecond);
    run(0);
    EXPECT_EQ(excluded.at(7, 24, 18), "Исключен из опроса");
    EXPECT_EQ(excluded.attribute(7, 24), attr(15, 0));
    EXPECT_EQ(commandsTo(3).substr(0, 1), "T") << "the first poll after Insert is extended";
}

TEST_F(CommandsModeTest, EveryCommandLetterOpensItsCommand) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
    };
    // The keyboard delivers one CP866 byte for each character, while the source is UTF-8 with two
    // bytes for a Cyrillic letter, hence the conversion.
    auto cyr = [](const char* utf8) { return ch(static_cast<std::uint8_t>(pc::utf8ToCp866(utf8)[0])); };
    // Five keys for each command: its hot letter in both cases, the two characters on the same key
    // in the Latin layout, and an extended code without a character.
    const Case cases[] = {
        {" Доза ", {cyr("Д"), cyr("д"), ch('L'), ch('l'), ext(38)}},
        {" Установка ", {cyr("У"), cyr("у"), ch('E'), ch('e'), ext(18)}},
        {" Тест ", {cyr("Т"), cyr("т"), ch('N'), ch('n'), ext(49)}},
        {" Пуск ", {cyr("П"), cyr("п"), ch('G'), ch('g'), ext(34)}},
        {" Останов ", {cyr("О"), cyr("о"), ch('J'), ch('j'), ext(36)}},
        {" Сброс ", {cyr("С"), cyr("с"), ch('C'), ch('c'), ext(46)}},
        {" До полного бака ", {cyr("Б"), cyr("б"), ch(','), ch('<'), ext(51)}},
        {" Общий останов ", {cyr("Щ"), cyr("щ"), ch('O'), ch('o'), ext(24)}},
        {" Расширенный тест ", {cyr("Р"), cyr("р"), ch('H'), ch('h'), ext(35)}},
        {" Запрос параметров ТРК ", {cyr("З"), cyr("з"), ch('P'), ch('p'), ext(25)}},
        {" Запрос версии ", {cyr("В"), cyr("в"), ch('D'), ch('d'), ext(32)}},
    };
    zorvad::settings.extraCommandsEnabled = 0;  // the letters of items 9..11 act all the same
    for (const Case& c : cases) {
        const std::string name = c.name;
        for (Key k : c.keys) {
            Snapshot s;
            press(k);
            snapshot(s, 1500 * kMillisecond);
            // Enter for an input window, a key for the result window, F9 for the mode.
            const bool input = name == " Доза " || name == " Установка ";
            // These two ask for a value first. Enter accepts it as it stands and the command runs;
            // the Esc after it closes the result window, as it does for the other commands.
            if (input) press(ch(kEnter), 300 * kMillisecond);
            press(ch(kEsc), 4 * kSecond);
            press(ext(kF9));
            run(3);
            // The width is counted in CP866 bytes, one for each screen cell; the size of the UTF-8
            // name would be too large.
            EXPECT_EQ(s.at(5, 54, static_cast<int>(pc::utf8ToCp866(name).size())), name)
                << name << " key " << int(k.character) << "/" << int(k.scan);
            EXPECT_EQ(s.at(5, 6, 22), "╒═ Команда КУ ТРК 3 ══") << name;
        }
    }
    // Requests pile up over all the runs of this test. The general stop was opened by five keys,
    // and each sent one '7' to address 00, not to controller 3.
    EXPECT_EQ(commandsTo(0), "77777") << "the general stop went to address 00";
}

TEST_F(CommandsModeTest, PressesOnItemsRowsAndFrames) {
    withMouse();
    Snapshot single, lastColumn, afterRow, executed, doubled;
    // Item n is pressed on row 5 + n and controller c on row 4 + c. A single press on an item that
    // is not selected selects it and moves the focus to the commands, but opens no window.
    click(60, 8, 1, 2 * kSecond);  // item 3, not selected: selected only
    snapshot(single);
    click(78, 9);  // item 4 on the last column that takes presses
    snapshot(lastColumn);
    click(30, 14);  // a controller row while the commands have the focus
    snapshot(afterRow);
    // The double press selects and executes in one go. Controller 10 was selected by the press on
    // row 14 before it, so the window's title has to name 10.
    click(60, 13, 2);  // a double press on item 8, not selected
    snapshot(executed, 1 * kSecond);
    press(ch(kEsc), 1 * kSecond);
    // Two single presses 2 seconds apart: the first finds item 8 selected and just moves the
    // selection to 2, the second finds 2 selected and executes it.
    click(60, 7);  // item 2 selected ...
    click(60, 7);  // ... and pressed again: executed
    snapshot(doubled, 1 * kSecond);
    press(ch(kEsc), 1 * kSecond);  // the parameter editor
    press(ch(kEsc), 2 * kSecond);  // the result window
    // None of these may end the mode or open a window: otherwise the last press, on the menu bar
    // at row 2, would not be the one that returns 40.
    click(1, 10);                  // frames and the space between the windows do nothing
    click(52, 10);
    click(79, 6);
    click(60, 4);
    click(60, 21);
    click(40, 2);
    EXPECT_EQ(run(0), 40) << "a press on the menu bar";

    EXPECT_EQ(highlightedItem(single), 3);
    EXPECT_EQ(highlightedItem(lastColumn), 4);
    EXPECT_EQ(single.at(5, 54, 6), "      ") << "no window";
    EXPECT_EQ(afterRow.attribute(14, 3), attr(15, 0)) << "controller 10, the list focused";
    EXPECT_EQ(highlightedItem(afterRow), 0);
    EXPECT_EQ(executed.at(5, 54, 15), " Общий останов ");
    EXPECT_EQ(executed.at(5, 6, 23), "╒═ Команда КУ ТРК 10 ══");
    EXPECT_EQ(doubled.at(5, 54, 11), " Установка ");
}

TEST_F(CommandsModeTest, PressesBelowTheEighthItemDoNothingWithoutTheExtraCommands) {
    zorvad::settings.extraCommandsEnabled = 0;
    withMouse();
    Snapshot s;
    // Rows 14 and 16 would be items 9 and 11. With the extra commands off these rows are blank, so
    // even a double press must neither select nor execute, and the focus stays where entry 0 put
    // it.
    click(60, 14, 2);
    click(60, 16, 2);
    snapshot(s);
    press(ext(kF9), 1);
    EXPECT_EQ(run(0), 0);
    EXPECT_NE(s.at(5, 8, 8), " Команда") << "no window";
    EXPECT_EQ(highlightedItem(s), 0) << "the focus stayed with the controllers";
    EXPECT_EQ(s.at(14, 55, 18), std::string(18, ' '));
}

TEST_F(CommandsModeTest, PressOnRowThreeLeavesWithForty) {
    withMouse();
    // Row 3 is directly above the windows, which start on row 4. A press there leaves the mode
    // with the same code as one on the menu bar.
    click(70, 3, 1, 1 * kSecond);
    EXPECT_EQ(run(0), 40);
}

TEST_F(CommandsModeTest, HelpF1AndItsMenuPress) {
    // Static, so that the lambda below can use them without capturing anything. They keep their
    // values between calls, so they are set again before use.
    static int helpTopic;
    static int helpReply;
    helpTopic = -1;
    helpReply = 40;
    zorvad::modeDispatch.help = [](int topic) {
        helpTopic = topic;
        return helpReply;
    };
    press(ext(kF1));
    EXPECT_EQ(run(0), 40);
    EXPECT_EQ(helpTopic, 3);
    // The mode passes on 40 from the help viewer as its own result, but takes 41 as a return to
    // the mode. The second run therefore needs F9 to end, and gives 0.
    helpReply = 41;  // F10 in the viewer goes back to the mode
    press(ext(kF1));
    press(ext(kF9));
    EXPECT_EQ(run(0), 0);
}

TEST_F(CommandsModeTest, F2TwiceOpensTheLogOnceAndASecondVisitEmptiesIt) {
    press(ext(kF2), 1 * kSecond);
    press(ch('n'));            // a Test to controller 1
    std::string whileRunning;  // each exchange is on disk as soon as it is shown
    // Reads the file while the mode still has it open. An exchange kept in a buffer until the file
    // is closed would be missing here.
    then(
        [&] {
            const auto bytes = coretest::TempDir::read("zorvad.log");
            whileRunning.assign(bytes.begin(), bytes.end());
        },
        1 * kSecond);
    press(ch(kEsc), 100 * kMillisecond);
    // The second F2 comes while the log is already on. The Test logged before it must still be in
    // the file, which shows that the file is not started again within a visit.
    press(ext(kF2), 1 * kSecond);
    press(ext(kF9), 1 * kSecond);
    run(0);
    EXPECT_NE(whileRunning.find("> 1, 30, 31, 34, 2, "), std::string::npos) << whileRunning;
    EXPECT_EQ(zorvad::exchangeLog, 0) << "closed on the way out";
    const auto first = coretest::TempDir::read("zorvad.log");
    const std::string text(first.begin(), first.end());
    ASSERT_FALSE(text.empty());
    // Two lines an exchange, each "> " or "< " and the bytes in lower-case hexadecimal, CR LF.
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Cuts the text at each CR LF. After the loop, start is just behind the last one, so it equals
    // the size of the text only if nothing follows the final line end.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    ASSERT_EQ(lines.size() % 2, 0u);
    // Requests and replies take turns, so even indexes hold requests and odd ones replies; a
    // request without its reply would shift all that follow.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 2), i % 2 ? "< " : "> ") << i;
    // Unlike the result window, the log writes bytes without a leading zero and in lower case. The
    // check 3c is that of the same Test to controller 3, 3E, changed by the address: 33 became 31,
    // and 3E^02 is 3C.
    EXPECT_NE(text.find(
                  "> 1, 30, 31, 34, 2, 30, 30, 30, 38, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 3, 3c, \r\n"
                  "< 1, 30, 31, 34, 2, "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("\n>", text.size() - 3), std::string::npos);

    // A later visit without F2 leaves the file; with F2 it starts it anew.
    press(ext(kF9), 2 * kSecond);
    run(0);
    EXPECT_EQ(coretest::TempDir::read("zorvad.log"), first);
    press(ext(kF2), 200 * kMillisecond);
    // F9 follows F2 at once, so hardly anything can be logged in this visit. A file smaller than
    // the first one means that the old content was dropped, not added to.
    press(ext(kF9), 1 * kMillisecond);
    run(0);
    EXPECT_LT(coretest::TempDir::read("zorvad.log").size(), first.size());
}

// Whatever "zorvad.log" is when it is no regular file, F2 never waits on it: the log stays off, the
// exchanges go on, and F10 still leaves.
TEST_F(CommandsModeTest, LogThatCannotBeOpenedLeavesTheLogOffAndTheModeRunning) {
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    // The read end of the pipe, kept open by the case that needs a reader; -1 says that there is
    // none to check or close.
    int reader = -1;
    const Case cases[] = {
        {"a folder", [] { std::filesystem::create_directory("zorvad.log"); }},
#ifndef _WIN32
        {"a named pipe nobody reads", [] { ASSERT_EQ(::mkfifo("zorvad.log", 0600), 0); }},
        {"a named pipe with a reader",
         [&reader] {
             ASSERT_EQ(::mkfifo("zorvad.log", 0600), 0);
             // Without O_NONBLOCK this open would wait for a writer and the test would hang before
             // the mode starts. With a reader present, opening the pipe for writing could succeed,
             // so this case differs from the pipe nobody reads.
             reader = ::open("zorvad.log", O_RDONLY | O_NONBLOCK);
         }},
        {"a device", [] { std::filesystem::create_symlink("/dev/null", "zorvad.log"); }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("zorvad.log");
        c.make();
        // symlink_status looks at the name itself. For the link to the device it gives "symlink",
        // so a link replaced by a regular file would be noticed, which following it might hide.
        const auto kind = std::filesystem::symlink_status("zorvad.log").type();
        // F2 is pressed before and after an exchange, so a failed opening is tried twice in one
        // visit. F10 at the end has to be reached for the run to return 41.
        press(ext(kF2));
        press(ch('n'));
        press(ch(kEsc), 1 * kSecond);
        press(ext(kF2));
        press(ext(kF10));
        EXPECT_EQ(run(0), 41);
        EXPECT_EQ(std::filesystem::symlink_status("zorvad.log").type(), kind) << "left as it was";
        EXPECT_EQ(zorvad::exchangeLog, 0);
        if (reader >= 0) {
            char byte;
            // Reading gives 0 at the end of the data or -1 when nothing is waiting; a positive
            // count would mean that a byte of the log had reached the pipe.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing written into the pipe";
            ::close(reader);
            reader = -1;
        }
        std::filesystem::remove_all("zorvad.log");
    }
}

TEST_F(CommandsModeTest, MonochromeMarksTheSelectionWithARoot) {
    zorvad::settings.monochrome = 1;
    // The setting alone does not change the colours; the map has to be switched too, and before
    // the mode draws its first screen.
    zorvad::useMonochromeColours();
    Snapshot controllers, commands;
    snapshot(controllers, 2 * kSecond);
    press(ch(kTab));
    snapshot(commands, 2 * kSecond);
    press(ext(kF9));
    run(0);

    // The mark goes with the list that lacks the focus: first the selected command at column 54,
    // then, after Tab, the selected controller at column 2. The focused list shows its selection
    // as black on grey instead and has a blank where the mark would be.
    EXPECT_EQ(controllers.character(6, 54), kMark) << "the selected command while the controllers have the focus";
    EXPECT_EQ(controllers.character(7, 54), ' ');
    EXPECT_EQ(controllers.character(5, 2), ' ');
    EXPECT_EQ(controllers.attribute(5, 3), attr(0, 7));
    EXPECT_EQ(controllers.attribute(6, 56), attr(7, 0)) << "hot letter 7 on 2, which the map makes grey on black";
    EXPECT_EQ(commands.character(5, 2), kMark) << "the selected controller while the commands have the focus";
    EXPECT_EQ(commands.character(6, 54), ' ');
    EXPECT_EQ(commands.attribute(6, 55), attr(0, 7));
    EXPECT_EQ(commands.attribute(6, 56), attr(15, 7));
    EXPECT_EQ(commands.attribute(5, 3), attr(15, 0));
}

}  // namespace

namespace {

using namespace commandstest;

// Takes the rig without the 2 second gap of the class above: these tests place keys in the middle
// of a poll.
class CommandsModeTimingTest : public CommandsRig {};

// Nobody answers, so every poll of the first round costs two time-outs (about 0.8 s); the
// selection keys must not wait for them.
TEST_F(CommandsModeTimingTest, SelectionKeysMoveTheHighlightWithoutWaitingForAPoll) {
    useLine({});
    then(
        [this] {
            // Five Downs wait at once while the first poll is running. They lead from controller 1
            // to 6, which is on row 10.
            for (int i = 0; i < 5; ++i) m.extendedKey(kDown);
        },
        100 * kMillisecond);
    Snapshot s;
    // Two seconds after the start. With a poll of 0.8 s before each key, the third Down would not
    // be answered until 2.4 s, so the highlight could not have reached controller 6 yet.
    then([this, &s] { s = Snapshot::of(m); }, 1900 * kMillisecond);
    then([this] { m.extendedKey(kF9); }, 1);
    int result = -1;
    withPort([&] { result = zorvad::commandsMode(0); }, 600 * kSecond);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(s.attribute(10, 3), attr(15, 0)) << "controller 6 selected within one poll of the keys";
}

// A key that waits is answered before the next poll starts.
TEST_F(CommandsModeTimingTest, AWaitingKeyGoesBeforeThePoll) {
    useLine({});
    then(
        [this] {
            m.key(kTab);
            m.extendedKey(kDown);
        },
        100 * kMillisecond);
    Snapshot s;
    // The snapshot falls 1.2 s after the start. The first poll ends at about 0.8 s and both keys
    // have to be answered then; another poll between them would hold Down back until 1.6 s and
    // item 1 would still be highlighted.
    then([this, &s] { s = Snapshot::of(m); }, 1100 * kMillisecond);
    then([this] { m.extendedKey(kF9); }, 1);
    withPort([&] { zorvad::commandsMode(0); }, 600 * kSecond);
    EXPECT_EQ(s.attribute(7, 54), attr(15, 0)) << "item 2 selected, no poll between Tab and Down";
}

// Passes that answer waiting keys skip their poll, and the controller waits for its turn.
TEST_F(CommandsModeTimingTest, KeysDoNotTakeAControllersTurn) {
    useLine({});
    then(
        [this] {
            // Four keys are four passes that skip their poll. If a skipped pass moved on to the
            // next controller all the same, the addresses below would have gaps.
            for (int i = 0; i < 4; ++i) m.key(kTab);
        },
        100 * kMillisecond);
    then([this] { m.extendedKey(kF9); }, 3 * kSecond);
    withPort([&] { zorvad::commandsMode(0); }, 600 * kSecond);
    std::string addresses;
    for (const auto& r : requests) addresses += std::string(r.begin() + 1, r.begin() + 3) + " ";
    // An unanswered poll sends its request twice, so each address appears two times; six addresses
    // of two digits and a blank make the 18 characters compared. Later ones depend on when F9
    // comes and are left out.
    EXPECT_EQ(addresses.substr(0, 18), "01 01 02 02 03 03 ") << addresses;
}

}  // namespace
