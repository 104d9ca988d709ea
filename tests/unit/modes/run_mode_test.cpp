// The Run mode on the test machine against the simulator: probe, labels, dispensing, exits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modes/ControllerTable.h"
#include "screen/Keys.h"
#include "tests/unit/modes/PollRunRig.h"

namespace {

using namespace pollruntest;
namespace keys = zorvad::keys;

// Both are text-mode attributes with the background in the high digit and the foreground in the
// low one: 0x1F is 15 on 1, 0x2F is 15 on 2.
constexpr std::uint8_t kRow = 0x1F, kDetail = 0x2F;

// Every such controller gets the same flow, so that they differ only in their dose step. State 5,
// the default, is also the state the leaving tests expect at the end.
sim::ControllerConfig vegur(int address, int stepMl, int state = 5) {
    auto c = controller(address, sim::Kind::Vegur30, state, stepMl);
    c.flowLpm = 60;
    return c;
}

// The order fixes the addresses 1 to 6 the tests use. Four different steps give four different
// labels, and the slow flow of controller 6 keeps its volume rising while it is sampled.
std::vector<sim::ControllerConfig> runLine() {
    auto slow = controller(6, sim::Kind::Plain, 4);  // stopped with the rest of a dose
    slow.flowLpm = 2;
    return {vegur(1, 500), vegur(2, 1000), vegur(3, 2000), vegur(4, 1), controller(5, sim::Kind::Plain), slow};
}

class RunModeTest : public ::testing::Test, public PollRunRig {
protected:
    RunModeTest() : PollRunRig(runLine()) {}

    // Returns the doses in the order they were sent, so index 0 is the first one after entry. The
    // address is compared as two-digit text, "01" and not "1".
    std::vector<std::string> doses(const std::string& address) const {
        std::vector<std::string> out;
        for (const Request& r : requests)
            if (r.command == '1' && r.address == address) out.push_back(r.number2);
        return out;
    }
};

// Labels end at column 78, just before the closing "═╕", so the start column is 79 minus the
// length: " 1 л " has 5 cells and starts at 74, " 500 мл " has 8 and starts at 71.
TEST_F(RunModeTest, ProbeFindsTheDoseStepsAndLabelsThem) {
    struct Label {
        char key;
        int column;
        const char* text;
    };
    // "1" would start a two-digit number: controller 1 comes last, by Home.
    const Label labels[] = {{'2', 74, " 1 л "}, {'3', 74, " 2 л "}, {'4', 73, " 1 мл "}, {0, 71, " 500 мл "}};
    std::vector<bool> shown;
    std::string plainBorder;
    wait(20 * kSecond);
    for (const Label& l : labels) {
        if (l.key != 0)
            key(l.key);
        else
            ext(keys::home.scan);
        // The check is queued and runs inside run(), after this loop has ended, so the label is
        // copied into it.
        then([&, l] {
            const bool ok = cells(4, l.column, l.text, kDetail) && cells(4, l.column - 1, "═", kDetail) &&
                            cells(4, 79, "═╕", kDetail);
            if (!ok) ADD_FAILURE() << l.text << ": " << text(4, 53, 28);
            shown.push_back(ok);
        });
    }
    key('5');  // a plain controller's step is found all the same: 10 ml
    then([&] { plainBorder = text(4, 70, 11); });
    ext(keys::f10.scan);
    EXPECT_EQ(run(0, 1), 41);
    // Four values are required, so a check that was never reached fails the test as well.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(plainBorder, "══ 10 мл ═╕");
    // The table is indexed by controller number; entry 0 only fills the place.
    const int steps[] = {0, 500, 1000, 2000, 1, 10};
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(zorvad::controllerTable[static_cast<std::size_t>(n)].doseStep, steps[n]) << n;
}

// The wait is long enough for each controller to finish the probe and ask for at least one more
// dose.
TEST_F(RunModeTest, ProbeDoseFirstThenTheRunDose) {
    wait(240 * kSecond);
    ext(keys::f10.scan);
    EXPECT_EQ(run(0, 1), 41);
    // Each controller gets the probe once, then the run dose after every end of a dose.
    for (const char* a : {"01", "02", "03", "04", "05"}) {
        SCOPED_TRACE(a);
        const auto sent = doses(a);
        // Stops here when a controller got too few doses, since the lines below index the list.
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0], "017777");
        for (std::size_t k = 1; k < sent.size(); ++k) EXPECT_EQ(sent[k], "100000");
    }
}

