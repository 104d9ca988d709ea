// The INT 33h mouse driver: absent driver, reset, show/hide nesting, presses, disable/enable, type.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/Interrupts.h"
#include "pc/MouseDriver.h"
#include "pc/TestMachine.h"

namespace {

namespace mouse = pc::mouse;

// Drives the INT 33h service from both sides: the tests move the pointer and press buttons through
// the machine, then ask through int33 as a program would. int33 loads CX and DX with fixed marks,
// so a call that leaves the registers alone can be told from one that answers. Tests that expect
// answers install a driver first, because without one the marks come back. Reading presses with
// function 5 also clears that button's count, so the order of the reads matters.
pc::Registers int33(std::uint16_t function, std::uint16_t bx = 0) {
    pc::Registers regs;
    regs.ax = function;
    regs.bx = bx;
    regs.cx = 0x1111;
    regs.dx = 0x2222;
    pc::callService(pc::kVectorMouse, regs);
    return regs;
}

class MouseDriverTest : public ::testing::Test {
protected:
    pc::TestMachine tm;
};

TEST_F(MouseDriverTest, WithoutDriverEveryCallLeavesTheRegisters) {
    mouse::moveTo(100, 100);
    mouse::setButton(0, true);
    for (std::uint16_t function : std::initializer_list<std::uint16_t>{0x00, 0x01, 0x03, 0x05, 0x1F, 0x21, 0x24}) {
        pc::Registers regs = int33(function, 0x3333);
        EXPECT_EQ(regs.ax, function);
        EXPECT_EQ(regs.bx, 0x3333);
        EXPECT_EQ(regs.cx, 0x1111);
        EXPECT_EQ(regs.dx, 0x2222);
    }
    EXPECT_FALSE(mouse::driverInstalled());
    EXPECT_FALSE(mouse::cursorShown());
}

TEST_F(MouseDriverTest, ResetsAnswerFfffAndTheButtonCountWithTheCursorHidden) {
    tm.installMouse({mouse::MouseType::Serial, 4, 3, false});
    for (std::uint16_t function : std::initializer_list<std::uint16_t>{0x00, 0x21}) {
        // Shown first in both passes so that the reset has a visible cursor to hide; otherwise the
        // checks below could pass without the reset doing anything.
        int33(0x01);
        ASSERT_TRUE(mouse::cursorShown());
        pc::Registers regs = int33(function);
        EXPECT_EQ(regs.ax, 0xFFFF);
        EXPECT_EQ(regs.bx, 3);
        EXPECT_FALSE(mouse::cursorShown());
        EXPECT_EQ(mouse::hideCount(), 1);
    }
}

TEST_F(MouseDriverTest, ShowAndHideNestAndShowStopsAtZero) {
    tm.installMouse();
    int33(0x02);
    int33(0x02);
    // The count is 1 after installing, so two hides make it 3 and it takes three shows to reach 0,
    // where the cursor is visible.
    EXPECT_EQ(mouse::hideCount(), 3);
    int33(0x01);
    int33(0x01);
    EXPECT_FALSE(mouse::cursorShown());
    int33(0x01);
    EXPECT_TRUE(mouse::cursorShown());
    int33(0x01);  // no credit above shown
    int33(0x02);
    EXPECT_FALSE(mouse::cursorShown());
    EXPECT_EQ(mouse::hideCount(), 1);
}

TEST_F(MouseDriverTest, PositionClampsToTheTextScreenAndConvertsToCells) {
    tm.installMouse();
    struct Case {
        int x, y;
        int column, row;
    };
    // 639 / 8 + 1 is 80 and 199 / 8 + 1 is 25, the last cell. 700 and 250 are held to that same
    // cell, and negative positions to the first.
    const Case cases[] = {{0, 0, 1, 1}, {639, 199, 80, 25}, {7, 8, 1, 2}, {700, 250, 80, 25}, {-5, -5, 1, 1}};
    for (const auto& c : cases) {
        mouse::moveTo(c.x, c.y);
        pc::Registers regs = int33(0x03);
        EXPECT_EQ(regs.cx / 8 + 1, c.column) << c.x;
        EXPECT_EQ(regs.dx / 8 + 1, c.row) << c.y;
    }
    tm.mouseTo(80, 25);
    pc::Registers regs = int33(0x03);
    // mouseTo takes cells counted from 1, so (80 - 1) * 8 = 632 and (25 - 1) * 8 = 192.
    EXPECT_EQ(regs.cx, 632);
    EXPECT_EQ(regs.dx, 192);
}

TEST_F(MouseDriverTest, PressesAreCountedPerButtonAndResetByFunction5) {
    tm.installMouse();
    tm.click(10, 5);
    tm.click(20, 6);
    tm.pressLeft(30, 7);  // still held
    // Moves away after the press, so function 5 has to report cell 30, 7 and not the current
    // position.
    mouse::moveTo(0, 0);
    mouse::setButton(1, true);

    pc::Registers regs = int33(0x03);
    EXPECT_EQ(regs.bx, 0x03);
    regs = int33(0x05, 0);
    EXPECT_EQ(regs.ax, 0x03);  // buttons down now
    EXPECT_EQ(regs.bx, 3);
    EXPECT_EQ(regs.cx / 8 + 1, 30);  // where the last press was
    EXPECT_EQ(regs.dx / 8 + 1, 7);
    regs = int33(0x05, 0);
    EXPECT_EQ(regs.bx, 0);
    // Button 1 has its own count, which the two reads for button 0 did not clear.
    regs = int33(0x05, 1);
    EXPECT_EQ(regs.bx, 1);

    // Holding a button is one press, however often it is reported down.
    mouse::setButton(0, true);
    EXPECT_EQ(int33(0x05, 0).bx, 0);
    tm.releaseLeft();
    EXPECT_EQ(int33(0x03).bx, 0x02);
}

TEST_F(MouseDriverTest, DisableIsRefusedOrSilencesTheDriverUntilEnabled) {
    struct Case {
        bool refuses;
        std::uint16_t ax;
    };
    for (const Case c : {Case{true, 0xFFFF}, Case{false, 0x1F}}) {
        tm.installMouse({mouse::MouseType::Serial, 4, 2, c.refuses});
        int33(0x01);
        // A refusal answers FFFF; an accepted disable leaves the function number in AX.
        EXPECT_EQ(int33(0x1F).ax, c.ax);
        EXPECT_EQ(mouse::driverDisabled(), !c.refuses);
        tm.click(3, 3);
        EXPECT_EQ(int33(0x05, 0).bx, c.refuses ? 1 : 0);
        EXPECT_EQ(mouse::cursorShown(), c.refuses);
        int33(0x20);
        EXPECT_FALSE(mouse::driverDisabled());
        EXPECT_TRUE(mouse::cursorShown());
        tm.click(4, 4);
        // One in both cases: the earlier click was either cleared by the previous read or not
        // counted while disabled.
        EXPECT_EQ(int33(0x05, 0).bx, 1);
    }
}

TEST_F(MouseDriverTest, VersionTypeAndIrq) {
    tm.installMouse({mouse::MouseType::Serial, 3, 2, false});
    pc::Registers regs = int33(0x24);
    // BH 8 and BL 0 are version 8.00; CH 2 is the serial type and CL the IRQ given at
    // installation.
    EXPECT_EQ(regs.bx, 0x0800);
    EXPECT_EQ(regs.ch, 2);
    EXPECT_EQ(regs.cl, 3);
    EXPECT_NE(regs.ax, 0xFFFF);
    // Functions the driver does not know leave the registers.
    regs = int33(0x4F, 0x3333);
    EXPECT_EQ(regs.ax, 0x4F);
    EXPECT_EQ(regs.bx, 0x3333);
}

}  // namespace

TEST_F(MouseDriverTest, PollingOnlyForPressesLetsTimeAndInputMoveOn) {
    tm.installMouse();
    tm.after(2 * pc::kSecond, [this] { tm.click(10, 5); });
    int presses = 0;
    // Nothing here halts, so the calls themselves must move virtual time on to the click. The pass
    // limit turns a clock that stands still into a failure instead of an endless loop.
    for (int pass = 0; pass < 1'000'000 && presses == 0; ++pass) {
        pc::Registers r;
        r.ax = 0x05;
        pc::callService(pc::kVectorMouse, r);
        presses = r.bx;
    }
    EXPECT_EQ(presses, 1);
    EXPECT_GE(tm.now(), 2 * pc::kSecond);
}
