// Ending the program: terminate, requestExit, runs on the test machine and their limit.
#include <gtest/gtest.h>

#include "pc/Clock.h"
#include "pc/Cp866.h"
#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/Keyboard.h"
#include "pc/Schedule.h"
#include "pc/Terminate.h"
#include "pc/TestMachine.h"

namespace pc {
namespace {

int ticks = 0;
void terminateOnThirdTick() {
    if (++ticks == 3) terminate(3);
}
void breakHandler() {
    writeStandardOutput("Выход"_cp);
    terminate(1);
}

TEST(Run, ProgramReturnOrTerminateGivesTheExitCode) {
    TestMachine m;
    EXPECT_EQ(m.run([] { writeStandardOutput("Тест\r\n"_cp); }), 0);
    EXPECT_EQ(m.standardOutput(), "Тест\r\n");
    EXPECT_EQ(m.run([] {
        writeStandardOutput("5"_cp);
        terminate(5);
        ADD_FAILURE() << "terminate returned";
    }),
              5);
    EXPECT_EQ(m.standardOutput(), "5");  // each run's own output
}

TEST(Run, HungProgramHitsTheTimeLimit) {
    TestMachine m;
    try {
        m.run(
            [] {
                for (;;) halt();
            },
            10 * kSecond);
        ADD_FAILURE() << "no time limit";
    } catch (const TimeLimitExceeded& e) {
        EXPECT_GE(e.at, 10 * kSecond);
        EXPECT_LT(e.at, 11 * kSecond);
    }
}

TEST(Terminate, FromAHandlerInsideHaltLeavesThePumpWhole) {
    TestMachine m;
    ticks = 0;
    setVector(kVectorUserTick, terminateOnThirdTick);
    EXPECT_EQ(m.run([] {
        for (;;) halt();
    }),
              3);
    EXPECT_TRUE(interruptsEnabled());  // put back while unwinding, as IRET would
    // The machine goes on: events run, and a new program can run.
    bool ran = false;
    m.after(kSecond, [&] { ran = true; });
    EXPECT_EQ(m.run([&] {
        while (!ran) halt();
    }),
              0);
}

TEST(RequestExit, WithoutAHookEndsTheProgramWithTheCode) {
    TestMachine m;
    m.after(kSecond, [] { requestExit(9); });
    EXPECT_EQ(m.run([] {
        disableInterrupts();  // the world's exit does not wait for the flag
        for (;;) halt();
    }),
              9);
    EXPECT_EQ(machineTime(), kSecond);
}

TEST(RequestExit, HookedCtrlBreakHandlerDecides) {
    TestMachine m;
    setVector(kVectorCtrlBreak, breakHandler);
    m.after(kSecond, [] { requestExit(9); });
    EXPECT_EQ(m.run([] {
        for (;;) halt();
    }),
              1);
    EXPECT_EQ(m.standardOutput(), "Выход");
}

TEST(Terminate, CtrlBreakDeliveredWhenAGuardEndsOrUnwinds) {
    TestMachine m;
    setVector(kVectorCtrlBreak, breakHandler);
    EXPECT_EQ(m.run([] {
        InterruptGuard guard;
        keyboard::ctrlBreak();
    }),
              1);
    // Ending while a guard is open, with a Ctrl-Break pending: the guard only sets the flag.
    EXPECT_EQ(m.run([] {
        InterruptGuard guard;
        keyboard::ctrlBreak();
        terminate(4);
    }),
              4);
    EXPECT_TRUE(interruptsEnabled());
}

TEST(IoSpace, UnmappedPortsReadFFAndIgnoreWrites) {
    TestMachine m;
    outb(0x300, 0x12);
    EXPECT_EQ(inb(0x300), 0xFF);
    EXPECT_EQ(inb(0xFFFF), 0xFF);
}

}  // namespace
}  // namespace pc
