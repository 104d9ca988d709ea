// The timer tick's rate: exact, without drift.
#include <gtest/gtest.h>

#include "pc/Clock.h"
#include "pc/Interrupts.h"
#include "pc/Machine.h"
#include "pc/Schedule.h"
#include "pc/TestMachine.h"
#include "pc/internal/Devices.h"
#include "tests/unit/pc/SetClockHost.h"

namespace pc {
namespace {

// Counts user ticks on virtual time and compares the machine clock with the exact period of 65536
// / 1193182 seconds. The handler and the tests share this counter, so a test clears it before
// hooking the vector. Three tests use the test machine; the stall test sets its own host clock.
int ticks = 0;
void countTick() { ++ticks; }

// One tick is about 54,925,401.15 ns. For 200000 ticks the product is about 1.3e19, beyond a
// signed 64-bit integer, hence the floating-point arithmetic.
Nanoseconds exactTickTime(std::int64_t n) {
    return static_cast<Nanoseconds>(static_cast<long double>(n) * 65536.0L * 1e9L / 1193182.0L);
}

TEST(Timer, ThousandTicksTake54925Milliseconds) {
    TestMachine m;
    ticks = 0;
    setVector(kVectorUserTick, countTick);
    m.run([] {
        while (ticks < 1000) halt();
    });
    EXPECT_NEAR(static_cast<double>(machineTime()), 54.925e9, 54.925e6);
}

TEST(Timer, NoDriftOverHours) {
    TestMachine m;
    ticks = 0;
    setVector(kVectorUserTick, countTick);
    m.run(
        [] {
            while (ticks < 200000) halt();
        },
        4 * 3600 * kSecond);
    // A period rounded to whole nanoseconds would be about 30,000 ns off after 200000 ticks, far
    // outside this tolerance.
    EXPECT_NEAR(static_cast<double>(machineTime()), static_cast<double>(exactTickTime(200000)), 2.0);
}

TEST(Timer, StartsAgainFromTheReset) {
    TestMachine m;
    // Stops between two ticks, so a phase kept across the reset would show.
    m.advance(1 * kSecond + 123);
    resetMachine();
    EXPECT_NEAR(static_cast<double>(nextEventTime() - machineTime()), static_cast<double>(exactTickTime(1)), 1.0);
}

TEST(Timer, AfterAStallTheLostTicksAreDroppedAndThePhaseKept) {
    pctest::SetClockHost host;  // whose process was stopped for a while: its clock jumps
    installBackend(&host);
    resetMachine();
    ticks = 0;
    setVector(kVectorUserTick, countTick);
    host.time = 10 * kSecond;
    detail::pump(false);
    EXPECT_EQ(ticks, 1);  // one pending flag: the rest are lost
    Nanoseconds next = nextEventTime();
    EXPECT_GT(next, host.time);
    EXPECT_LE(next, host.time + exactTickTime(1) + 1);
    EXPECT_NEAR(static_cast<double>(next), static_cast<double>(exactTickTime(183)),
                1.0);  // tick 183 is the first after 10 s
    resetMachine();
    // The host is local to this test, so the backend must not keep pointing to it.
    installBackend(nullptr);
}

}  // namespace
}  // namespace pc
