// The Setup mode: its screen, its items by keys and presses, the price entry, and what leaving does.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <grp.h>
#include <unistd.h>
#endif

#include <cctype>
#include <string>
#include <vector>

#include "link/SerialDriver.h"
#include "modes/SetupState.h"
#include "tests/unit/modes/SetupRig.h"

namespace {

using namespace setuptest;
using zorvad::charKey;
using zorvad::Key;
namespace keys = zorvad::keys;

// Cells a UTF-8 text takes.
int cells(const std::string& utf8) {
    int n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte Cyrillic
    // letter and the three-byte tick both count as one cell.
    for (char ch : utf8) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
}

// GoogleTest accepts only ASCII letters, digits and underscores in a parameter name, so "port by
// Enter" becomes "port_by_Enter". Names within one table must still differ after this change.
std::string testName(const char* text) {
    std::string name;
    // The cast keeps bytes above 127 from reaching isalnum as negative values, which is undefined.
    for (char ch : std::string(text)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

zorvad::Settings defaults() { return zorvad::Settings{}; }
// What ticking the full conformance item makes of the defaults. The flag runs opposite to the box:
// extensionsEnabled 0 is shown as ticked. Ticking also sets the pre-poll and clears the extra
// commands.
zorvad::Settings fullConformance() {
    zorvad::Settings s;
    s.extensionsEnabled = 0;
    s.precheckEnabled = 1;
    s.extraCommandsEnabled = 0;
    return s;
}

class SetupModeTest : public ::testing::Test, public SetupRig {};

// ---- the screen on entry ----

struct Cells {
    int row, column;
    const char* text;
    // Background in the high four bits, foreground in the low: 0x1E is 14 on 1. The current item
    // is drawn 15 on 0, so 0x0F at the port value marks item 1 as selected on entry.
    int attribute;  // in the colour look
};

// On entry with the defaults: the title, the headings, every label and value, and their colours.
const Cells kEntryScreen[] = {
    {4, 1, "╒═ Настройка ═", 0x1F},
    {6, 3, "Параметры последовательного порта", 0x1E},
    {10, 3, "Параметры \"Универсального протокола\" ", 0x1E},
    {16, 3, "Параметры экрана", 0x1E},
    {7, 3, " Последовательный порт ", 0x1F},
    {7, 30, " COM1 ", 0x0F},
    {8, 3, " Скорость обмена ", 0x1F},
    {8, 30, "  9600 ", 0x1F},
    {11, 3, " Полное соответствие протоколу версии 1.72 ", 0x1F},
    {11, 55, "[ ]", 0x1F},
    {12, 3, " Опрос состояния КУ ТРК перед посылкой команды ", 0x1F},
    {12, 55, "[√]", 0x1F},
    {13, 3, " Дополнительные команды КУ ТРК \"ВЕГУР\" ", 0x1F},
    {13, 55, "[√]", 0x1F},
    {14, 3, " Цена 1 литра топлива                               ", 0x1F},
    {14, 55, "8.00", 0x1F},
    {17, 3, " Монохромный режим ", 0x1F},
    {17, 30, "[ ]", 0x1F},
    {21, 1, "╘══", 0x1F},
};

TEST_F(SetupModeTest, EntryDrawsTheWindowHeadingsItemsAndValues) {
    std::vector<std::string> texts;
    std::vector<int> attributes;
    std::string row5;
    // Steps run in the order they are queued, so this one reads the screen before Esc is pressed.
    then([&] {
        for (const Cells& c : kEntryScreen) {
            texts.push_back(m.cellsText(c.row, c.column, cells(c.text)));
            attributes.push_back(m.attribute(c.row, c.column + 1));
        }
        row5 = m.rowText(5);
    });
    press(keys::esc);
    runSetup();

    ASSERT_EQ(results, std::vector<int>{0});
    // Without this check a step that never ran would leave both lists empty and the loop would
    // pass without comparing anything.
    ASSERT_EQ(texts.size(), std::size(kEntryScreen));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i], kEntryScreen[i].text);
        EXPECT_EQ(attributes[i], kEntryScreen[i].attribute) << kEntryScreen[i].text;
    }
    // An empty row inside the frame: 78 blanks between two borders make up the 80 columns.
    EXPECT_EQ(row5, "│" + std::string(78, ' ') + "│");
    expectNothingApplied(defaults());
}

// Prices are whole hundredths: 5 is 0.05 and 1250 is 12.50, with at least one digit before the
// point and two after it.
TEST_F(SetupModeTest, PriceTextsOfSmallAndLargePrices) {
    struct Case {
        int price;
        const char* shown;
    };
    for (const Case& c : {Case{5, "0.05   "}, Case{25, "0.25   "}, Case{0, "0.00   "}, Case{800, "8.00   "},
                          Case{1250, "12.50  "}, Case{999999, "9999.99"}}) {
        // Padded to seven cells, the width of "9999.99". The subtraction is unsigned, so a longer
        // text would wrap round and make the string constructor throw.
        EXPECT_EQ(zorvad::priceText(c.price) + std::string(7 - zorvad::priceText(c.price).size(), ' '), c.shown);
    }
}

// ---- the items: what each key or press does to the working copy, and what F9 then applies ----

struct ItemCase {
    const char* name;
    zorvad::Settings start;
    std::vector<Key> keys;
    int row, column;
    const char* shown;
    zorvad::Settings applied;
};

