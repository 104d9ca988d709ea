// Video memory and BIOS INT 10h: mode set, cursor position and shape, character and attribute.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/Interrupts.h"
#include "pc/TestMachine.h"
#include "pc/Video.h"
#include "pc/internal/Devices.h"

namespace {

// Calls the INT 10h video service with filled-in registers and checks the result in video memory,
// in the hardware cursor and in the registers handed back. The function number goes in AH, and the
// same register object carries the answer, so a test builds a new one for the next function. BIOS
// rows and columns count from 0, whereas the test machine's cell readers count from 1. Changes to
// the visible picture are seen through a flag that reading clears.
pc::Registers int10(std::uint8_t function) {
    pc::Registers regs;
    regs.ah = function;
    return regs;
}

// Takes BIOS coordinates from 0: setCursor(24, 79) is the bottom right cell. Values are cut to a
// byte, not checked.
void setCursor(int row, int column) {
    pc::Registers regs = int10(0x02);
    regs.dh = static_cast<std::uint8_t>(row);
    regs.dl = static_cast<std::uint8_t>(column);
    pc::callService(pc::kVectorVideo, regs);
}

class BiosVideoTest : public ::testing::Test {
protected:
    pc::TestMachine tm;
};

TEST_F(BiosVideoTest, ModeThreeClearsTheScreenAndHomesTheCursor) {
    // Marks the first and the last byte of text memory, so the mode set must clear all the way to
    // the end and not just the visible screen.
    pc::videoMemory()[0] = 'X';
    pc::videoMemory()[pc::kVideoMemoryBytes - 1] = 0x4E;
    setCursor(5, 7);
    pc::Registers regs = int10(0x01);
    // Hides the cursor first; otherwise the shape and visibility checks below could pass without
    // the mode set restoring anything.
    regs.cx = 0x2000;
    pc::callService(pc::kVectorVideo, regs);
    pc::detail::takeVideoChanged();

    regs = int10(0x00);
    regs.al = 0x03;
    pc::callService(pc::kVectorVideo, regs);
    EXPECT_TRUE(pc::detail::takeVideoChanged());
    EXPECT_FALSE(pc::detail::takeVideoChanged());
    EXPECT_EQ(tm.character(1, 1), ' ');
    EXPECT_EQ(tm.attribute(1, 1), 0x07);
    // The last byte is an attribute, since each cell stores its character first, so it becomes
    // 0x07 and not a blank.
    EXPECT_EQ(pc::videoMemory()[pc::kVideoMemoryBytes - 1], 0x07);
    pc::HardwareCursor cursor = pc::hardwareCursor();
    EXPECT_EQ(cursor.row, 0);
    EXPECT_EQ(cursor.column, 0);
    EXPECT_EQ(cursor.startLine, 6);
    EXPECT_EQ(cursor.endLine, 7);
    EXPECT_TRUE(cursor.visible());
}

TEST_F(BiosVideoTest, CursorPositionAndShapeReadBack) {
    setCursor(24, 79);
    pc::Registers regs = int10(0x01);
    regs.cx = 0x0007;
    pc::callService(pc::kVectorVideo, regs);
    regs = int10(0x03);
    pc::callService(pc::kVectorVideo, regs);
    EXPECT_EQ(regs.dh, 24);
    EXPECT_EQ(regs.dl, 79);
    EXPECT_EQ(regs.cx, 0x0007);
    EXPECT_EQ(pc::hardwareCursor().row, 24);
    EXPECT_EQ(pc::hardwareCursor().column, 79);

    regs = int10(0x01);
    regs.cx = 0x2000;  // start-line bit 5: hidden
    pc::callService(pc::kVectorVideo, regs);
    EXPECT_FALSE(pc::hardwareCursor().visible());

    // Another page is not shown: its cursor does not move this one.
    regs = int10(0x02);
    regs.bh = 1;
    // DH and DL are both 1, a place that differs from row 24 and would show if the page were
    // ignored.
    regs.dx = 0x0101;
    pc::callService(pc::kVectorVideo, regs);
    EXPECT_EQ(pc::hardwareCursor().row, 24);
}

TEST_F(BiosVideoTest, WriteRepeatsCharacterWithoutMovingTheCursorAndReadGivesItBack) {
    setCursor(2, 78);  // row 3, column 79: three cells run over into row 4
    pc::Registers regs = int10(0x09);
    regs.al = 0xDB;
    regs.bl = 0x1F;
    regs.cx = 3;
    pc::callService(pc::kVectorVideo, regs);
    // The start cell is 2 * 80 + 78 = 238, so the three cells are 238, 239 and 240, and 240 is the
    // first of row 4.
    EXPECT_EQ(tm.character(3, 79), 0xDB);
    EXPECT_EQ(tm.character(3, 80), 0xDB);
    EXPECT_EQ(tm.character(4, 1), 0xDB);
    EXPECT_EQ(tm.attribute(4, 1), 0x1F);
    EXPECT_EQ(tm.character(4, 2), ' ');
    EXPECT_EQ(pc::hardwareCursor().column, 78);

    regs = int10(0x08);
    pc::callService(pc::kVectorVideo, regs);
    EXPECT_EQ(regs.al, 0xDB);
    EXPECT_EQ(regs.ah, 0x1F);

    // A count of zero writes nothing; a huge one stops at the end of text memory.
    setCursor(0, 0);
    regs = int10(0x09);
    regs.al = 'A';
    regs.bl = 0x07;
    regs.cx = 0;
    pc::callService(pc::kVectorVideo, regs);
    EXPECT_EQ(tm.character(1, 1), ' ');
    // Only the count is set again: the call relies on the service having left AH, AL and BL as
    // they were.
    regs.cx = 0xFFFF;
    pc::callService(pc::kVectorVideo, regs);
    EXPECT_EQ(pc::videoMemory()[pc::kVideoMemoryBytes - 2], 'A');
}

TEST_F(BiosVideoTest, RendererHearsOfDirectWritesAndCursorMoves) {
    pc::detail::takeVideoChanged();
    EXPECT_FALSE(pc::detail::takeVideoChanged());
    // The offset is 2 * 1999 + 1 = 3999, the attribute of row 25, column 80 and the last byte that
    // is shown; the write to page 1 below starts just past it.
    pc::videoMemory()[2 * (24 * 80 + 79) + 1] = 0x70;  // a screen slot copied back
    EXPECT_TRUE(pc::detail::takeVideoChanged());
    EXPECT_FALSE(pc::detail::takeVideoChanged());
    pc::videoMemory()[pc::kScreenBytes] = 'P';  // page 1 is not shown
    EXPECT_FALSE(pc::detail::takeVideoChanged());
    // No cell changes here, so the flag can only come from the cursor move.
    setCursor(1, 1);
    EXPECT_TRUE(pc::detail::takeVideoChanged());
}

TEST_F(BiosVideoTest, UnknownFunctionsAndModesLeaveEverythingAlone) {
    pc::videoMemory()[0] = 'X';
    pc::Registers regs = int10(0x00);
    regs.al = 0x13;  // a graphics mode
    pc::callService(pc::kVectorVideo, regs);
    EXPECT_EQ(tm.character(1, 1), 'X');
    regs = int10(0x00);
    // Bit 7 of the mode number asks to keep the contents: 0x83 is 0x80 + 3.
    regs.al = 0x83;  // mode 3, keeping the screen
    pc::callService(pc::kVectorVideo, regs);
    EXPECT_EQ(tm.character(1, 1), 'X');
    regs = int10(0x0F);
    regs.bx = 0x1234;
    pc::callService(pc::kVectorVideo, regs);
    // AH still holds the function number and BX its marker, which shows that an unhandled function
    // returns the registers unchanged.
    EXPECT_EQ(regs.ah, 0x0F);
    EXPECT_EQ(regs.bx, 0x1234);
}

}  // namespace