// Six samples of the volume in row 10, four seconds apart, are taken as text and compared as
// numbers after the run.
TEST_F(RunModeTest, DosesGrowInTheRows) {
    std::vector<std::string> seen;
    for (int i = 0; i < 6; ++i) then([&] { seen.push_back(text(10, 6, 7)); }, 4 * kSecond);
    ext(keys::f10.scan);
    EXPECT_EQ(run(0, 1), 41);
    // Controller 6, started again from "Останов": the delivered volume rises pass after pass.
    std::vector<double> values;
    for (const std::string& s : seen) {
        try {
            // std::stod throws on text without a number, such as a blank field. Such samples are
            // dropped, and at least four of the six must remain.
            values.push_back(std::stod(s));
        } catch (...) {
        }
    }
    ASSERT_GE(values.size(), 4u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // is_sorted accepts equal neighbours, so a volume that never moved would pass it; this line
    // demands real growth.
    EXPECT_GT(values.back(), values.front());
}

TEST_F(RunModeTest, StoppedIsStartedAgainAndFailureIsReset) {
    wait(8 * kSecond);
    // Injected from inside the run, once the controller is already being served, so the mode has
    // to notice the failure during its polling.
    then([&] { simulator->injectFailure(5); });
    wait(8 * kSecond);
    ext(keys::f10.scan);
    EXPECT_EQ(run(0, 1), 41);
    EXPECT_GE(count('5', "06"), 1);  // state 4 at start: "Пуск"
    EXPECT_GE(count('7', "05"), 1);  // "Авария": "Сброс"
    EXPECT_NE(simulator->state(5), 6);
}

TEST_F(RunModeTest, F9ShowsItsMessageThenStopsEveryoneAndLeaves) {
    wait(10 * kSecond);
    std::size_t mark = 0;
    // Remembers how many requests were sent before F9, so that only the later ones are examined.
    then([&] { mark = requests.size(); });
    ext(keys::f9.scan);
    std::string status;
    std::uint8_t statusAttr = 0;
    then(
        [&] {
            status = text(3, 1, 80);
            statusAttr = attribute(3, 1);
        },
        300 * kMillisecond);
    EXPECT_EQ(run(0, 1), 0);
    // The message has 65 cells and the 15 blanks fill the row of 80, which shows that nothing
    // older is left behind it.
    EXPECT_EQ(status, "Подождите или нажмите F9 несколько раз для быстрого выхода в меню" + std::string(15, ' '));
    EXPECT_EQ(statusAttr, 0x07);
    std::vector<Request> after(requests.begin() + static_cast<long>(mark), requests.end());
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const Request& r) { return r.address == "00"; }), 1);
    // No dose or start after the request; the line at rest.
    const auto general = std::find_if(after.begin(), after.end(), [](const Request& r) { return r.address == "00"; });
    // The search starts at the general request to "00". Without one the range would be empty and
    // this would pass, which is why the count above must be exactly 1.
    EXPECT_TRUE(
        std::none_of(general, after.end(), [](const Request& r) { return r.command == '1' || r.command == '5'; }));
    for (int a = 1; a <= 6; ++a) EXPECT_EQ(simulator->state(a), 5) << a;
}

// With three presses the mode does not wait for the stopping sequence: the run has to end less
// than two seconds after the script's time.
TEST_F(RunModeTest, F9ThreeTimesLeavesAtOnce) {
    wait(10 * kSecond);
    ext(keys::f9.scan);
    ext(keys::f9.scan, 2 * kSecond);
    ext(keys::f9.scan, 100 * kMillisecond);
    Nanoseconds leftAt = 0;
    const int result = run(0, 1);
    leftAt = pc::machineTime();
    EXPECT_EQ(result, 0);
    EXPECT_LT(leftAt, time + 2 * kSecond);
}

// A press in row 2 ends the stay with 40 instead of 0. The wording is four cells longer than after
// F9, hence 11 blanks and not 15.
TEST_F(RunModeTest, MenuClickShowsTheButtonMessageAndEndsWithForty) {
    wait(10 * kSecond);
    click(20, 2);
    std::string status;
    then([&] { status = text(3, 1, 80); }, 300 * kMillisecond);
    EXPECT_EQ(run(0, 1), 40);
    EXPECT_EQ(status, "Подождите или нажмите кнопку несколько раз для быстрого выхода в меню" + std::string(11, ' '));
    for (int a = 1; a <= 6; ++a) EXPECT_EQ(simulator->state(a), 5) << a;
}

