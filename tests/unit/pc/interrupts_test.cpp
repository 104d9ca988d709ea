// The interrupt flag, the 8259's priorities and EOI, vectors and software interrupts.
#include <gtest/gtest.h>

#include <string>

#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/Pic.h"
#include "pc/TestMachine.h"

namespace pc {
namespace {

// Raises hardware and software interrupts and checks which handlers run, in what order and how
// deeply nested. The handlers are plain functions without arguments, so they report through the
// globals here: text appended to trace, or a counter. The fixture clears trace and the counters
// and unmasks the lines; its tests then hook vectors, raise requests and open the interrupt flag,
// which is when the pending requests are delivered.
std::string trace;
int ticks = 0;
int depth = 0;
int maxDepth = 0;
int reraises = 0;

void eoi() { outb(kPicCommand, 0x20); }
void countTick() { ++ticks; }
void com1NoEoi() { trace += '4'; }
void com2WithEoi() {
    trace += '3';
    eoi();
}
void timerTraced() {
    trace += '0';
    eoi();
}
void com1LetsOthersIn() {
    trace += "4(";
    raiseIrq(kIrqCom2);
    enableInterrupts();
    trace += ")";
    eoi();
}
// The EOI comes before the flag is opened, so the request just raised on the same line can be
// delivered while this call is still active. depth counts the calls active at once.
void com1Storm() {
    maxDepth = std::max(maxDepth, ++depth);
    if (reraises < 1000) {
        ++reraises;
        raiseIrq(kIrqCom1);
    }
    eoi();
    enableInterrupts();
    --depth;
}

class Interrupts : public ::testing::Test {
protected:
    void SetUp() override {
        trace.clear();
        ticks = depth = maxDepth = reraises = 0;
        outb(kPicMask, 0x00);  // the program unmasks every line
    }
    TestMachine m;
};

TEST_F(Interrupts, TicksWhileDisabledArriveOnceWhenEnabled) {
    setVector(kVectorUserTick, countTick);
    m.run([] {
        disableInterrupts();
        // Five periods leave one pending request, since a line holds a single request bit: ticks
        // goes from 0 to 1, not to 5.
        for (int i = 0; i < 5; ++i) halt();  // five tick periods pass
        EXPECT_TRUE(irqPending(kIrqTimer));
        EXPECT_EQ(ticks, 0);
        enableInterrupts();
        EXPECT_EQ(ticks, 1);
        EXPECT_FALSE(irqPending(kIrqTimer));
        halt();
        EXPECT_EQ(ticks, 2);
    });
}

TEST_F(Interrupts, GuardRestoresTheFlag) {
    {
        InterruptGuard outer;
        EXPECT_FALSE(interruptsEnabled());
        { InterruptGuard inner; }
        // The inner guard found the flag already clear and must leave it so; the end of outer
        // opens it again.
        EXPECT_FALSE(interruptsEnabled());
    }
    EXPECT_TRUE(interruptsEnabled());
}

TEST_F(Interrupts, PriorityOrderAndInServiceBlocking) {
    setVector(kVectorCom1, com1NoEoi);
    setVector(kVectorCom2, com2WithEoi);
    setVector(kVectorTimer, timerTraced);
    disableInterrupts();
    raiseIrq(kIrqCom1);
    raiseIrq(kIrqCom2);
    raiseIrq(kIrqTimer);
    enableInterrupts();
    EXPECT_EQ(trace, "034");  // 0 highest
    // COM1 is still in service (no EOI): it holds back itself, not the higher line 3.
    raiseIrq(kIrqCom1);
    raiseIrq(kIrqCom2);
    enableInterrupts();
    EXPECT_EQ(trace, "0343");
    EXPECT_TRUE(irqPending(kIrqCom1));
    // Ends the COM1 service that com1NoEoi left open, so the second COM1 request can get through
    // and add the last '4'.
    eoi();
    enableInterrupts();
    EXPECT_EQ(trace, "03434");
}

TEST_F(Interrupts, MaskedLineStaysPendingUntilUnmasked) {
    setVector(kVectorCom1, com2WithEoi);
    outb(kPicMask, 0x10);
    EXPECT_EQ(inb(kPicMask), 0x10);
    raiseIrq(kIrqCom1);
    enableInterrupts();
    EXPECT_EQ(trace, "");
    outb(kPicMask, 0x00);
    enableInterrupts();
    EXPECT_EQ(trace, "3");
}

TEST_F(Interrupts, HandlerThatEnablesLetsAHigherLineNest) {
    setVector(kVectorCom1, com1LetsOthersIn);
    setVector(kVectorCom2, com2WithEoi);
    raiseIrq(kIrqCom1);
    enableInterrupts();
    EXPECT_EQ(trace, "4(3)");
    EXPECT_TRUE(interruptsEnabled());
}

TEST_F(Interrupts, RenewedRequestsFromAnEnablingHandlerStayBounded) {
    setVector(kVectorCom1, com1Storm);
    raiseIrq(kIrqCom1);
    enableInterrupts();
    EXPECT_EQ(reraises, 1000);
    EXPECT_FALSE(irqPending(kIrqCom1));
    EXPECT_LE(maxDepth, 20);
}

TEST(PicAtReset, OnlyTimerAndKeyboardUnmasked) {
    TestMachine m;
    // 0xFC is 1111 1100: the clear bits 0 and 1 are the open lines.
    EXPECT_EQ(inb(kPicMask), 0xFC);
    int calls = 0;
    static int* counter;
    counter = &calls;
    setVector(kVectorCom1, [] { ++*counter; });
    raiseIrq(kIrqCom1);
    enableInterrupts();
    EXPECT_EQ(calls, 0);
}

void recordFlag() { trace += interruptsEnabled() ? "on" : "off"; }
InterruptHandler savedUserTick;
void chainingHandler() {
    trace += "mine,";
    chainTo(savedUserTick);
}

TEST_F(Interrupts, SoftwareInterruptsAndChaining) {
    setVector(0x60, recordFlag);
    EXPECT_EQ(getVector(0x60), recordFlag);
    raiseInterrupt(0x60);
    EXPECT_EQ(trace, "off");  // handlers run with IF clear
    EXPECT_TRUE(interruptsEnabled());
    raiseInterrupt(0x61);  // an empty vector does nothing
    chainTo(nullptr);

    trace.clear();
    ASSERT_NE(getVector(kVectorUserTick), nullptr);
    // recordFlag stands in for the handler found above so that the chained call shows up in trace.
    savedUserTick = recordFlag;
    setVector(kVectorUserTick, chainingHandler);
    m.run([] { halt(); });  // the BIOS tick raises INT 1Ch
    EXPECT_EQ(trace, "mine,off");
}

}  // namespace
}  // namespace pc
