// The Poll mode on the test machine against the simulator, the screen read cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "modes/ControllerTable.h"
#include "screen/ColourMap.h"
#include "screen/Keys.h"
#include "tests/support/ScreenText.h"
#include "tests/unit/link/ScriptedLine.h"
#include "tests/unit/modes/PollRunRig.h"

namespace {

using namespace pollruntest;
namespace keys = zorvad::keys;

// Drives the Poll mode with scripted keys and clicks, and checks what it draws, what it sends down
// the line and the number it returns. A test queues input, delays and callbacks on the rig first;
// they take place inside run(), while the mode is running. Callbacks copy screen text, attributes
// or request counts into locals, or check cells on the spot, and the remaining expectations follow
// run(). Each queue ends with input that leaves the mode, since run() returns the mode's result.
constexpr std::uint8_t kRow = 0x1F, kSelected = 0x0F, kDetail = 0x2F, kDetailCyan = 0x2B;

// Addresses 1 to 6 are filled and 7 to 16 left empty, so one list shows controllers at rest,
// dispensing, garbled and absent. Several tests rely on these values: 5 starts in state 3 and has
// to be still dispensing when they check it, and 6 replies with a bad check, which its row shows
// as a format error.
std::vector<sim::ControllerConfig> mixedLine() {
    auto vegur30 = controller(2, sim::Kind::Vegur30);
    vegur30.circuits = '5';
    vegur30.version = "1.2";
    vegur30.params = "1010";
    // The window prints dip[2] before dip[1], each from its lowest bit up: 0x34 is 0011 0100 and
    // appears as 0010 1100, 0x12 appears as 0100 1000. Neither byte reads the same in reverse, so
    // a wrong bit order is caught here; the palindromic bytes of the 30.2 below prove the byte
    // order alone.
    vegur30.dip[1] = 0x12;
    vegur30.dip[2] = 0x34;
    auto vegur302 = controller(3, sim::Kind::Vegur302);
    vegur302.version = "12.5";
    vegur302.dip[0] = 0x5A;
    vegur302.dip[1] = 0xA5;
    vegur302.dip[2] = 0x3C;
    vegur302.circuits = 'C';
    auto vegur150 = controller(4, sim::Kind::Vegur150);
    vegur150.version = "1.5";
    vegur150.dip[2] = 0x01;
    auto dispensing = controller(5, sim::Kind::Plain, 3);
    dispensing.flowLpm = 1;
    auto faulty = controller(6, sim::Kind::Plain);
    faulty.fault = sim::Fault::BadCheck;
    return {controller(1, sim::Kind::Plain), vegur30, vegur302, vegur150, dispensing, faulty};
}

class PollModeTest : public ::testing::Test, public PollRunRig {
protected:
    PollModeTest() : PollRunRig(mixedLine()) {}
};

// Two snapshots of one stay: at 200 ms, when just the first row is filled, and 20 s later, when
// the poll has reached the last address. Controller n sits on screen row 4 + n, so 5 is on row 9
// and 16 on row 20.
TEST_F(PollModeTest, EntryDrawsControllerOneThenTheRowsAsThePollReachesThem) {
    std::vector<std::string> early;
    std::vector<std::uint8_t> earlyRows;
    then(
        [&] {
            for (int n = 1; n <= 16; ++n) early.push_back(text(4 + n, 2, 50));
            EXPECT_TRUE(cells(4, 1, "╒═ Опрос ══", kRow));
            EXPECT_TRUE(cells(4, 52, "╕", kRow));
            EXPECT_TRUE(cells(4, 53, "╒═ КУ ТРК 1 ══", kDetail));
            EXPECT_TRUE(cells(5, 1, "│", kRow));
            EXPECT_TRUE(cells(5, 3, " 1   0.000    8.00   Сброс (дозы нет)        ", kSelected));
            EXPECT_TRUE(cells(6, 55, "Универсальный протокол", kDetail));
            EXPECT_TRUE(cells(7, 55, "\"ИСКРА\" версия 1.72", kDetail));
            EXPECT_TRUE(cells(21, 53, "╘════", kDetail));
            EXPECT_TRUE(cells(22, 2, " ", 0x07)) << "shadow under the list";
        },
        200 * kMillisecond);
    std::vector<std::string> later;
    then(
        [&] {
            for (int n = 1; n <= 16; ++n) later.push_back(text(4 + n, 2, 50));
            EXPECT_TRUE(cells(6, 3, " 2   0.000    8.00   Сброс (дозы нет)        ", kRow));
            EXPECT_TRUE(cells(9, 3, " 5  ", kRow));
            // Columns 7 to 13 are skipped: they hold the dose, which changes while controller 5
            // dispenses.
            EXPECT_TRUE(cells(9, 14, "   8.00   Пуск                    ", kRow));
            EXPECT_TRUE(cells(10, 3, " 6                   Ошибка формата команды  ", kRow));
            EXPECT_TRUE(cells(11, 3, " 7                   Нет связи               ", kRow));
            EXPECT_TRUE(cells(14, 3, "10                   Нет связи               ", kRow));
            EXPECT_TRUE(cells(20, 3, "16                   Нет связи               ", kRow));
        },
        20 * kSecond);
    ext(keys::f9.scan);
    EXPECT_EQ(run(0, 0), 0);
    // Expectations inside a callback count for nothing if it does not run. The sizes of `early`
    // and `later` prove that both callbacks did.
    ASSERT_EQ(early.size(), 16u);
    for (int n = 2; n <= 16; ++n) EXPECT_EQ(early[static_cast<std::size_t>(n - 1)], std::string(50, ' ')) << n;
    ASSERT_EQ(later.size(), 16u);
    // F9 leaves at once: no stop or reset went out.
    EXPECT_EQ(count('7') + count('6'), 0);
}

// A digit depends on the one before it. "1" selects 1 at once and stays pending as a tens digit: a
// 5 after it makes 15, while an 8, which would make 18, selects 8 by itself. A "0" with no "1"
// pending changes nothing.
TEST(PollModeKeys, SelectTheController) {
    struct Case {
        const char* name;
        std::vector<zorvad::Key> keys;
        int selected;
    };
    using zorvad::charKey;
    const std::vector<Case> cases = {
        {"1 then 5", {charKey('1'), charKey('5')}, 15},
        {"1 then 8", {charKey('1'), charKey('8')}, 8},
        {"1 then 0", {charKey('1'), charKey('0')}, 10},
        {"1 then 1", {charKey('1'), charKey('1')}, 11},
        {"1 then 6", {charKey('1'), charKey('6')}, 16},
        {"1, 1, 2: the prefix ends with 11", {charKey('1'), charKey('1'), charKey('2')}, 2},
        {"0 alone", {charKey('0')}, 1},
        {"3 then 0", {charKey('3'), charKey('0')}, 3},
        {"4", {charKey('4')}, 4},
        {"9", {charKey('9')}, 9},
        {"1, Down, 2: a key between ends the prefix", {charKey('1'), keys::down, charKey('2')}, 2},
        {"Up from 1", {keys::up}, 16},
        {"Left from 1", {keys::left}, 16},
        {"Shift-Tab from 1", {keys::shiftTab}, 16},
        {"Down from 16", {keys::end, keys::down}, 1},
        {"Right from 16", {keys::pageDown, keys::right}, 1},
        {"End", {keys::end}, 16},
        {"Ctrl-Right", {keys::ctrlRight}, 16},
        {"Home", {charKey('7'), keys::home}, 1},
        {"PgUp", {charKey('7'), keys::pageUp}, 1},
        {"Ctrl-Left", {charKey('7'), keys::ctrlLeft}, 1},
        {"Down twice", {keys::down, keys::down}, 3},
        {"a letter is ignored", {charKey('5'), charKey('x'), keys::f2}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig per case starts with 1 selected and no digit pending, which the expected
        // numbers count on.
        PollRunRig rig(mixedLine());
        rig.wait(2 * kSecond);
        for (zorvad::Key k : c.keys) {
            if (k.code != 0)
                rig.key(static_cast<char>(k.code));
            else
                rig.ext(k.scan);
        }
        int row = 0;
        std::string title;
        rig.then([&] {
            row = rig.selectedRow();
            title = rig.detailTitle();
        });
        rig.ext(keys::f9.scan);
        EXPECT_EQ(rig.run(0, 0), 0);
        EXPECT_EQ(row, c.selected);
        EXPECT_EQ(title, "КУ ТРК " + std::to_string(c.selected));
    }
}

TEST_F(PollModeTest, VegurDetailWindows) {
    struct Shown {
        std::vector<std::string> rows;              // rows 6..20 from column 55
        std::vector<std::uint8_t> valueAttributes;  // rows 14, 16, 18, 20 at column 65
    };
    Shown plain, vegur30, vegur302, vegur150;
    // The returned callback holds a reference to its Shown and is called later, inside run(), so
    // the four objects have to outlive that call. rows[k] is screen row 6 + k.
    auto capture = [this](Shown& s) {
        return [this, &s] {
            for (int row = 6; row <= 20; ++row) s.rows.push_back(text(row, 55, 25));
            for (int row : {14, 16, 18, 20}) s.valueAttributes.push_back(attribute(row, 65));
        };
    };
    wait(3 * kSecond);
    then(capture(plain));
    key('2');
    then(capture(vegur30));
    key('3');
    then(capture(vegur302));
    key('4');
    then(capture(vegur150));
    ext(keys::f9.scan);
    EXPECT_EQ(run(0, 0), 0);

    const auto trim = testsupport::trimmed;
    // Leading spaces belong to the expected text, as the trimming leaves them in place. So does
    // the double space in "Версия  1.2": the version is set right in four columns, which "12.5"
    // fills completely.
    const std::vector<std::string> want30 = {
        "ВЕГУР-30",
        "Версия  1.2",
        "",
        "Параметры ТРК: 1010",
        "",
        "DIP: 0010 1100 0100 1000",
        "",
        "Цепь кнопки ПУСК/СТОП",
        "          разомкнута",
        "Цепь счетных импульсов",
        "          замкнута",
        "Сигнал ПУСК КОЛОНКИ",
        "          включен",
        "Сигнал клапана",
        "          выключен",
    };
    ASSERT_EQ(vegur30.rows.size(), 15u);
    for (std::size_t k = 0; k < want30.size(); ++k) EXPECT_EQ(trim(vegur30.rows[k]), want30[k]) << "row " << 6 + k;
    // Circuit "5": closed is light cyan, on is light cyan; the others white.
    EXPECT_EQ(vegur30.valueAttributes, (std::vector<std::uint8_t>{kDetail, kDetailCyan, kDetailCyan, kDetail}));

    const std::vector<std::string> want302 = {
        "ВЕГУР-30.2",
        "Версия 12.5",
        "",
        "Параметры ТРК: 0000",
        "",
        "DIP: 0011 1100 1010 0101",
        "DIP 17-24: 0101 1010",
        "Цепь кнопки ПУСК/СТОП",
        "          замкнута",
        "Цепь счетных импульсов",
        "          замкнута",
        "Сигнал ПУСК КОЛОНКИ",
        "          включен",
        "Сигнал клапана",
        "          включен",
    };
    for (std::size_t k = 0; k < want302.size(); ++k) EXPECT_EQ(trim(vegur302.rows[k]), want302[k]) << "row " << 6 + k;
    EXPECT_EQ(vegur302.valueAttributes,
              (std::vector<std::uint8_t>{kDetailCyan, kDetailCyan, kDetailCyan, kDetailCyan}));

    // Model 150: model and version, its switches, no circuit lines.
    const std::vector<std::string> want150 = {"ВЕГУР-150", "Версия  1.5",
                                              "",          "Параметры ТРК: 0000",
                                              "",          "DIP: 1000 0000 0000 0000"};
    for (std::size_t k = 0; k < want150.size(); ++k) EXPECT_EQ(trim(vegur150.rows[k]), want150[k]) << "row " << 6 + k;
    // Controller 4 is shown straight after 3, whose window is full, so rows 12 to 20 also prove
    // that the old lines were blanked.
    for (std::size_t k = want150.size(); k < 15; ++k) EXPECT_EQ(trim(vegur150.rows[k]), "") << "row " << 6 + k;

    EXPECT_EQ(trim(plain.rows[0]), "Универсальный протокол");
    for (std::size_t k = 2; k < 15; ++k) EXPECT_EQ(trim(plain.rows[k]), "");
}

// Delete excludes and has no further effect when repeated, while Insert toggles. Controller 2
// therefore goes excluded, excluded, included, excluded.
TEST_F(PollModeTest, DeleteAndInsert) {
    wait(3 * kSecond);
    key('2');
    ext(keys::del.scan);
    bool excludedRow = false, excludedDetail = false;
    then(
        [&] {
            excludedRow = cells(6, 3, " 2                   Исключен из опроса      ", kSelected);
            excludedDetail = cells(6, 55, "Исключен из опроса", kDetail);
        },
        3 * kSecond);
    ext(keys::del.scan);  // already excluded: stays so
    bool stillExcluded = false;
    then([&] { stillExcluded = cells(6, 24, "Исключен из опроса", kSelected); }, 3 * kSecond);
    int tBefore = 0;
    // Counted after the last Delete and before the Insert, so a rise in "T" requests to 02 shows
    // that including a controller asks for its extended data again.
    then([&] { tBefore = count('T', "02"); });
    ext(keys::insert.scan);
    bool back = false;
    int tAfter = 0;
    then(
        [&] {
            back = cells(6, 3, " 2   0.000    8.00   Сброс (дозы нет)        ", kSelected) &&
                   cells(6, 55, "ВЕГУР-30", kDetail);
            tAfter = count('T', "02");
        },
        3 * kSecond);
    ext(keys::insert.scan);  // included: Insert excludes it
    bool toggledOff = false;
    then([&] { toggledOff = zorvad::controllerTable[2].included == 0; }, 1 * kSecond);
    ext(keys::f9.scan);
    EXPECT_EQ(run(0, 0), 0);
    EXPECT_TRUE(excludedRow);
    EXPECT_TRUE(excludedDetail);
    EXPECT_TRUE(stillExcluded);
    EXPECT_TRUE(back);
    EXPECT_GT(tAfter, tBefore);
    EXPECT_TRUE(toggledOff);
}

TEST_F(PollModeTest, ExcludeAllThenIncludeAllWithAnExtendedPollEach) {
    wait(10 * kSecond);
    ext(keys::f8.scan);
    int excludedRows = 0;
    then(
        [&] {
            for (int n = 1; n <= 16; ++n) excludedRows += text(4 + n, 24, 18) == "Исключен из опроса";
        },
        3 * kSecond);
    std::size_t mark = 0;
    // Marks the point after F8 took effect and before F7, which keeps the "T" requests made on
    // entry out of `asked`.
    then([&] { mark = requests.size(); });
    ext(keys::f7.scan);
    int included = 0;
    then(
        [&] {
            for (int n = 1; n <= 16; ++n) included += zorvad::controllerTable[static_cast<std::size_t>(n)].included;
        },
        20 * kSecond);
    ext(keys::f9.scan);
    EXPECT_EQ(run(0, 0), 0);
    EXPECT_EQ(excludedRows, 16);
    EXPECT_EQ(included, 16);
    // After F7 every answering controller got "T" again, the 150 included.
    std::vector<std::string> asked;
    for (std::size_t k = mark; k < requests.size(); ++k)
        if (requests[k].command == 'T') asked.push_back(requests[k].address);
    for (const char* a : {"01", "02", "03", "04", "05"})
        EXPECT_NE(std::find(asked.begin(), asked.end(), a), asked.end()) << a;
}

TEST_F(PollModeTest, ClicksSelectAndOpenTheCommandsMode) {
    wait(2 * kSecond);
    // Column 10, row 9 is controller 9 - 4 = 5. The double click further down opens the commands
    // for that row, so the mode ends by itself with 20 + 5 = 25.
    click(10, 9);
    int row = 0;
    then([&] { row = selectedRow(); });
    click(30, 9, 2);
    EXPECT_EQ(run(0, 0), 25);
    EXPECT_EQ(row, 5);
}

// With double clicks a wrongly accepted one would show in the result as well as in the selection:
// 20 plus a number instead of 0.
TEST_F(PollModeTest, ClicksOutsideTheListAreIgnored) {
    wait(2 * kSecond);
    click(51, 9, 2);   // right of column 50
    click(10, 4, 2);   // the border
    click(60, 10, 2);  // the detail window
    int row = 0;
    then([&] { row = selectedRow(); });
    ext(keys::f9.scan);
    EXPECT_EQ(run(0, 0), 0);
    EXPECT_EQ(row, 1);
}

TEST_F(PollModeTest, ResultsOfTheKeys) {
    struct Case {
        const char* name;
        std::function<void(PollRunRig&)> input;
        int result;
    };
    // Enter returns 20 plus the selected controller, F10 returns 41, and a click on either line
    // above the list 40. Each input ends the stay, so each case has its own rig.
    const std::vector<Case> cases = {
        {"Enter on 7",
         [](PollRunRig& r) {
             r.key('7');
             r.key(13);
         },
         27},
        {"F10", [](PollRunRig& r) { r.ext(keys::f10.scan); }, 41},
        {"F9", [](PollRunRig& r) { r.ext(keys::f9.scan); }, 0},
        {"click on the menu bar", [](PollRunRig& r) { r.click(10, 2); }, 40},
        {"click on the status line", [](PollRunRig& r) { r.click(70, 3); }, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PollRunRig rig(mixedLine());
        rig.wait(2 * kSecond);
        c.input(rig);
        EXPECT_EQ(rig.run(0, 0), c.result);
    }
}

// No F9 is queued here: run() returns because the exit sequence came to its end. Controller 5 is
// the one that has to be brought from state 3 to 5 first.
TEST_F(PollModeTest, EscStopsAndResetsThenLeavesAfterSixteenIdle) {
    wait(10 * kSecond);
    std::size_t mark = 0;
    then([&] { mark = requests.size(); });
    key(27);
    EXPECT_EQ(run(0, 0), 0);
    // The general stop first, then "Останов" for the dispensing controller 5.
    ASSERT_GT(requests.size(), mark);
    std::vector<Request> after(requests.begin() + static_cast<long>(mark), requests.end());
    // Looks for the broadcast address rather than taking the first request, because a poll may be
    // recorded between the mark and the general stop.
    auto general = std::find_if(after.begin(), after.end(), [](const Request& r) { return r.address == "00"; });
    ASSERT_NE(general, after.end());
    EXPECT_EQ(general->command, '7');
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const Request& r) { return r.address == "00"; }), 1);
    EXPECT_EQ(simulator->state(5), 5);
}

