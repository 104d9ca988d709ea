// The event queue and the pump on virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "pc/Clock.h"
#include "pc/Devices.h"
#include "pc/Machine.h"
#include "pc/IoPorts.h"
#include "pc/Pic.h"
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


// A host that wakes late: its clock has run on past several due events.
class LateHost : public Backend {
public:
    Nanoseconds time = 0;
    Nanoseconds now() override { return time; }
    void wait(Nanoseconds deadline) override { time = std::max(time, deadline) + 7 * kMillisecond; }
    void present(bool) override {}
    std::int64_t calendarSeconds() override { return 0; }
    void speaker(bool, int) override {}
    void finish(int, std::string_view) override {}
};

int serialInterrupts = 0;
Nanoseconds serialInterruptAt = 0;
void countSerialInterrupt() {
    ++serialInterrupts;
    serialInterruptAt = machineTime();
    outb(0x20, 0x20);
}

TEST(Schedule, ALateWakeRunsEachEventAndItsInterruptsOnItsDueTime) {
    LateHost host;
    installBackend(&host);
    resetMachine();
    setVector(kVectorCom1, countSerialInterrupt);
    outb(0x21, 0x00);
    serialInterrupts = 0;
    std::string seen;
    // A chain of "characters", each timed from the one before, as a UART times them.
    std::function<void(int)> character = [&](int n) {
        seen += std::to_string(machineTime() / kMillisecond) + ' ';
        raiseIrq(kIrqCom1);
        if (n < 3) schedule(machineTime() + kMillisecond, [&, n] { character(n + 1); });
    };
    schedule(10 * kMillisecond, [&] { character(1); });
    host.time = 20 * kMillisecond;
    enableInterrupts();
    detail::pump(false);
    EXPECT_EQ(seen, "10 11 12 ");
    EXPECT_EQ(serialInterrupts, 3);  // one a character, not one for the whole burst
    EXPECT_EQ(serialInterruptAt, 12 * kMillisecond);
    // What the program does next is on the last event's time until the pump waits.
    EXPECT_EQ(machineTime(), 12 * kMillisecond);
    halt();
    EXPECT_GE(machineTime(), 20 * kMillisecond);
    resetMachine();
    installBackend(nullptr);
}

}  // namespace
}  // namespace pc
