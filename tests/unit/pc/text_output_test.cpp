// The text-output service: position, colours, wrap and scroll, clearing, the cursor display switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pc/Cp866.h"
#include "pc/Interrupts.h"
#include "pc/TestMachine.h"
#include "pc/TextOutput.h"
#include "pc/Video.h"
#include "pc/internal/Devices.h"

namespace {

namespace text = pc::text;

// Writes through the text service and checks the result in the machine's screen cells, attributes
// and hardware cursor. Colours and position are state that the service keeps between calls, so
// each test sets what it needs before it writes. GoogleTest builds a new fixture for each test,
// and several checks rely on the starting colours, 7 on 0. Text positions count from 1, while the
// hardware cursor counts from 0.
class TextOutputTest : public ::testing::Test {
protected:
    // Cuts by bytes, so it fits rows whose characters up to the end of the cut take one byte each.
    // Cyrillic letters take two in UTF-8.
    std::string cells(int row, int column, int count) const {
        return tm.rowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
    }

    pc::TestMachine tm;
};

TEST_F(TextOutputTest, WritesInCurrentColoursAndMovesRight) {
    text::setTextColour(14);
    text::setBackgroundColour(1);
    text::setPosition(3, 10);
    // Taking the flag also clears it, so the check after the write sees a change made by the write
    // alone.
    pc::detail::takeVideoChanged();
    text::write("Тест"_cp);
    EXPECT_TRUE(pc::detail::takeVideoChanged());
    // Nine one-byte blanks come before column 10, and the four Cyrillic letters fill eight bytes.
    EXPECT_EQ(tm.rowText(3).substr(9, 8), "Тест");
    // Background 1 in the high four bits and text colour 14 in the low four give 0x1E.
    EXPECT_EQ(tm.attribute(3, 10), 0x1E);
    EXPECT_EQ(tm.attribute(3, 14), 0x07);  // untouched
    EXPECT_EQ(text::position().row, 3);
    EXPECT_EQ(text::position().column, 14);
}

TEST_F(TextOutputTest, WrapsAfterColumn80) {
    text::setPosition(5, 79);
    text::write("abcd");
    EXPECT_EQ(cells(5, 79, 2), "ab");
    EXPECT_EQ(cells(6, 1, 2), "cd");
    EXPECT_EQ(text::position().row, 6);
    EXPECT_EQ(text::position().column, 3);
    // Ending exactly in column 80 moves to the next row.
    text::setPosition(7, 80);
    text::write("x");
    EXPECT_EQ(text::position().row, 8);
    EXPECT_EQ(text::position().column, 1);
}

TEST_F(TextOutputTest, ScrollsUpAfterColumn80OfRow25WithBlanksInTheBackground) {
    text::setPosition(1, 1);
    text::write("top");
    text::setPosition(2, 1);
    text::write("second");
    text::setBackgroundColour(4);
    text::setTextColour(15);
    text::setPosition(25, 80);
    // The character lands in row 25 first and the scroll then carries it to row 24; the new bottom
    // row takes background 4.
    text::write("Z");
    EXPECT_EQ(cells(1, 1, 6), "second");
    EXPECT_EQ(tm.character(24, 80), 'Z');
    EXPECT_EQ(tm.rowText(25), std::string(80, ' '));
    EXPECT_EQ(tm.backgroundAt(25, 1), 4);
    EXPECT_EQ(tm.backgroundAt(25, 80), 4);
    EXPECT_EQ(text::position().row, 25);
    EXPECT_EQ(text::position().column, 1);
    // Two more full rows scroll twice.
    text::write(std::string(160, 'q').c_str());
    // The write starts at row 25, column 1. Each 80 characters fill that row and scroll once, so Z
    // climbs from row 24 to 22 and the filled rows end at 23 and 24.
    EXPECT_EQ(tm.character(22, 80), 'Z');
    EXPECT_EQ(cells(23, 1, 80), std::string(80, 'q'));
    EXPECT_EQ(cells(24, 1, 80), std::string(80, 'q'));
    EXPECT_EQ(tm.rowText(25), std::string(80, ' '));
}

TEST_F(TextOutputTest, BackgroundIsKeptModulo8AndSettersReturnThePrevious) {
    struct Case {
        int set;
        int kept;
    };
    // The low three bits are kept, so 9 becomes 1 and -1 becomes 7; a plain % 8 would give -1 for
    // the last.
    const Case cases[] = {{8, 0}, {9, 1}, {15, 7}, {7, 7}, {16, 0}, {-1, 7}};
    for (const auto& c : cases) {
        text::setBackgroundColour(3);
        EXPECT_EQ(text::setBackgroundColour(c.set), 3);
        EXPECT_EQ(text::backgroundColour(), c.kept) << c.set;
    }
    EXPECT_EQ(text::setTextColour(8), 7);  // 8 as a text colour is dark grey
    EXPECT_EQ(text::textColour(), 8);
}

TEST_F(TextOutputTest, ClearScreenFillsBlanksInCurrentColoursAndHomes) {
    text::setPosition(10, 10);
    text::write("junk");
    text::setTextColour(15);
    text::setBackgroundColour(9);
    text::clearScreen();
    EXPECT_EQ(tm.screenText().find_first_not_of(" \n"), std::string::npos);
    // Background 9 was kept as 1, so with text colour 15 the attribute is 0x1F.
    EXPECT_EQ(tm.attribute(1, 1), 0x1F);
    EXPECT_EQ(tm.attribute(25, 80), 0x1F);
    EXPECT_EQ(text::position().row, 1);
    EXPECT_EQ(text::position().column, 1);
}

TEST_F(TextOutputTest, PositionIsKeptOnTheScreen) {
    // Row and column are clamped separately: 0 rises to 1 while 81 falls to 80.
    text::setPosition(0, 81);
    EXPECT_EQ(text::position().row, 1);
    EXPECT_EQ(text::position().column, 80);
    text::setPosition(99, -4);
    EXPECT_EQ(text::position().row, 25);
    EXPECT_EQ(text::position().column, 1);
}

TEST_F(TextOutputTest, CursorFollowsTheTextPositionOnlyWhileSwitchedOn) {
    EXPECT_TRUE(text::displayCursor(true));
    text::setPosition(4, 20);
    text::write("abc");
    EXPECT_EQ(pc::hardwareCursor().row, 3);
    // Three letters from column 20 leave the text position at column 23, which is 22 counted from
    // 0.
    EXPECT_EQ(pc::hardwareCursor().column, 22);
    EXPECT_TRUE(pc::hardwareCursor().visible());

    EXPECT_TRUE(text::displayCursor(false));
    EXPECT_FALSE(pc::hardwareCursor().visible());
    text::setPosition(10, 10);
    text::write("x");
    EXPECT_EQ(pc::hardwareCursor().row, 3);  // stays where it was, hidden
    // A shape set while off is remembered and shown when the switch comes on.
    text::setCursorShape(0x0007);
    EXPECT_FALSE(pc::hardwareCursor().visible());
    EXPECT_FALSE(text::displayCursor(true));
    pc::HardwareCursor cursor = pc::hardwareCursor();
    EXPECT_TRUE(cursor.visible());
    EXPECT_EQ(cursor.startLine, 0);
    EXPECT_EQ(cursor.endLine, 7);
    // Switching on also moves the cursor to the present text position: row 10, column 11 after the
    // x, or 9 and 10 from 0.
    EXPECT_EQ(cursor.row, 9);
    EXPECT_EQ(cursor.column, 10);
}

TEST_F(TextOutputTest, BiosShapeIsTheOneTheSwitchBringsBack) {
    text::displayCursor(false);
    pc::Registers regs;
    regs.ah = 0x01;
    // CH holds the start line, 6, and CL the end line, 7.
    regs.cx = 0x0607;
    pc::callService(pc::kVectorVideo, regs);
    EXPECT_FALSE(pc::hardwareCursor().visible());
    text::displayCursor(true);
    EXPECT_EQ(pc::hardwareCursor().startLine, 6);
    EXPECT_TRUE(pc::hardwareCursor().visible());
    // Bit 5 of the start-line byte hides the cursor even while the display switch is on.
    text::setCursorShape(0x2000);
    EXPECT_FALSE(pc::hardwareCursor().visible());
}

}  // namespace
