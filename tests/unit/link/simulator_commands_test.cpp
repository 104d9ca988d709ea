#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/Random.h"
#include "base/Settings.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/Frame.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"
#include "tests/support/Controllers.h"
#include "tests/unit/link/LinkReset.h"

namespace {

using namespace zorvad;


using testline::controller;

// The command routines against the simulator on COM1.
class SimulatorCommandsTest : public ::testing::Test {
protected:
    sim::Simulator simulator{
        {controller(1, sim::Kind::Plain), controller(2, sim::Kind::Vegur30), controller(16, sim::Kind::Plain, 1)}};
    sim::SimulatorLine simLine{simulator};
    pc::TestMachine tm;

    void SetUp() override {
        linktest::resetLinkState();
        pc::attachLine(pc::kCom1, &simLine);
    }
    void TearDown() override { linktest::resetLinkState(); }

    // Runs `body` with the timer hooked and the port open (or in BIOS mode).
    void withPort(const std::function<void()>& body, bool bios = false) {
        int code = tm.run([&] {
            hookTimer(1);
            ASSERT_EQ(openPort(), 0);
            if (bios) {
                biosMode = 1;
                closePort();
            }
            body();
            closePort();
            hookTimer(0);
        });
        ASSERT_EQ(code, 0);
    }
};

TEST_F(SimulatorCommandsTest, DoseStartStopResetCycle) {
    settings.extensionsEnabled = 0;
    withPort([&] {
        ASSERT_EQ(cmdTest(1), 0);
        EXPECT_EQ(stateChar, '5');
        EXPECT_EQ(cmdStart(1, 1), 14);  // no dose yet
        EXPECT_EQ(simulator.state(1), 5);

        doseToSend = 2000;
        ASSERT_EQ(cmdDose(1, 1), 0);
        EXPECT_EQ(precheckDone, 1);
        EXPECT_EQ(simulator.state(1), 1);
        EXPECT_EQ(cmdDose(1, 1), 14);  // ready, not "no dose"

        ASSERT_EQ(cmdStart(1, 1), 0);
        EXPECT_EQ(simulator.state(1), 3);
        ASSERT_EQ(cmdTest(1), 0);
        EXPECT_EQ(stateChar, '3');

        ASSERT_EQ(cmdStop(1, 1), 0);
        EXPECT_NE(simulator.state(1), 3);
        ASSERT_EQ(cmdReset(1), 0);
        ASSERT_EQ(cmdTest(1), 0);
        EXPECT_EQ(stateChar, '5');
    });
}

TEST_F(SimulatorCommandsTest, AddressesSilenceAndBroadcast) {
    withPort([&] {
        EXPECT_EQ(cmdTest(16), 0);
        EXPECT_EQ(stateChar, '1');
        EXPECT_EQ(cmdTest(9), 10);   // nobody there
        EXPECT_EQ(cmdReset(0), 10);  // the general stop is obeyed without an answer
        EXPECT_EQ(cmdTest(17), 11);
        EXPECT_EQ(cmdQueryVersion(2, 0), 0);
        EXPECT_EQ(cmdQueryParams(2, 1), 0);
        EXPECT_EQ(precheckDone, 1);
    });
}

struct FaultCase {
    sim::Fault fault;
    ExchangeResult expected;
};

TEST_F(SimulatorCommandsTest, FaultyRepliesGiveTheirResultsAndTheLineGoesOn) {
    const FaultCase cases[] = {
        {sim::Fault::Silent, 10},  {sim::Fault::Short, 10}, {sim::Fault::BadCheck, 11},
        {sim::Fault::Foreign, 11}, {sim::Fault::Noise, 0},  {sim::Fault::None, 0},
    };
    withPort([&] {
        for (const FaultCase& c : cases) {
            simulator.setFault(1, c.fault);
            EXPECT_EQ(cmdTest(1), c.expected) << static_cast<int>(c.fault);
            simulator.setFault(1, sim::Fault::None);
            EXPECT_EQ(cmdTest(2), 0) << "after " << static_cast<int>(c.fault);
        }
    });
}

// A controller that answers after the watchdog gave up, then its neighbour: the late reply is never
// taken for the neighbour's. What came before a request is thrown away when it starts; a late reply
// that comes after it (the simulator holds the neighbour's answer back until its own is out) is a
// bad reply.
TEST_F(SimulatorCommandsTest, ALateReplyIsNeverTakenForTheNextControllers) {
    struct Case {
        int nextAfterMs;  // the neighbour's exchange starts this long after the late one started
        ExchangeResult expected;
    };
    // The late reply is on the wire about 526..550 ms after its request started.
    const Case cases[] = {{0, 11}, {400, 11}, {535, 0}, {545, 0}, {600, 0}};
    withPort([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.nextAfterMs);
            simulator.setFault(1, sim::Fault::Late);
            const pc::Nanoseconds started = pc::machineTime();
            EXPECT_EQ(cmdTest(1), 10);
            while (pc::machineTime() < started + c.nextAfterMs * pc::kMillisecond) pc::halt();
            EXPECT_EQ(cmdTest(2), c.expected);
            if (c.expected == 0) {
                EXPECT_EQ(replyFrame[1], '0');
                EXPECT_EQ(replyFrame[2], '2');
            }
            simulator.setFault(1, sim::Fault::None);
            // The line is quiet again: the next one is heard.
            EXPECT_EQ(cmdTest(2), 0);
            while (pc::machineTime() < started + 700 * pc::kMillisecond) pc::halt();
        }
    });
}

TEST_F(SimulatorCommandsTest, EverySpeed) {
    for (int code : {0, 1, 2, 3}) {
        const int baud[] = {9600, 4800, 2400, 19200};
        SCOPED_TRACE(baud[code]);
        linktest::resetLinkState();
        settings.speedCode = code;
        simulator.setBaud(baud[code]);
        withPort([&] {
            EXPECT_EQ(pc::characterTimeNs(pc::kCom1), 10 * pc::kSecond / baud[code]);
            EXPECT_EQ(cmdTest(1), 0);
        });
        EXPECT_EQ(pc::characterTimeNs(pc::kCom1), 10 * pc::kSecond / 9600);  // the close leaves 9600
    }
    // A line at another speed garbles everything: no valid reply.
    linktest::resetLinkState();
    settings.speedCode = 1;
    simulator.setBaud(9600);
    withPort([&] { EXPECT_NE(cmdTest(1), 0); });
}

TEST_F(SimulatorCommandsTest, BiosModeAtNineSixHundred) {
    settings.speedCode = 3;  // the close leaves 9600 whatever the setting
    withPort(
        [&] {
            EXPECT_EQ(cmdTest(1), 0);
            EXPECT_EQ(stateChar, '5');
            EXPECT_EQ(cmdTest(9), 10);
            EXPECT_EQ(cmdTest(2), 0);
        },
        true);
}

}  // namespace
