/*
 * Checks the timer hook on the test machine's virtual clock: installing and removing it, the tick
 * counter with its wrap, and the watchdog that ends a stalled transfer. The tests move time on
 * with advance, or run a program that halts until tickCount changes. Counter and driver state are
 * global, so the fixture resets both before and after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/TickCount.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/TestMachine.h"

namespace {

using namespace zorvad;

constexpr pc::Nanoseconds kTick = pc::timerTicksTime(1);

int previousHandlerCalls = 0;
void previousHandler() { ++previousHandlerCalls; }

class TimerHookTest : public ::testing::Test {
protected:
    pc::TestMachine tm;
    void SetUp() override {
        resetTickCount();
        resetSerialDriver();
        previousHandlerCalls = 0;
    }
    void TearDown() override {
        resetTickCount();
        resetSerialDriver();
    }
};

TEST_F(TimerHookTest, HookCountsTicksChainsAndUnhooks) {
    pc::setVector(pc::kVectorUserTick, previousHandler);
    EXPECT_EQ(hookTimer(1), 1);
    EXPECT_EQ(hookTimer(1), 0);
    EXPECT_EQ(pc::getVector(pc::kVectorUserTick), timerTickHandler);
    // The extra half tick ends the wait between two ticks, so the count does not hang on an exact
    // edge.
    tm.advance(10 * kTick + kTick / 2);
    EXPECT_EQ(tickCount, 10);
    EXPECT_EQ(previousHandlerCalls, 10);
    EXPECT_EQ(hookTimer(0), 1);
    EXPECT_EQ(hookTimer(0), 0);
    EXPECT_EQ(pc::getVector(pc::kVectorUserTick), previousHandler);
    // After unhooking, the counter stands still while the earlier handler goes on being called: 10
    // + 5 = 15.
    tm.advance(5 * kTick);
    EXPECT_EQ(tickCount, 10);
    EXPECT_EQ(previousHandlerCalls, 15);
}

TEST_F(TimerHookTest, CounterWrapsFrom8191To1) {
    hookTimer(1);
    // Starting one below the top shows the wrap in three ticks: 8191, then 1, so 0 is skipped.
    tickCount = 8190;
    std::vector<int> seen;
    int code = tm.run([&] {
        for (int i = 0; i < 3; ++i) {
            int t = tickCount;
            while (tickCount == t) pc::halt();
            seen.push_back(tickCount);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seen, (std::vector<int>{8191, 1, 2}));
}

// A wait for one tick that starts at 8191 ends at the next tick, not a lap later.
TEST_F(TimerHookTest, OneTickDelayAcrossTheWrap) {
    hookTimer(1);
    // Puts the start in mid-period. The counter is set only afterwards, since the advance may
    // itself count a tick.
    tm.advance(kTick / 2);
    tickCount = 8191;
    pc::Nanoseconds started = 0, ended = 0;
    tm.run([&] {
        started = pc::machineTime();
        int t = tickCount;
        while (tickCount == t) pc::halt();
        ended = pc::machineTime();
    });
    EXPECT_EQ(tickCount, 1);
    EXPECT_LE(ended - started, kTick);
}

TEST_F(TimerHookTest, WatchdogRunsOnlyForAnOpenPortInInterruptMode) {
    hookTimer(1);
    struct Case {
        int open, bios, outcome;
    };
    // Only an open port outside BIOS mode gets outcome 2, the timeout; otherwise the outcome stays
    // 0.
    for (Case c : {Case{1, 0, 2}, Case{1, 1, 0}, Case{0, 0, 0}}) {
        resetSerialDriver();
        portOpen = c.open;
        biosMode = c.bios;
        // Fakes a transfer in progress without sending anything, so nothing but the watchdog can
        // end it.
        transferActive = 1;
        transferState = 1;
        tm.advance(7 * kTick + kTick / 2);  // past the seventh tick
        EXPECT_EQ(transferOutcome, c.outcome) << c.open << c.bios;
    }
    resetSerialDriver();
}

}  // namespace