// Works on its own copy and returns it, so calls nest to change several fields:
// with(with(fullConformance(), &S::precheckEnabled, 0), &S::monochrome, 1).
zorvad::Settings with(zorvad::Settings s, int zorvad::Settings::*field, int value) {
    s.*field = value;
    return s;
}
using S = zorvad::Settings;

// The items in key order are port, speed, full conformance, pre-poll, extra commands, price and
// monochrome, so three Downs reach pre-poll and End reaches item 7. Speed codes 0 to 3 stand for
// 9600, 4800, 2400 and 19200 and wrap. In full conformance items 4 and 5 are skipped: four Downs
// go through 2, 3 and 6 to 7.
const ItemCase kItemCases[] = {
    {"port by Enter", defaults(), {keys::enter}, 7, 30, " COM2 ", with(defaults(), &S::port, 1)},
    {"port back by Space", with(defaults(), &S::port, 1), {keys::space}, 7, 30, " COM1 ", defaults()},
    {"speed once", defaults(), {keys::down, keys::enter}, 8, 30, "  4800 ", with(defaults(), &S::speedCode, 1)},
    {"speed twice",
     defaults(),
     {keys::tab, keys::enter, keys::space},
     8,
     30,
     "  2400 ",
     with(defaults(), &S::speedCode, 2)},
    {"speed three times",
     defaults(),
     {keys::right, keys::enter, keys::enter, keys::enter},
     8,
     30,
     " 19200 ",
     with(defaults(), &S::speedCode, 3)},
    {"speed from 19200 wraps to 9600",
     with(defaults(), &S::speedCode, 3),
     {keys::down, keys::enter},
     8,
     30,
     "  9600 ",
     defaults()},
    {"full conformance ticked", defaults(), {keys::down, keys::down, keys::space}, 11, 55, "[√]", fullConformance()},
    {"full conformance ticks pre-poll",
     with(defaults(), &S::precheckEnabled, 0),
     {keys::down, keys::down, keys::enter},
     12,
     55,
     "[√]",
     fullConformance()},
    {"full conformance unticks extra commands",
     defaults(),
     {keys::down, keys::down, keys::enter},
     13,
     55,
     "[ ]",
     fullConformance()},
    {"full conformance unticked",
     fullConformance(),
     {keys::down, keys::down, keys::enter},
     11,
     55,
     "[ ]",
     with(fullConformance(), &S::extensionsEnabled, 1)},
    {"unticked: pre-poll still on",
     fullConformance(),
     {keys::down, keys::down, keys::enter},
     12,
     55,
     "[√]",
     with(fullConformance(), &S::extensionsEnabled, 1)},
    {"pre-poll shown ticked in full conformance whatever its flag",
     with(fullConformance(), &S::precheckEnabled, 0),
     {keys::end, keys::enter},
     12,
     55,
     "[√]",
     with(with(fullConformance(), &S::precheckEnabled, 0), &S::monochrome, 1)},
    {"extra commands shown unticked in full conformance whatever their flag",
     with(fullConformance(), &S::extraCommandsEnabled, 1),
     {keys::end, keys::enter},
     13,
     55,
     "[ ]",
     with(with(fullConformance(), &S::extraCommandsEnabled, 1), &S::monochrome, 1)},
    {"pre-poll off",
     defaults(),
     {keys::down, keys::down, keys::down, keys::enter},
     12,
     55,
     "[ ]",
     with(defaults(), &S::precheckEnabled, 0)},
    {"pre-poll on",
     with(defaults(), &S::precheckEnabled, 0),
     {keys::down, keys::down, keys::down, keys::space},
     12,
     55,
     "[√]",
     defaults()},
    {"extra commands off",
     defaults(),
     {keys::down, keys::down, keys::down, keys::down, keys::enter},
     13,
     55,
     "[ ]",
     with(defaults(), &S::extraCommandsEnabled, 0)},
    {"extra commands on",
     with(defaults(), &S::extraCommandsEnabled, 0),
     {keys::down, keys::down, keys::down, keys::down, keys::enter},
     13,
     55,
     "[√]",
     defaults()},
    {"monochrome on", defaults(), {keys::end, keys::enter}, 17, 30, "[√]", with(defaults(), &S::monochrome, 1)},
    {"Down from item 3 jumps to item 6 in full conformance",
     fullConformance(),
     {keys::down, keys::down, keys::down, keys::down, keys::enter},
     17,
     30,
     "[√]",
     with(fullConformance(), &S::monochrome, 1)},
    {"Up from item 6 jumps to item 3 in full conformance",
     fullConformance(),
     {keys::end, keys::up, keys::up, keys::enter},
     11,
     55,
     "[ ]",
     with(fullConformance(), &S::extensionsEnabled, 1)},
    {"Shift-Tab from item 1 wraps to item 7",
     defaults(),
     {keys::shiftTab, keys::enter},
     17,
     30,
     "[√]",
     with(defaults(), &S::monochrome, 1)},
    {"Up from item 1 wraps to item 7",
     defaults(),
     {keys::up, keys::space},
     17,
     30,
     "[√]",
     with(defaults(), &S::monochrome, 1)},
    {"Down from item 7 wraps to item 1",
     defaults(),
     {keys::end, keys::down, keys::enter},
     7,
     30,
     " COM2 ",
     with(defaults(), &S::port, 1)},
    {"Left from item 2 to item 1",
     defaults(),
     {keys::down, keys::left, keys::enter},
     7,
     30,
     " COM2 ",
     with(defaults(), &S::port, 1)},
    {"PgDn", defaults(), {keys::pageDown, keys::enter}, 17, 30, "[√]", with(defaults(), &S::monochrome, 1)},
    {"Ctrl-Right", defaults(), {keys::ctrlRight, keys::enter}, 17, 30, "[√]", with(defaults(), &S::monochrome, 1)},
    {"Home", defaults(), {keys::end, keys::home, keys::enter}, 7, 30, " COM2 ", with(defaults(), &S::port, 1)},
    {"PgUp", defaults(), {keys::end, keys::pageUp, keys::enter}, 7, 30, " COM2 ", with(defaults(), &S::port, 1)},
    {"Ctrl-Left", defaults(), {keys::end, keys::ctrlLeft, keys::enter}, 7, 30, " COM2 ", with(defaults(), &S::port, 1)},
    {"other keys ignored",
     defaults(),
     {charKey('x'), keys::f2, keys::backspace, keys::insert, keys::enter},
     7,
     30,
     " COM2 ",
     with(defaults(), &S::port, 1)},
};