// The later click changes only the result: the message chosen by F9 stays, while 0 becomes 40.
TEST_F(RunModeTest, AfterF9AClickKeepsTheF9MessageAndEndsWithForty) {
    wait(10 * kSecond);
    ext(keys::f9.scan);
    click(20, 2, 1, 300 * kMillisecond);
    EXPECT_EQ(run(0, 1), 40);
    EXPECT_EQ(text(3, 1, 65), "Подождите или нажмите F9 несколько раз для быстрого выхода в меню");
}

TEST_F(RunModeTest, NoLabelForAnExcludedController) {
    wait(20 * kSecond);
    key('3');
    bool labelled = false;
    // Proves that the label was there before Del, so that the plain border read later means it was
    // removed.
    then([&] { labelled = cells(4, 74, " 2 л ", kDetail); });
    ext(keys::del.scan);
    std::string border;
    then([&] { border = text(4, 66, 15); }, 4 * kSecond);
    ext(keys::f10.scan);
    EXPECT_EQ(run(0, 1), 41);
    EXPECT_TRUE(labelled);
    EXPECT_EQ(border, "══════════════╕");
    EXPECT_EQ(zorvad::controllerTable[3].doseStep, 2000);  // kept for when it comes back
}

// By 30 seconds the probe of the entry has been sent. The two Insert presses together bring one
// more, which makes two.
TEST_F(RunModeTest, InsertAgainProbesAgain) {
    wait(30 * kSecond);
    key('2');
    ext(keys::insert.scan);
    ext(keys::insert.scan);
    wait(120 * kSecond);
    ext(keys::f10.scan);
    EXPECT_EQ(run(0, 1), 41);
    const auto sent = doses("02");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "017777"), 2);
}

// Back from the Commands mode: a controller whose step the stay before found gets the run dose,
// every other one the probe, as after an entry from the menu.
TEST_F(RunModeTest, BackFromCommandsProbesTheControllersNotYetProbed) {
    // Set before the run as if found earlier; both agree with the steps the simulator uses for
    // controllers 1 and 4.
    zorvad::controllerTable[1].doseStep = 500;
    zorvad::controllerTable[4].doseStep = 1;
    wait(60 * kSecond);
    ext(keys::f10.scan);
    // The first argument is 2 here and 0 in the other tests: it tells the mode where it was
    // entered from.
    EXPECT_EQ(run(2, 1), 41);
    const char* const firstDose[] = {"", "100000", "017777", "017777", "100000", "017777"};
    for (int n = 1; n <= 5; ++n) {
        const auto sent = doses("0" + std::to_string(n));
        ASSERT_FALSE(sent.empty()) << n;
        EXPECT_EQ(sent[0], firstDose[n]) << n;
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "017777"), n == 1 || n == 4 ? 0 : 1) << n;
    }
    // Controller 2 started without a step, so this value comes from its probe, while controller 1
    // keeps the one it was given.
    EXPECT_EQ(zorvad::controllerTable[2].doseStep, 1000);
    EXPECT_EQ(zorvad::controllerTable[1].doseStep, 500);
}

// Esc goes through the same stopping as F9, with one general request and all six controllers in
// state 5, but row 3 stays blank.
TEST_F(RunModeTest, EscRunsTheSequenceWithoutAMessage) {
    wait(10 * kSecond);
    key(27);
    std::string status = "?";
    then([&] { status = text(3, 1, 80); }, 300 * kMillisecond);
    EXPECT_EQ(run(0, 1), 0);
    EXPECT_EQ(status, std::string(80, ' '));
    EXPECT_EQ(count('7', "00"), 1);
    for (int a = 1; a <= 6; ++a) EXPECT_EQ(simulator->state(a), 5) << a;
}

TEST(RunModeWindow, TitleAndRowsInTheListColours) {
    PollRunRig rig(runLine());
    bool title = false;
    rig.then([&] { title = rig.cells(4, 1, "╒═ Автоматический прогон ═", kRow); }, 3 * kSecond);
    rig.ext(keys::f10.scan);
    EXPECT_EQ(rig.run(0, 1), 41);
    EXPECT_TRUE(title);
}

}  // namespace