TEST(PollModeExit, TwoMoreRequestsLeaveWithAControllerThatStaysInFailure) {
    PollRunRig rig({});
    // Controller 1 answers every request with "Авария" and never leaves it; the others are absent.
    linktest::ScriptedLine stuck;
    stuck.script = [](const zorvad::Frame& request) -> std::vector<std::uint8_t> {
        // Bytes 1 and 2 of a request are the address digits, byte 3 is the command. An empty reply
        // means silence, and the general stop to "00" gets that too.
        if (request[1] != '0' || request[2] != '1') return {};
        return linktest::replyTo(request, '0', '6');
    };
    pc::attachLine(pc::kCom1, &stuck);
    rig.wait(3 * kSecond);
    // This Esc starts the sequence, which cannot get past controller 1. The resets are counted ten
    // seconds later, before the two further presses give up on it.
    rig.key(27);
    int resetsBefore = 0;
    rig.then(
        [&] {
            for (const zorvad::Frame& f : stuck.requests) resetsBefore += f[2] == '1' && f[3] == '7';
        },
        10 * kSecond);
    rig.key(27);
    rig.key(27);
    EXPECT_EQ(rig.run(0, 0, 60 * kSecond), 0);
    // `stuck` is declared after the rig and so destroyed before it; the port has to let go of its
    // address first.
    pc::attachLine(pc::kCom1, nullptr);
    // The sequence held on the failed controller, resetting it again and again.
    EXPECT_GE(resetsBefore, 10);
    int broadcasts = 0;
    for (const zorvad::Frame& f : stuck.requests) broadcasts += f[1] == '0' && f[2] == '0';
    EXPECT_EQ(broadcasts, 1);
}

