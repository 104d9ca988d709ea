// The Run mode's dispensing, the dose-step probe and the reset-on-exit sequence, without a screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/Commands.h"
#include "link/Frame.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "modes/ControllerTable.h"
#include "modes/PollStep.h"
#include "modes/RunActions.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"
#include "tests/support/Controllers.h"
#include "tests/unit/link/LinkReset.h"
#include "tests/unit/link/ScriptedLine.h"

namespace {

using namespace zorvad;

// Checks which command the Run mode and the exit sequence send for each controller state, and how
// the dose step is worked out from a probe. The first tests write a state digit into the
// controller table, make one call and read the recorded frames, with a scripted line that accepts
// whatever it gets. The later ones put the simulator on the line, so states change in answer to
// the commands, and pass() polls before it acts. Both fixtures reset the link and the table around
// each test, because that state is global.
ControllerSlot& slot(int address) { return controllerTable[static_cast<std::size_t>(address)]; }

// Runs `body` with the timer hooked and the port open.
void withPort(pc::TestMachine& tm, const std::function<void()>& body) {
    tm.run([&] {
        // The timer is hooked before the port opens and released after it closes, so it runs for
        // as long as the port is in use.
        hookTimer(1);
        openPort();
        body();
        closePort();
        hookTimer(0);
    });
}

// In a dose request bytes 11 to 16 are the dose in millilitres, six digits with leading zeros:
// "017777" is 17.777 litres.
std::string number2(const Frame& f) { return std::string(f.begin() + 11, f.begin() + 17); }
std::string address(const Frame& f) { return std::string(f.begin() + 1, f.begin() + 3); }

TEST(DoseStep, FromTheReportedProbeDose) {
    struct Case {
        int reported;
        int step;
    };
    // The probe asks for 17777 ml, and the controller cuts that down to a multiple of its step,
    // with a different result for each step: 500 leaves 17500, 2000 leaves 16000, 5 leaves 17775.
    // The reported dose therefore identifies the step. A value that no step produces, such as
    // 17501 or anything above the probe, gives 0.
    const Case cases[] = {
        {10000, 10000}, {15000, 5000}, {16000, 2000}, {17000, 1000}, {17500, 500}, {17600, 200}, {17700, 100},
        {17750, 50},    {17760, 20},   {17770, 10},   {17775, 5},    {17776, 2},   {17777, 1},   {0, 0},
        {17778, 0},     {17501, 0},    {100000, 0},   {-17500, 0},   {999999, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(doseStepOf(c.reported), c.step) << c.reported;
}

// Against a scripted controller that accepts everything and reports `reported` back for a dose.
class RunActionsTest : public ::testing::Test {
protected:
    linktest::ScriptedLine line;
    pc::TestMachine tm;
    std::string reported = "017500";
    bool silent = false;

    void SetUp() override {
        linktest::resetLinkState();
        initControllerTable();
        pc::attachLine(pc::kCom1, &line);
        // The general stop to "00" gets no reply, nor does any request while `silent` is set.
        // Otherwise the data is two six-digit numbers, the second being the dose the probe reads
        // back.
        line.script = [this](const Frame& request) -> std::vector<std::uint8_t> {
            if (silent || address(request) == "00") return {};
            return linktest::replyTo(request, '0', '1', "000800" + reported);
        };
    }
    void TearDown() override {
        linktest::resetLinkState();
        resetControllerTable();
    }
    std::string sent() const {
        std::string s;
        for (const Frame& f : line.requests) s += static_cast<char>(f[3]);
        return s;
    }
};

TEST_F(RunActionsTest, ActionByState) {
    struct Case {
        char state;
        RunAction action;
        bool advance;
        const char* sent;
    };
    // `advance` is true exactly where nothing is sent. After a command the row is kept, and the
    // next pass sees what the command did.
    const Case cases[] = {
        {'0', RunAction::None, true, ""},    {'1', RunAction::Start, false, "5"}, {'2', RunAction::Start, false, "5"},
        {'3', RunAction::None, true, ""},    {'4', RunAction::Start, false, "5"}, {'5', RunAction::Dose, false, "1"},
        {'6', RunAction::Reset, false, "7"}, {'7', RunAction::Reset, false, "7"}, {'8', RunAction::None, true, ""},
        {'\0', RunAction::None, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        line.requests.clear();
        slot(4).stateDigit = c.state;
        // A marker of 0 means no probe is due, so state '5' leads straight to the run dose of
        // 100000.
        int marker = 0;
        RunStep step;
        withPort(tm, [&] { step = runDispensing(4, marker); });
        EXPECT_EQ(step.action, c.action);
        EXPECT_EQ(step.advance, c.advance);
        EXPECT_EQ(sent(), c.sent);
        for (const Frame& f : line.requests) EXPECT_EQ(address(f), "04");
        if (c.action == RunAction::Dose) {
            EXPECT_EQ(number2(line.requests[0]), "100000");
            EXPECT_EQ(slot(4).doseStep, 0);  // only the probe sets it
        }
    }
}

TEST_F(RunActionsTest, ProbeOncePerMark) {
    struct Case {
        const char* reported;
        int step;
    };
    for (Case c : {Case{"017500", 500}, Case{"016000", 2000}, Case{"017777", 1}, Case{"017778", 0}}) {
        SCOPED_TRACE(c.reported);
        reported = c.reported;
        line.requests.clear();
        slot(2).stateDigit = '5';
        slot(2).refresh = 0;
        // extendedDone makes one probe due. The probe clears the marker to 0, and since nothing
        // polls between the two calls the state is still '5', so the second call sends the run
        // dose.
        int marker = extendedDone;
        RunStep probe, next;
        withPort(tm, [&] {
            probe = runDispensing(2, marker);
            next = runDispensing(2, marker);
        });
        EXPECT_EQ(probe.action, RunAction::Probe);
        EXPECT_FALSE(probe.advance);
        EXPECT_EQ(slot(2).doseStep, c.step);
        EXPECT_EQ(slot(2).refresh, 1);
        EXPECT_EQ(marker, 0);
        EXPECT_EQ(next.action, RunAction::Dose);
        ASSERT_EQ(line.requests.size(), 2u);
        EXPECT_EQ(number2(line.requests[0]), "017777");
        EXPECT_EQ(number2(line.requests[1]), "100000");
    }
    // A marker still pending (no extended poll yet) gives the run dose.
    line.requests.clear();
    int pending = extendedPending;
    withPort(tm, [&] { runDispensing(2, pending); });
    EXPECT_EQ(number2(line.requests[0]), "100000");
    EXPECT_EQ(pending, extendedPending);
}

TEST_F(RunActionsTest, FailedProbeGivesNoStepAndIsNotRepeated) {
    silent = true;
    slot(3).stateDigit = '5';
    // A step left over would be wrong for a controller that no longer answers, so the failed probe
    // has to set it to 0. It uses up the marker too, and the next pass in state '5' would send the
    // run dose.
    slot(3).doseStep = 500;  // from an earlier stay
    int marker = extendedDone;
    RunStep step;
    withPort(tm, [&] { step = runDispensing(3, marker); });
    EXPECT_EQ(step.action, RunAction::Probe);
    EXPECT_EQ(step.result, 10);
    EXPECT_EQ(slot(3).doseStep, 0);
    EXPECT_EQ(marker, 0);
}

TEST_F(RunActionsTest, ExitSequenceByState) {
    struct Case {
        char state;
        RunAction action;
        bool advance;
        const char* sent;
        int idle;
    };
    // The same states as in dispensing, handled the other way: '5' is now rest and gets no dose,
    // '1', '2' and '4' are reset instead of started, and '3' is stopped. States '0' and '5' add to
    // the idle count; '9' moves on without adding to it.
    const Case cases[] = {
        {'0', RunAction::None, true, "", 1},    {'5', RunAction::None, true, "", 1},
        {'3', RunAction::Stop, false, "6", 0},  {'1', RunAction::Reset, false, "7", 0},
        {'2', RunAction::Reset, false, "7", 0}, {'4', RunAction::Reset, false, "7", 0},
        {'6', RunAction::Reset, false, "7", 0}, {'7', RunAction::Reset, false, "7", 0},
        {'9', RunAction::None, true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        line.requests.clear();
        slot(16).stateDigit = c.state;
        // Stage 2 means that the general stop is already out, so the step deals with controller 16
        // itself.
        ExitSequence sequence{2, 0};
        // Starts as true to show that the step clears it.
        bool done = true;
        RunStep step;
        withPort(tm, [&] { step = exitSequenceStep(sequence, 16, done); });
        EXPECT_EQ(step.action, c.action);
        EXPECT_EQ(step.advance, c.advance);
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(sequence.idleCount, c.idle);
        EXPECT_FALSE(done);
    }
}

TEST_F(RunActionsTest, ExitSequenceStartsWithTheGeneralStopAndEndsAtSixteenIdle) {
    ExitSequence sequence;
    EXPECT_FALSE(exitRequested(sequence));
    EXPECT_FALSE(requestExit(sequence));
    EXPECT_EQ(sequence.exitStage, 1);
    EXPECT_FALSE(requestExit(sequence));  // before the general stop nothing changes
    EXPECT_EQ(sequence.exitStage, 1);
    bool done = true;
    RunStep step;
    // Address 7 is the current row, yet the frame goes to "00": the first step is the general stop
    // whatever row the poll is on.
    withPort(tm, [&] { step = exitSequenceStep(sequence, 7, done); });
    EXPECT_EQ(step.action, RunAction::GeneralStop);
    EXPECT_TRUE(step.advance);
    EXPECT_FALSE(done);
    ASSERT_EQ(line.requests.size(), 1u);
    EXPECT_EQ(address(line.requests[0]), "00");
    EXPECT_EQ(sent(), "7");
    EXPECT_EQ(sequence.exitStage, 2);

    for (int a = 1; a <= 16; ++a) slot(a).stateDigit = '5';
    int counted = 0;
    withPort(tm, [&] {
        for (int a = 1; a <= 16 && !done; ++a) {
            exitSequenceStep(sequence, a, done);
            ++counted;
        }
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(counted, 16);

    // Two more requests once the stop is out leave at once.
    ExitSequence quick{2, 0};
    EXPECT_FALSE(requestExit(quick));
    EXPECT_TRUE(requestExit(quick));
}

// The whole cycle against the simulator: probe, dispense, dose again; a stopped and a failed one.
class RunOnSimulatorTest : public ::testing::Test {
protected:
    static sim::ControllerConfig controller(int address, int stepMl, int state = 5) {
        sim::ControllerConfig c = testline::controller(address, sim::Kind::Vegur30, state, stepMl);
        c.flowLpm = 60;
        return c;
    }
    // 1 to 4 start at rest with different dose steps; 5 starts stopped, in state 4, so its first
    // command is a start and not a probe.
    sim::Simulator simulator{
        {controller(1, 500), controller(2, 1000), controller(3, 2000), controller(4, 1), controller(5, 10, 4)}};
    // Keeps a reference to the simulator, which must therefore be declared above it.
    sim::SimulatorLine simLine{simulator};
    pc::TestMachine tm;
    int markers[17] = {};

    void SetUp() override {
        linktest::resetLinkState();
        initControllerTable();
        pc::attachLine(pc::kCom1, &simLine);
        for (int& m : markers) m = extendedPending;
    }
    void TearDown() override {
        linktest::resetLinkState();
        resetControllerTable();
    }
    // One row step of the Run mode for `address`.
    RunStep pass(int address) {
        // The poll comes first because it brings in the state digit that runDispensing acts on and
        // turns a pending marker into a done one. After a pass the table thus holds the state from
        // before the command, while the simulator is already one step on.
        pollStep(address, markers[address]);
        if (slot(address).refresh == 2) slot(address).refresh = 0;  // what the screen's redraw does
        return runDispensing(address, markers[address]);
    }
};

TEST_F(RunOnSimulatorTest, ProbeFindsEachStepThenRunsTheRunDose) {
    withPort(tm, [&] {
        // Controller 2 as an example: it is at rest, so the first pass probes with 17777, of which
        // it takes 17000, giving a step of 1000. The second pass finds it ready and starts it, and
        // the third finds it dispensing and sends nothing.
        for (int a = 1; a <= 4; ++a) {
            RunStep s = pass(a);
            EXPECT_EQ(s.action, RunAction::Probe) << a;
            EXPECT_EQ(pass(a).action, RunAction::Start) << a;  // ready with the probe dose
            EXPECT_EQ(pass(a).action, RunAction::None) << a;   // dispensing
            EXPECT_EQ(simulator.state(a), 3);
        }
    });
    EXPECT_EQ(slot(1).doseStep, 500);
    EXPECT_EQ(slot(2).doseStep, 1000);
    EXPECT_EQ(slot(3).doseStep, 2000);
    EXPECT_EQ(slot(4).doseStep, 1);

    // The 1-ml controller dispenses the whole probe dose, then gets the run dose.
    withPort(tm, [&] {
        int delivered = 0;
        // The limit ends the loop if the controller does not finish; the checks after it then
        // fail.
        for (int i = 0; i < 2000 && simulator.state(4) == 3; ++i) {
            pass(4);
            EXPECT_GE(simulator.delivered(4), delivered);
            delivered = simulator.delivered(4);
        }
        EXPECT_EQ(simulator.delivered(4), 17777);
        EXPECT_EQ(simulator.state(4), 5);
        pass(4);  // sees "5": the run dose
        EXPECT_EQ(simulator.state(4), 1);
        EXPECT_EQ(std::string(slot(4).doseText), " 17.777");  // what the last run delivered
        pass(4);
        EXPECT_EQ(std::string(slot(4).doseText), "100.000");  // ready: the dose it holds
    });
}

TEST_F(RunOnSimulatorTest, StoppedIsStartedAndFailedIsReset) {
    withPort(tm, [&] {
        EXPECT_EQ(pass(5).action, RunAction::Start);
        EXPECT_EQ(simulator.state(5), 3);
        simulator.injectFailure(5);
        pass(5);
        EXPECT_EQ(slot(5).stateDigit, '6');
        EXPECT_EQ(simulator.state(5), 5);  // reset
        // The probe is still due: the earlier passes found states '4' and '6', and neither uses up
        // the marker.
        EXPECT_EQ(pass(5).action, RunAction::Probe);
    });
}

TEST_F(RunOnSimulatorTest, ExitSequenceBringsTheLineToRest) {
    withPort(tm, [&] {
        for (int a = 1; a <= 5; ++a)
            for (int i = 0; i < 4; ++i) pass(a);
        ExitSequence sequence;
        requestExit(sequence);
        bool done = false;
        int current = 1, passes = 0;
        // Follows the order of the mode: poll the current row, act on it, and move on when the
        // step says so, with 16 wrapping to 1. A controller that needs a stop and then a reset is
        // held over several passes. Addresses 6 to 16 are absent and have to count as idle, or
        // sixteen would not be reached within the limit.
        while (!done && passes < 200) {
            pollStep(current, markers[current]);
            RunStep s = exitSequenceStep(sequence, current, done);
            if (s.advance) current = current % 16 + 1;
            ++passes;
        }
        EXPECT_TRUE(done);
        for (int a = 1; a <= 5; ++a) EXPECT_EQ(simulator.state(a), 5) << a;
    });
}

}  // namespace