class SetupItemTest : public ::testing::TestWithParam<ItemCase>, public SetupRig {};

TEST_P(SetupItemTest, ChangesTheCopyAndF9AppliesIt) {
    const ItemCase& c = GetParam();
    // Must come before runSetup: the mode takes its working copy from here on entry.
    zorvad::settings = c.start;
    std::string shown, before;
    read(before, c.row, c.column, 3);
    press(c.keys);
    // Queued before F9, so it shows the working copy as drawn, while the next step checks that the
    // settings themselves have not moved.
    read(shown, c.row, c.column, cells(c.shown));
    then([&] { EXPECT_TRUE(zorvad::settings == c.start) << "nothing is applied before F9"; });
    press(keys::f9);
    runSetup();
    ASSERT_EQ(results, std::vector<int>{0});
    EXPECT_EQ(shown, c.shown);
    expectApplied(c.applied);
}

// The generator makes each case's own name the test name, so a failure tells which row of the
// table broke.
INSTANTIATE_TEST_SUITE_P(Items, SetupItemTest, ::testing::ValuesIn(kItemCases),
                         [](const ::testing::TestParamInfo<ItemCase>& p) { return testName(p.param.name); });

TEST_F(SetupModeTest, FullConformanceGreysPrePollAndExtraCommandsAndUntickingFreesThem) {
    std::vector<int> ticked, unticked;
    // The step runs later, inside runSetup, and writes through the reference, so the vectors
    // passed in must live until then. It reads label and box of rows 12 and 13, then the box of
    // item 3.
    auto attributesOf = [this](std::vector<int>& into) {
        then([&into, this] {
            for (auto [row, column] : {std::pair{12, 3}, {12, 55}, {13, 3}, {13, 55}, {11, 55}})
                into.push_back(m.attribute(row, column));
        });
    };
    press({keys::down, keys::down, keys::enter});
    attributesOf(ticked);
    // Presses on the greyed items do nothing, a double one neither.
    useMouse();
    // If either press had moved the selection, the Enter below would act on another item and item
    // 3 would stay ticked.
    click(5, 12);
    click(5, 13, 2);
    press(keys::enter);  // still on item 3: unticks it
    attributesOf(unticked);
    press(keys::down);  // now item 4 may be chosen again
    press(keys::enter);
    press(keys::f9);
    runSetup();

    // 0x17 is the greyed look, 7 on 1. The box of item 3 is 0x0F in both lists, because the
    // presses left it the current item.
    EXPECT_EQ(ticked, (std::vector<int>{0x17, 0x17, 0x17, 0x17, 0x0F}));
    EXPECT_EQ(unticked, (std::vector<int>{0x1F, 0x1F, 0x1F, 0x1F, 0x0F}));
    // Unticking brings back only extensionsEnabled. The two dependent flags keep what ticking gave
    // them, so the extra commands stay off, and the pre-poll is 0 because item 4 was then switched
    // off by hand.
    zorvad::Settings expected = fullConformance();
    expected.extensionsEnabled = 1;
    expected.precheckEnabled = 0;
    expectApplied(expected);
}

// ---- presses ----

struct PressCase {
    const char* name;
    zorvad::Settings start;
    // The port value ends at column 35, so a press at column 40 also shows that an item can be
    // pressed to the right of its text.
    std::vector<std::pair<int, int>> presses;  // row, count; all at column 40
    zorvad::Settings applied;
};

// The mode starts on item 1 in row 7, so one press there already counts as a press on the current
// item and runs it, while row 8 needs two single presses or a double one.
const PressCase kPressCases[] = {
    {"a single press on another item only selects it", defaults(), {{8, 1}}, defaults()},
    {"a second press on it runs it", defaults(), {{8, 1}, {8, 1}}, with(defaults(), &S::speedCode, 1)},
    {"a double press runs it at once", defaults(), {{8, 2}}, with(defaults(), &S::speedCode, 1)},
    {"a double press on the current item runs it", defaults(), {{7, 2}}, with(defaults(), &S::port, 1)},
    {"a single press on the current item runs it", defaults(), {{7, 1}}, with(defaults(), &S::port, 1)},
    {"presses beside the items do nothing", defaults(), {{9, 1}, {9, 2}, {22, 1}, {5, 2}}, defaults()},
    {"presses on greyed items do nothing", fullConformance(), {{12, 1}, {12, 1}, {13, 2}}, fullConformance()},
    {"a double press on item 7", defaults(), {{17, 2}}, with(defaults(), &S::monochrome, 1)},
};

