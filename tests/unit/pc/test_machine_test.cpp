// The test machine's screen reading, typed text and calendar.
#include <gtest/gtest.h>

#include "pc/Clock.h"
#include "pc/Interrupts.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/TestMachine.h"
#include "pc/Video.h"

namespace pc {
namespace {

// Checks the helpers other tests lean on: reading the screen back as UTF-8 text and colours,
// typing text as CP866 codes, the calendar, and mouse actions in text cells. Screen content is
// written straight into video memory, while keys and mouse input are read back through the
// interrupt services. The last test checks that one machine leaves nothing behind for the next.
TEST(TestMachine, RowTextShowsCp866GlyphsAndZeroAsBlank) {
    TestMachine m;
    // Rows count from 1 and a cell takes two bytes, the character and then its attribute, so row 2
    // starts at byte 160.
    std::uint8_t* cell = videoMemory() + (2 - 1) * kScreenColumns * 2;  // row 2
    for (int c = 0; c < kScreenColumns; ++c) cell[c * 2] = ' ';
    cell[0] = 0x8F;  // П
    cell[2] = 0xC9;  // ╔
    cell[4] = 0x00;  // blank
    cell[6] = 'x';
    // Attribute of column 4: the low half, 0xE, is the text colour and the high half, 1, the
    // background.
    cell[7] = 0x1E;
    std::string row = m.rowText(2);
    EXPECT_TRUE(row.starts_with("П╔ x ")) << row;
    std::size_t glyphs = 0;
    // Counts the bytes that don't continue a UTF-8 sequence, so a glyph of two or three bytes
    // counts once.
    for (char c : row) glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_EQ(glyphs, static_cast<std::size_t>(kScreenColumns));
    EXPECT_EQ(m.character(2, 4), 'x');
    EXPECT_EQ(m.textColourAt(2, 4), 0x0E);
    EXPECT_EQ(m.backgroundAt(2, 4), 0x01);
    // Rows outside the screen give an empty text or 0 rather than a read beyond it.
    EXPECT_EQ(m.rowText(26), "");
    EXPECT_EQ(m.character(0, 1), 0);
}

TEST(TestMachine, TypeTextGivesCp866CodesAndCalendarFollowsTime) {
    TestMachine m(1000);
    m.typeText("Aя№");
    std::uint8_t expected[] = {'A', 0xEF, 0xFC};
    for (std::uint8_t code : expected) {
        ASSERT_TRUE(keyboard::keyWaiting());
        Registers r;
        r.ah = 0;
        callService(kVectorKeyboard, r);
        EXPECT_EQ(r.al, code);
    }
    EXPECT_EQ(calendarSeconds(), 1000);
    m.advance(90 * kSecond);
    EXPECT_EQ(calendarSeconds(), 1090);
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

TEST(TestMachine, MouseHelpersWorkInTextCells) {
    TestMachine m;
    m.installMouse();
    m.click(80, 25, 2);
    Registers r;
    r.ax = 0x0005;
    r.bx = 0;
    callService(kVectorMouse, r);
    EXPECT_EQ(r.bx, 2);
    // Cells count from 1, so column 80 starts at pixel 79 * 8 = 632.
    EXPECT_EQ(r.cx, 79 * 8);
    EXPECT_EQ(r.dx, 24 * 8);
    m.pressLeft(3, 4);
    r.ax = 0x0003;
    callService(kVectorMouse, r);
    EXPECT_EQ(r.bx & 1, 1);
    EXPECT_EQ(r.cx, 2 * 8);
    EXPECT_EQ(r.dx, 3 * 8);
    m.releaseLeft();
    r.ax = 0x0003;
    callService(kVectorMouse, r);
    EXPECT_EQ(r.bx & 1, 0);
}

TEST(TestMachine, EachMachineStartsFromPowerOnAndLeavesNoBackend) {
    {
        TestMachine first;
        first.advance(10 * kSecond);
        first.key('a');
        setVector(0x60, [] {});
    }
    // The end of first took its backend out, so second can install its own.
    EXPECT_EQ(backend(), nullptr);
    TestMachine second;
    EXPECT_EQ(machineTime(), 0);
    EXPECT_FALSE(keyboard::keyWaiting());
    EXPECT_EQ(getVector(0x60), nullptr);
}

}  // namespace
}  // namespace pc