// A controller excluded while it dispenses counts as idle in the exit sequence: the sequence ends,
// and nothing more goes to it, in the Poll mode and in the Run mode alike.
TEST(PollModeExit, AnExcludedDispensingControllerIsLeftOutOfTheExitSequence) {
    for (int runFlag : {0, 1}) {
        SCOPED_TRACE(runFlag ? "Run" : "Poll");
        auto dispensing = controller(5, sim::Kind::Plain, 3);
        dispensing.flowLpm = 1;
        PollRunRig rig({controller(1, sim::Kind::Plain), dispensing});
        std::size_t excludedAt = 0;
        char stateWhenExcluded = 0;
        rig.wait(3 * kSecond);
        rig.key('5');
        // Proves that the case is the intended one: a controller already at rest would be left
        // alone by the exit sequence anyway.
        rig.then([&] { stateWhenExcluded = zorvad::controllerTable[5].stateDigit; });
        rig.ext(keys::del.scan, 100 * kMillisecond);
        // The mark comes three seconds after the Delete, so an exchange with 05 that was still
        // going on then is not held against the mode.
        rig.then([&] { excludedAt = rig.requests.size(); }, 3 * kSecond);
        rig.key(27);
        EXPECT_EQ(rig.run(0, runFlag, 120 * kSecond), 0);
        EXPECT_EQ(stateWhenExcluded, '3');
        // With the mark still at 0 the loop would take in the polls from before the exclusion.
        ASSERT_GT(excludedAt, 0u);
        for (std::size_t k = excludedAt; k < rig.requests.size(); ++k)
            EXPECT_NE(rig.requests[k].address, "05") << "request " << rig.requests[k].command << " after the exclusion";
    }
}