class SetupPressTest : public ::testing::TestWithParam<PressCase>, public SetupRig {};

TEST_P(SetupPressTest, ThenF9) {
    const PressCase& c = GetParam();
    zorvad::settings = c.start;
    useMouse();
    for (auto [row, count] : c.presses) click(40, row, count);
    press(keys::f9);
    runSetup();
    ASSERT_EQ(results, std::vector<int>{0});
    // Equal settings before and after call for the other check: F9 without a change must leave
    // nothing applied, not apply the same values again.
    if (c.applied == c.start)
        expectNothingApplied(c.start);
    else
        expectApplied(c.applied);
}

INSTANTIATE_TEST_SUITE_P(Presses, SetupPressTest, ::testing::ValuesIn(kPressCases),
                         [](const ::testing::TestParamInfo<PressCase>& p) { return testName(p.param.name); });

TEST_F(SetupModeTest, ASinglePressMovesTheSelectionColours) {
    useMouse();
    int row7 = 0, row8 = 0;
    // A single press on row 8 makes it the current item: row 7 falls back to 15 on 1 and row 8
    // turns 15 on 0, with no value changed.
    click(40, 8);
    readAttribute(row7, 7, 30);
    readAttribute(row8, 8, 30);
    press(keys::esc);
    runSetup();
    EXPECT_EQ(row7, 0x1F);
    EXPECT_EQ(row8, 0x0F);
}

// ---- the price entry ----

struct PriceCase {
    const char* name;
    const char* typed;  // replaces the old text; nullptr: Esc after typing "12"
    const char* shown;
    // In hundredths, after the entry has closed.
    int price;
    bool warned;
};

// Without a separator the digits are hundredths, so "5" is 0.05, but after one the first digit is
// tenths: "12,5" is 1250. Digits past the second are dropped: "8.057" gives 805. "1234567" would
// be 12345.67, above the limit, and is rejected to 0 with a warning. Texts that are truly zero
// give 0 without one.
const PriceCase kPriceCases[] = {
    {"comma", "12,5", "12.50", 1250, false},
    {"point", "8.5", "8.50", 850, false},
    {"digits are hundredths", "5", "0.05", 5, false},
    {"separator first", ",5", "0.50", 50, false},
    {"largest", "9999.99", "9999.99", 999999, false},
    {"third fraction digit ignored", "8.057", "8.05", 805, false},
    {"a letter", "8a", "0.00", 0, true},
    {"a letter after the first fraction digit", "1.2x", "0.00", 0, true},
    {"too large an integer part before the separator", "12345.6", "0.00", 0, true},
    {"above 9999.99", "1234567", "0.00", 0, true},
    {"a field full of digits", "999999999999", "0.00", 0, true},
    {"two separators", "1,2,", "0.00", 0, true},
    {"a leading blank", " 8", "0.00", 0, true},
    {"a zero letter", "0a", "0.00", 0, true},
    {"empty", "", "0.00", 0, false},
    {"zero", "0", "0.00", 0, false},
    {"zero with fraction", "0.00", "0.00", 0, false},
    {"a separator alone", ",", "0.00", 0, false},
    {"Esc keeps the old price", nullptr, "8.00", 800, false},
};

class SetupPriceTest : public ::testing::TestWithParam<PriceCase>, public SetupRig {};

TEST_P(SetupPriceTest, EnteredThenApplied) {
    const PriceCase& c = GetParam();
    std::string title, prompt, field, warning, shown, restored;
    int bellsBefore = -1, bellsAfter = -1;
    // End goes to item 7 and Up to item 6, the price; Enter opens its entry window.
    press({keys::end, keys::up, keys::enter});
    read(title, 5, 10, 11);
    read(prompt, 7, 10, 14);
    read(field, 7, 25, 12);
    // Four presses, one for each character of the default "8.00".
    press({keys::backspace, keys::backspace, keys::backspace, keys::backspace});
    if (c.typed != nullptr) {
        // The empty case types nothing, so Enter meets a field that has been cleared.
        if (*c.typed != '\0') type(c.typed);
        // Taken just before the closing key, so the difference counts only bells rung by the
        // answer.
        then([&] { bellsBefore = m.bellCount(); });
        press(keys::enter);
    } else {
        // Esc has to discard a text that would have been a valid price of 0.12.
        type("12");
        then([&] { bellsBefore = m.bellCount(); });
        press(keys::esc);
    }
    read(warning, 9, 10, 50);
    // Fifty ticks of the PC timer, at about 18.2 a second, are some 2.7 seconds. Waiting longer
    // lets the warning end by itself, so that the F9 below reaches the mode and is not taken as
    // the key that closes it.
    pause(4 * kSecond);  // the warning waits up to 50 ticks for a key
    then([&] { bellsAfter = m.bellCount(); });
    read(shown, 14, 55, 7);
    read(restored, 5, 10, 11);
    press(keys::f9);
    runSetup();

    ASSERT_EQ(results, std::vector<int>{0});
    EXPECT_EQ(title, " Ввод цены ");
    EXPECT_EQ(prompt, "Введите цену: ");
    EXPECT_EQ(field, "8.00        ");
    // The warning is 50 characters long. Without one the same cells must be blank.
    EXPECT_EQ(warning, c.warned ? "Введена неправильная цена. Будет использовано 0.00" : std::string(50, ' '));
    EXPECT_EQ(bellsAfter - bellsBefore, c.warned ? 1 : 0);
    EXPECT_EQ(trimmed(shown), c.shown);
    EXPECT_EQ(restored, std::string(11, ' ')) << "the window is gone";
    // The Esc case alone ends at 800, the default price, so F9 finds no change there.
    if (c.price == 800)
        expectNothingApplied(defaults());
    else
        expectApplied(with(defaults(), &S::price, c.price));
}

