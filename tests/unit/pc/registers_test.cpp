// The register block's byte halves are the words' bytes, also in copies.
#include <gtest/gtest.h>

#include "pc/Registers.h"

using pc::Registers;

// Writes the registers by word and by byte half and checks that both views share the same storage,
// within one block and separately in each copy.
TEST(Registers, HalvesAreTheLowAndHighBytesOfTheirWord) {
    Registers regs;
    regs.ax = 0x1234;
    EXPECT_EQ(regs.al, 0x34);
    EXPECT_EQ(regs.ah, 0x12);
    regs.ah = 0xAB;
    regs.bl = 0x01;
    regs.ch = 0x02;
    regs.dl = 0x03;
    regs.dh = 0x04;
    EXPECT_EQ(regs.ax, 0xAB34);
    EXPECT_EQ(regs.bx, 0x0001);
    EXPECT_EQ(regs.cx, 0x0200);
    EXPECT_EQ(regs.dx, 0x0403);
    regs.al |= 0x80;
    regs.ah &= 0x0F;
    // 0x34 | 0x80 is 0xB4 and 0xAB & 0x0F is 0x0B.
    EXPECT_EQ(regs.ax, 0x0BB4);
    regs.bh = regs.al;
    EXPECT_EQ(regs.bx, 0xB401);
}

TEST(Registers, ACopyHasHalvesOfItsOwn) {
    Registers original;
    original.ax = 0x1122;
    Registers copy = original;
    copy.al = 0xFF;
    EXPECT_EQ(copy.ax, 0x11FF);
    EXPECT_EQ(original.ax, 0x1122);
    // Assignment must copy the values too, without tying the halves of one block to the words of
    // the other.
    original = copy;
    original.ah = 0x00;
    EXPECT_EQ(original.ax, 0x00FF);
    EXPECT_EQ(copy.ax, 0x11FF);
}