// In the mode F10 ends the stay with 41, in the help viewer it closes the viewer. The 0 from the
// later F9 shows that the key did not act on both.
TEST_F(PollModeTest, HelpViewerF10ReturnsToTheMode) {
    wait(2 * kSecond);
    ext(keys::f1.scan);
    std::string help;
    then([&] { help = m.screenText(); });
    ext(keys::f10.scan);
    bool inMode = false;
    then([&] { inMode = cells(4, 3, " Опрос ", kRow); }, 2 * kSecond);
    ext(keys::f9.scan);
    EXPECT_EQ(run(0, 0), 0);
    EXPECT_NE(help.find("Помощь"), std::string::npos);
    EXPECT_TRUE(inMode);
}

TEST_F(PollModeTest, BackFromTheCommandsModeKeepsTheController) {
    wait(10 * kSecond);
    key('3');
    key(13);
    EXPECT_EQ(run(0, 0), 23);
    // The "T" count at the end has to speak for the second stay alone, so the requests of the
    // first are dropped.
    requests.clear();
    // Steps are timed from `time`, so it is brought up to the machine clock before the next one is
    // queued.
    time = pc::machineTime();
    int row = 0;
    std::string title;
    then(
        [&] {
            row = selectedRow();
            title = detailTitle();
        },
        2 * kSecond);
    ext(keys::f9.scan);
    // The first argument is the controller to start on: 3 here, while the 0 used elsewhere starts
    // on 1.
    EXPECT_EQ(run(3, 0), 0);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(title, "КУ ТРК 3");
    // No extended poll forced on entry: only the 150's refresh-less turns are plain Tests.
    EXPECT_EQ(count('T', "04"), 0);
}

TEST_F(PollModeTest, MonochromeSelection) {
    zorvad::settings.monochrome = 1;
    zorvad::useMonochromeColours();
    // Computed after the switch to monochrome, so that it reads the map in use. Entry 0 is the
    // text colour and entry 7 the background: if they held 0 and 7, the result would be 0x70.
    const std::uint8_t selectedAttr = static_cast<std::uint8_t>(zorvad::colourMap[0] | zorvad::colourMap[7] << 4);
    wait(2 * kSecond);
    key('4');
    int row = 0;
    then([&] { row = selectedRow(selectedAttr); });
    ext(keys::f9.scan);
    EXPECT_EQ(run(0, 0), 0);
    EXPECT_EQ(row, 4);
}

}  // namespace