INSTANTIATE_TEST_SUITE_P(Prices, SetupPriceTest, ::testing::ValuesIn(kPriceCases),
                         [](const ::testing::TestParamInfo<PriceCase>& p) { return testName(p.param.name); });

TEST_F(SetupModeTest, TheNextPriceEntryStartsWithTheTextTyped) {
    std::string second, afterWarning;
    press({keys::end, keys::up, keys::enter, keys::backspace, keys::backspace, keys::backspace, keys::backspace});
    type("12,5");
    // The first Enter takes the price, the second opens the entry again on the same item.
    press({keys::enter, keys::enter});
    read(second, 7, 25, 12);
    press(keys::esc);
    // A double press on the price item opens the entry too; a rejected price starts again from 0.00.
    useMouse();
    click(40, 14, 2);
    // Removes "12,5", the four characters left from the entry before.
    press({keys::backspace, keys::backspace, keys::backspace, keys::backspace});
    type("x");
    press(keys::enter);
    pause(4 * kSecond);
    press(keys::enter);
    read(afterWarning, 7, 25, 12);
    press(keys::esc);
    pause(4 * kSecond);
    press(keys::f9);
    runSetup();
    // The text comes back as typed, comma included, not in the "12.50" form the mode's own screen
    // uses.
    EXPECT_EQ(second, "12,5        ");
    EXPECT_EQ(afterWarning, "0.00        ");
    // The rejected text has already set the price to 0. The Esc that closes the last entry keeps
    // that 0 and does not bring back 12.50.
    expectApplied(with(defaults(), &S::price, 0));
}

TEST_F(SetupModeTest, AShorterPriceBlanksTheLongerOneBeforeIt) {
    // Shown as "9999.99", hence the seven backspaces below.
    zorvad::settings.price = 999999;
    std::string shown;
    press({keys::end, keys::up, keys::enter});
    for (int i = 0; i < 7; ++i) press(keys::backspace);
    type("5");
    press(keys::enter);
    read(shown, 14, 55, 8);
    press(keys::f9);
    runSetup();
    // Four new characters over seven old ones: without the blanks the row would read "0.05.99".
    EXPECT_EQ(shown, "0.05    ");
    expectApplied(with(defaults(), &S::price, 5));
}

// A rejected price and a real zero both end as 0, and this function tells them apart. The scan
// takes "0 9" as zero but not " 0", and "0.001" is zero because the third fraction digit does not
// count. "1" and "0.01" fail merely because they are not zero.
TEST(SetupPriceText, ZeroPricesTellFromRejectedTexts) {
    for (const char* zero : {"", "0", "00", "0.", "0.0", "0.00", ",", ".0", "0 9", "0.001"})
        EXPECT_TRUE(zorvad::isZeroPriceText(zero)) << zero;
    for (const char* rejected : {" ", " 0", "a", "0a", "0,0,", "..", "1", "0.01", "0.0x", "-0"})
        EXPECT_FALSE(zorvad::isZeroPriceText(rejected)) << rejected;
}

// ---- leaving ----

// Every INT 14h call the driver makes: opening and closing the port both initialise it there.
int biosSerialCalls = 0;
// Counts the call and passes it on, so the serial service works as before while it is being
// watched.
void countBiosSerial(pc::Registers& regs) {
    ++biosSerialCalls;
    zorvad::callBiosSerial(regs);
}

TEST_F(SetupModeTest, OnlyThePriceChangedWritesTheFileWithoutReopeningThePort) {
    std::size_t configures = 0;
    biosSerialCalls = 0;
    // The baseline and the counting hook are set from a script step, with the run already under
    // way, so line set-up done before that is not counted.
    then([&] {
        configures = com1.bauds.size();
        zorvad::biosSerialService = countBiosSerial;
    });
    press({keys::end, keys::up, keys::enter, keys::backspace, keys::backspace, keys::backspace, keys::backspace});
    type("12.34");
    press({keys::enter, keys::f9});
    runSetup();
    ASSERT_EQ(results, std::vector<int>{0});
    // The hook is a global and would otherwise go on counting in later tests.
    zorvad::biosSerialService = zorvad::callBiosSerial;
    EXPECT_EQ(biosSerialCalls, 0) << "the port was neither closed nor opened";
    EXPECT_EQ(com1.bauds.size(), configures) << "the line was not set up again";
    EXPECT_EQ(zorvad::portOpen, 1);
    expectApplied(with(defaults(), &S::price, 1234));
    // The price is stored low byte first: 0xD2, 0x04 is 0x04D2, which is 1234.
    EXPECT_EQ(coretest::TempDir::read("zorvad.cfg"),
              testsupport::settingsFile({0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0xD2, 0x04, 0, 0, 0, 0}));
}

// Two Enters switch the port there and back, and four take the speed through all its codes to 9600
// again. F9 therefore has to compare values; having touched an item is not enough.
TEST_F(SetupModeTest, F9WithoutAChangeWritesNothing) {
    // Changed and changed back is no change.
    press({keys::enter, keys::enter, keys::down, keys::enter, keys::enter, keys::enter, keys::enter, keys::f9});
    runSetup();
    ASSERT_EQ(results, std::vector<int>{0});
    expectNothingApplied(defaults());
    // The usual base address of COM1, so the port in use is still the first one.
    EXPECT_EQ(zorvad::uartBase, 0x3F8);
}

