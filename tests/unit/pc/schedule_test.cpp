// The event queue and the pump on virtual time.
#include <gtest/gtest.h>

#include <string>

#include "pc/Clock.h"
#include "pc/Interrupts.h"
#include "pc/Schedule.h"
#include "pc/TestMachine.h"

namespace pc {
namespace {

TEST(Schedule, RunsByTimeThenInSchedulingOrder) {
    TestMachine m;
    std::string order;
    std::string times;
    auto note = [&](char c) {
        return [&, c] {
            order += c;
            times += std::to_string(machineTime() / kMillisecond) + ' ';
        };
    };
    schedule(30 * kMillisecond, note('d'));
    schedule(10 * kMillisecond, note('a'));
    schedule(20 * kMillisecond, note('b'));
    schedule(20 * kMillisecond, note('c'));
    m.advance(40 * kMillisecond);
    EXPECT_EQ(order, "abcd");
    EXPECT_EQ(times, "10 20 20 30 ");
    EXPECT_EQ(machineTime(), 40 * kMillisecond);
}

TEST(Schedule, CancelAndEventsScheduledByEvents) {
    TestMachine m;
    std::string order;
    EventId dropped = schedule(5 * kMillisecond, [&] { order += 'x'; });
    schedule(1 * kMillisecond, [&] {
        order += 'a';
        // Same time as now: runs in this pass, after the rest due now.
        schedule(machineTime(), [&] { order += 'c'; });
        schedule(machineTime() + 2 * kMillisecond, [&] { order += 'd'; });
    });
    schedule(1 * kMillisecond, [&] { order += 'b'; });
    cancel(dropped);
    cancel(dropped);  // twice is harmless
    cancel(123456);   // unknown too
    m.advance(10 * kMillisecond);
    EXPECT_EQ(order, "abcd");
}

TEST(Schedule, NextEventTimeIsTheEarliest) {
    TestMachine m;
    Nanoseconds tick = nextEventTime();  // the timer always has one
    EXPECT_GT(tick, 0);
    EXPECT_LT(tick, 60 * kMillisecond);
    EventId early = schedule(tick / 2, [] {});
    EXPECT_EQ(nextEventTime(), tick / 2);
    cancel(early);
    EXPECT_EQ(nextEventTime(), tick);
}

TEST(Pump, HaltJumpsToTheNextEventAndRendersFirst) {
    TestMachine m;
    bool ran = false;
    schedule(7 * kMillisecond, [&] { ran = true; });
    int presents = m.presentCount();
    EXPECT_EQ(m.run([&] { halt(); }), 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(machineTime(), 7 * kMillisecond);
    EXPECT_GT(m.presentCount(), presents);
}

TEST(Pump, IdlePollingLoopMovesVirtualTime) {
    TestMachine m;
    bool done = false;
    m.after(2 * kSecond, [&] { done = true; });
    m.run([&] {
        while (!done) idlePoll();
    });
    EXPECT_EQ(machineTime(), 2 * kSecond);
}

}  // namespace
}  // namespace pc
