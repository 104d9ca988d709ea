// The event queue and the pump on virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pc/Clock.h"
#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/Machine.h"
#include "pc/Pic.h"
#include "pc/Schedule.h"
#include "pc/TestMachine.h"
#include "pc/internal/Devices.h"
#include "tests/unit/pc/SetClockHost.h"

namespace pc {
namespace {

using pctest::SetClockHost;

// Plans events on virtual time and checks when, in what order and at what machine time they run.
// The first tests use the test machine, whose clock moves when it is advanced or when the program
// halts or polls. The later ones install small hosts of their own to separate the host's clock
// from the machine's: one wakes too late, the other lets events run before they are due. Those
// tests reset the machine after installing a host, and again before taking it out.
TEST(Schedule, RunsByTimeThenInSchedulingOrder) {
    TestMachine m;
    std::string order;
    std::string times;
    auto note = [&](char c) {
        // c is copied because the parameter is gone by the time the event runs; order and times
        // outlive the events and are held by reference.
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
    // Queued before 'a' runs, so it goes ahead of 'c', which has the same time but is scheduled
    // from inside 'a'.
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
    // Half the tick's time is sure to come before it, whatever the timer's first period is.
    EventId early = schedule(tick / 2, [] {});
    EXPECT_EQ(nextEventTime(), tick / 2);
    cancel(early);
    EXPECT_EQ(nextEventTime(), tick);
}

TEST(Pump, HaltJumpsToTheNextEventAndRendersFirst) {
    TestMachine m;
    bool ran = false;
    schedule(7 * kMillisecond, [&] { ran = true; });
    // Counted before the run, so the increase checked below comes from the run and its halt.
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
    // The polls end exactly on the event's time, so they don't step past it.
    EXPECT_EQ(machineTime(), 2 * kSecond);
}


int serialInterrupts = 0;
Nanoseconds serialInterruptAt = 0;
// Without the EOI, COM1 would stay in service after the first interrupt and the later ones would
// be held back.
void countSerialInterrupt() {
    ++serialInterrupts;
    serialInterruptAt = machineTime();
    outb(0x20, 0x20);
}

TEST(Schedule, ALateWakeRunsEachEventAndItsInterruptsOnItsDueTime) {
    SetClockHost host;  // that wakes late: its clock has run on past several due events
    host.lateWake = 7 * kMillisecond;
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

TEST(Schedule, EventsThatNeedNothingFromOutsideRunAheadButNeverPastAnOnTimeOne) {
    struct Planned {
        int at;  // ms
        bool mayRunAhead;
        char name;
    };
    struct Case {
        const char* what;
        int ahead;  // ms
        std::vector<Planned> events;
        const char* ran;  // each event's name and the machine time it ran on
    };
    const Case cases[] = {
        {"within the run-ahead, each on its own time",
         10,
         {{12, true, 'a'}, {15, true, 'b'}, {20, true, 'c'}},
         "a12 b15 c20 "},
        {"not past the run-ahead", 10, {{15, true, 'a'}, {21, true, 'b'}}, "a15 "},
        {"an on-time event stops the run", 10, {{12, true, 'a'}, {14, false, 't'}, {16, true, 'b'}}, "a12 "},
        {"an on-time event that is due runs in order",
         10,
         {{8, true, 'a'}, {10, false, 't'}, {16, true, 'b'}},
         "a8 t10 b16 "},
        {"no run-ahead: only what is due", 0, {{10, true, 'a'}, {11, true, 'b'}}, "a10 "},
    };
    for (const Case& c : cases) {
        SetClockHost host;
        installBackend(&host);
        resetMachine();
        host.time = 10 * kMillisecond;
        host.ahead = c.ahead * kMillisecond;
        std::string ran;
        for (const Planned& e : c.events) {
            auto note = [&ran, name = e.name] { ran += name + std::to_string(machineTime() / kMillisecond) + ' '; };
            if (e.mayRunAhead)
                scheduleAhead(e.at * kMillisecond, note);
            else
                schedule(e.at * kMillisecond, note);
        }
        detail::runDueEvents();
        EXPECT_EQ(ran, c.ran) << c.what;
        resetMachine();
        installBackend(nullptr);
    }
}

// A program polling with interrupts off (the BIOS serial path) looks at the chips between two
// events: overdue or run-ahead events come one a pass, each on its own time; with interrupts on
// the handlers run between them, and the pass goes on.
TEST(Schedule, WithInterruptsOffEachPassRunsOneEvent) {
    for (const bool enabled : {false, true}) {
        SetClockHost host;
        installBackend(&host);
        resetMachine();
        host.time = 10 * kMillisecond;
        host.ahead = 10 * kMillisecond;
        std::string ran;
        for (int at : {4, 6, 12, 14}) {
            auto note = [&ran, at] {
                ran += std::to_string(at) + '@' + std::to_string(machineTime() / kMillisecond) + ' ';
            };
            if (at > 10)
                scheduleAhead(at * kMillisecond, note);
            else
                schedule(at * kMillisecond, note);
        }
        if (!enabled) disableInterrupts();
        std::vector<std::string> passes;
        while (detail::runDueEvents()) passes.push_back(std::exchange(ran, ""));
        enableInterrupts();
        const std::vector<std::string> want = enabled ? std::vector<std::string>{"4@4 6@6 12@12 14@14 "}
                                                      : std::vector<std::string>{"4@4 ", "6@6 ", "12@12 ", "14@14 "};
        EXPECT_EQ(passes, want) << (enabled ? "interrupts on" : "interrupts off");
        resetMachine();
        installBackend(nullptr);
    }
}

TEST(Schedule, RunningAheadNeverPassesTheTimerTick) {
    SetClockHost host;
    installBackend(&host);
    resetMachine();
    host.ahead = 10 * kMillisecond;
    Nanoseconds tick = nextEventTime();
    Nanoseconds ranAt = 0;
    scheduleAhead(tick + kMillisecond, [&] { ranAt = machineTime(); });
    host.time = tick - kMillisecond;
    detail::runDueEvents();
    EXPECT_EQ(ranAt, 0) << "ran ahead of a tick that is not due";
    EXPECT_EQ(nextEventTime(), tick);
    host.time = tick;
    detail::runDueEvents();
    EXPECT_EQ(ranAt, tick + kMillisecond);
    EXPECT_GT(nextEventTime(), tick) << "the tick ran, on its time";
    resetMachine();
    installBackend(nullptr);
}

}  // namespace
}  // namespace pc