TEST_F(SetupModeTest, EscDiscardsTheChangesAndTheNextEntryShowsTheOldValues) {
    std::string port, speed, mono;
    // Changes port, speed and monochrome, then drops all three with one Esc. The reads queued
    // after it see the second entry that runSetup(2) makes.
    press({keys::enter, keys::down, keys::enter, keys::end, keys::enter, keys::esc});
    read(port, 7, 30, 6);
    read(speed, 8, 30, 7);
    read(mono, 17, 30, 3);
    press(keys::esc);
    runSetup(2);
    EXPECT_EQ(results, (std::vector<int>{0, 0}));
    EXPECT_EQ(port, " COM1 ");
    EXPECT_EQ(speed, "  9600 ");
    EXPECT_EQ(mono, "[ ]");
    expectNothingApplied(defaults());
}

TEST_F(SetupModeTest, F10LeavesTheProgramWithoutApplying) {
    press({keys::enter, keys::f10});
    runSetup();
    // 41 is the result for leaving the program; a refused port gives it too. The port change made
    // before F10 is dropped.
    EXPECT_EQ(results, std::vector<int>{41});
    expectNothingApplied(defaults());
}

TEST_F(SetupModeTest, HelpThatEndsOnTheMenuAreaLeavesWith40WithoutApplying) {
    useMouse();
    std::string help;
    press({keys::enter, keys::f1});
    then([&] { help = m.screenText(); });
    // The press reaches the help viewer, not the mode. The result is 40 as for a press on the menu
    // area from the mode itself, but here the changed port is discarded, whereas SetupMenuAreaTest
    // expects the change to be applied.
    click(20, 2);
    runSetup();
    EXPECT_EQ(results, std::vector<int>{40});
    EXPECT_NE(help.find(" Помощь "), std::string::npos) << help;
    expectNothingApplied(defaults());
}

TEST_F(SetupModeTest, HelpClosedWithEscReturnsToTheModeAndItsChanges) {
    std::string port;
    // The port is changed before help opens, so reading COM2 afterwards shows that the working
    // copy survives the viewer.
    press({keys::enter, keys::f1, keys::esc});
    read(port, 7, 30, 6);
    press(keys::f9);
    runSetup();
    EXPECT_EQ(results, std::vector<int>{0});
    EXPECT_EQ(port, " COM2 ");
    expectApplied(with(defaults(), &S::port, 1));
}

class SetupMenuAreaTest : public ::testing::TestWithParam<int>, public SetupRig {};

// Leaving by the menu area works like F9, with result 40 in place of 0. Rows 2 and 3, the bar and
// the status line, are both tried.
TEST_P(SetupMenuAreaTest, APressThereAppliesAndLeavesWith40) {
    useMouse();
    press({keys::down, keys::enter});
    click(30, GetParam());
    runSetup();
    EXPECT_EQ(results, std::vector<int>{40});
    expectApplied(with(defaults(), &S::speedCode, 1));
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupMenuAreaTest, ::testing::Values(2, 3));

TEST_F(SetupModeTest, APressOnTheMenuAreaWithoutAChangeLeavesWith40AndWritesNothing) {
    useMouse();
    click(10, 2, 2);
    runSetup();
    EXPECT_EQ(results, std::vector<int>{40});
    expectNothingApplied(defaults());
}

TEST_F(SetupModeTest, MonochromeTakesEffectOnlyAfterF9) {
    int inside = 0, insideOther = 0, after = 0, afterOther = 0, afterHeading = 0;
    press({keys::end, keys::enter});
    readAttribute(inside, 17, 30);
    readAttribute(insideOther, 7, 30);
    // Ticking the box alters the working copy alone; the colour map in force changes with F9.
    then([&] { EXPECT_EQ(zorvad::colourMap[1], 1); });
    press(keys::f9);
    // The second entry draws with the grey scale.
    readAttribute(after, 7, 30);
    readAttribute(afterOther, 8, 30);
    readAttribute(afterHeading, 6, 3);
    press(keys::esc);
    runSetup(2);
    EXPECT_EQ(results, (std::vector<int>{0, 0}));
    EXPECT_EQ(inside, 0x0F) << "current item: 15 on 0 while the colour look is in force";
    EXPECT_EQ(insideOther, 0x1F);
    EXPECT_EQ(after, 0x70) << "current item: 0 on 7";
    EXPECT_EQ(afterOther, 0x0F) << "other items: 15 on 0";
    EXPECT_EQ(afterHeading, 0x0F) << "14 on 1 through the grey scale";
    // The grey scale maps colour 1 to 8, while the colour look maps it to itself. A background of
    // 8 keeps only its low three bits, which gives the 0 seen in 0x0F.
    EXPECT_EQ(zorvad::colourMap[1], 8);
    expectApplied(with(defaults(), &S::monochrome, 1));
}

TEST_F(SetupModeTest, MonochromeOffSwitchesBackToColour) {
    zorvad::settings.monochrome = 1;
    // The flag and the colour map are separate state, so both are set to begin from a consistent
    // monochrome look.
    zorvad::useMonochromeColours();
    press({keys::end, keys::enter, keys::f9});
    runSetup();
    EXPECT_EQ(zorvad::colourMap[1], 1);
    expectApplied(defaults());
}

// ---- the port reopened ----

TEST_F(SetupModeTest, PortAndSpeedChangedReopenTheNewPortAtTheNewSpeed) {
    // Enter picks COM2, Down moves to the speed, and three Enters step it through 4800 and 2400 to
    // 19200.
    press({keys::enter, keys::down, keys::enter, keys::enter, keys::enter, keys::f9});
    runSetup();
    ASSERT_EQ(results, std::vector<int>{0});
    EXPECT_EQ(zorvad::portOpen, 1);
    // The usual base address of COM2, so the driver now works on the new port.
    EXPECT_EQ(zorvad::uartBase, 0x2F8);
    EXPECT_EQ(zorvad::biosMode, 0);
    ASSERT_FALSE(com2.bauds.empty());
    EXPECT_EQ(com2.bauds.back(), 19200);
    EXPECT_EQ(com1.bauds.back(), 9600) << "the old port is left at 9600 by its close";
    zorvad::Settings expected = defaults();
    expected.port = 1;
    expected.speedCode = 3;
    expectApplied(expected);
}

TEST_F(SetupModeTest, SpeedChangedReopensTheSamePort) {
    std::string restored;
    press({keys::down, keys::enter, keys::f9});
    runSetup();
    EXPECT_EQ(zorvad::portOpen, 1);
    EXPECT_EQ(zorvad::uartBase, 0x3F8);
    // The new speed shows that the line was set up again even though the port stayed the same.
    EXPECT_EQ(com1.bauds.back(), 4800);
    expectApplied(with(defaults(), &S::speedCode, 1));
}

// Enter accepts the blocked port and goes on with result 0. The other keys tried end with 41 and
// leave the remaining changes unapplied.
struct BlockedCase {
    const char* name;
    Key answer;
    int result;
    bool applied;
};

class SetupBlockedPortTest : public ::testing::TestWithParam<BlockedCase>, public SetupRig {};

TEST_P(SetupBlockedPortTest, TheNewPortIsBlocked) {
    const BlockedCase& c = GetParam();
    // Makes opening COM2 fail; the device name and reason below must turn up in row 24 of the
    // blocked screen.
    com2.isPresent = false;
    com2.device = "/dev/ttyUSB1";
    com2.why = "Permission denied";
    std::string screen4, screen12, screen24, after;
    bool cursorDuringChecks = true;
    useMouse();
    // Changing monochrome as well lets the test separate port and speed, stored before the checks,
    // from the rest, stored after them.
    press({keys::enter, keys::end, keys::enter, keys::f9});  // port and monochrome
    // Read while the blocked screen waits for its answer. The starting value true means that a
    // step which never ran would fail the check.
    then([&] { cursorDuringChecks = pc::mouse::cursorShown(); });
    read(screen4, 4, 36, 6);
    read(screen12, 12, 16, 44);
    then([&] { screen24 = trimmed(m.rowText(24)); });
    press(c.answer);
    runSetup();

    EXPECT_EQ(results, std::vector<int>{c.result});
    EXPECT_EQ(screen4, "ZORVAD");
    EXPECT_EQ(screen12, "Доступ к последовательному порту блокирован.");
    EXPECT_NE(screen24.find("/dev/ttyUSB1: Permission denied"), std::string::npos) << screen24;
    EXPECT_EQ(zorvad::settings.port, 1) << "port and speed are stored before the checks";
    EXPECT_FALSE(cursorDuringChecks) << "the mouse cursor is hidden while the checks draw";
    // Each hide has been matched by a show, whichever way the checks ended.
    EXPECT_EQ(pc::mouse::hideCount(), 0);
    if (c.applied) {
        EXPECT_EQ(zorvad::biosMode, 1);
        EXPECT_EQ(zorvad::portOpen, 0) << "BIOS mode: the interrupt-driven port is closed";
        zorvad::Settings expected = defaults();
        expected.port = 1;
        expected.monochrome = 1;
        expectApplied(expected);
        EXPECT_EQ(m.cellsText(4, 3, 11), " Настройка ") << "the mode's screen is back";
    } else {
        EXPECT_EQ(zorvad::biosMode, 0);
        EXPECT_EQ(zorvad::settings.monochrome, 0) << "the rest is not applied";
        // A refused port ends the mode before the save, so no file appears even though
        // settings.port already holds the new value.
        EXPECT_FALSE(coretest::TempDir::exists("zorvad.cfg"));
        EXPECT_EQ(zorvad::settingsLoaded, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SetupBlockedPortTest,
                         ::testing::Values(BlockedCase{"Enter", keys::enter, 0, true},
                                           BlockedCase{"Esc", keys::esc, 41, false},
                                           BlockedCase{"OtherKey", charKey('y'), 41, false}),
                         [](const ::testing::TestParamInfo<BlockedCase>& p) { return std::string(p.param.name); });

struct MouseConflictCase {
    const char* name;
    Key answer;
    // 1 when the new port was confirmed, 0 when the mode went back to COM1. Enter alone confirms.
    int port;  // after F9
};

class SetupMouseConflictTest : public ::testing::TestWithParam<MouseConflictCase>, public SetupRig {};

TEST_P(SetupMouseConflictTest, ASerialMouseOnTheNewPort) {
    const MouseConflictCase& c = GetParam();
    pc::mouse::DriverConfig serialOnCom2;
    serialOnCom2.type = pc::mouse::MouseType::Serial;
    // IRQ 3 is the usual line of COM2, the port about to be chosen; this is what makes the mouse a
    // conflict.
    serialOnCom2.irq = 3;
    useMouse(serialOnCom2);
    std::string line10, line12;
    int colours = 0;
    press({keys::enter, keys::down, keys::enter, keys::f9});  // port and speed
    // The width is taken in cells: the UTF-8 text has nearly two bytes a letter, and its byte
    // length would read far past the message.
    read(line10, 10, 4, cells("Выбранный последовательный порт используется драйвером мыши"));
    read(line12, 12, 4, cells("Нажмите Enter для подтверждения или Esc для отмены изменения номера порта"));
    readAttribute(colours, 10, 4);
    press(c.answer);
    runSetup();

    ASSERT_EQ(results, std::vector<int>{0});
    EXPECT_EQ(line10, "Выбранный последовательный порт используется драйвером мыши");
    EXPECT_EQ(line12, "Нажмите Enter для подтверждения или Esc для отмены изменения номера порта");
    EXPECT_EQ(colours, 0x4F);
    zorvad::Settings expected = defaults();
    expected.port = c.port;
    // The speed change goes through with either answer; refusing takes back the port alone.
    expected.speedCode = 1;
    expectApplied(expected);
    EXPECT_EQ(zorvad::uartBase, c.port == 1 ? 0x2F8 : 0x3F8);
    // On COM2 the checks switch the mouse driver off, which the conflict is about.
    EXPECT_EQ(pc::mouse::driverDisabled(), c.port == 1);
    EXPECT_EQ(pc::mouse::hideCount(), 0) << "hidden for the checks, shown again";
}

INSTANTIATE_TEST_SUITE_P(Answers, SetupMouseConflictTest,
                         ::testing::Values(MouseConflictCase{"Enter", keys::enter, 1},
                                           MouseConflictCase{"Esc", keys::esc, 0},
                                           MouseConflictCase{"OtherKey", keys::f9, 0}),
                         [](const ::testing::TestParamInfo<MouseConflictCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(SetupModeTest, NoWarningForASerialMouseOnTheOtherLine) {
    pc::mouse::DriverConfig serialOnCom1;
    serialOnCom1.type = pc::mouse::MouseType::Serial;
    // IRQ 4 belongs to COM1, so moving to COM2 leaves the mouse's line and there is nothing to
    // confirm.
    serialOnCom1.irq = 4;
    useMouse(serialOnCom1);
    // At start the driver was switched off for COM1; leaving COM1 switches it back on. A warning
    // would take the Esc meant for the second entry and keep COM1.
    press({keys::enter, keys::f9});
    press(keys::esc);
    runSetup(2);
    EXPECT_EQ(results, (std::vector<int>{0, 0}));
    EXPECT_FALSE(pc::mouse::driverDisabled());
    expectApplied(with(defaults(), &S::port, 1));
}

// ---- a file that cannot be written ----

TEST_F(SetupModeTest, AnUnwritableFileLeavesTheNewSettingsInForce) {
    // A directory under the settings file's name makes the save fail on all platforms and for all
    // users, root included.
    std::filesystem::create_directory("zorvad.cfg");
    press({keys::down, keys::enter, keys::f9});
    runSetup();
    EXPECT_EQ(results, std::vector<int>{0});
    EXPECT_EQ(zorvad::settings.speedCode, 1);
    // The port is reopened at the new speed although the save fails, so the running program and
    // the settings in memory agree.
    EXPECT_EQ(com1.bauds.back(), 4800);
    EXPECT_EQ(zorvad::settingsLoaded, 0) << "shutdown tries again";
    EXPECT_TRUE(std::filesystem::is_directory("zorvad.cfg"));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"zorvad.cfg"}) << "no temporary file left behind";
}

TEST_F(SetupModeTest, AReadOnlyDirectoryKeepsTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows lets anyone write into a read-only folder";
#else
    // Known old contents, so that a lost, shortened or rewritten file would show as a difference.
    const Bytes old = fileBytes(defaults());
    coretest::TempDir::write("zorvad.cfg", old);
    // The save into the read-only folder; true when it left everything as it should.
    const auto keepsTheOldFile = [&] {
        // Without write permission on the folder no entry in it can be created, renamed or
        // deleted, which stops a save that goes through a temporary file.
        std::filesystem::permissions(dir.path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        press({keys::down, keys::enter, keys::f9});
        runSetup();
        // Writing is allowed again before the result is formed, because the folder's contents
        // could not be deleted otherwise.
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        // Gives a plain bool instead of using EXPECT, since a failure noted in a child process
        // would not reach the parent; there the value becomes the exit code.
        return results == std::vector<int>{0} && zorvad::settings.speedCode == 1 &&
               coretest::TempDir::read("zorvad.cfg") == old && zorvad::settingsLoaded == 0;
    };
    // An ordinary user runs the case in this process. For root the child below gives up its groups
    // first, then its group id and last its user id, because after setuid it could no longer
    // change the others. It exits with 0 for success, 1 when the old file was not kept and 100
    // when it could not become the ordinary user.
    if (::geteuid() != 0) {
        EXPECT_TRUE(keepsTheOldFile());
        return;
    }
    // Root writes into a read-only folder all the same: the case runs as an ordinary user, in a
    // child of its own, with the folder and the file made that user's.
    EXPECT_EXIT(
        {
            constexpr uid_t kNobody = 65534;
            const bool ordinary = ::chown(dir.path().c_str(), kNobody, kNobody) == 0 &&
                                  ::chown("zorvad.cfg", kNobody, kNobody) == 0 && ::setgroups(0, nullptr) == 0 &&
                                  ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
            std::exit(!ordinary ? 100 : keepsTheOldFile() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
