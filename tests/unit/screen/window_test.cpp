// Colour maps, framed windows with shadows and titles, the status line, screen slots, putText.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScreenTest.h"
#include "pc/TextOutput.h"
#include "screen/MouseCalls.h"
#include "screen/ScreenSlots.h"
#include "screen/Window.h"

namespace screentest {
namespace {

using namespace zorvad;

// Draws onto an emulated 80 by 25 text screen and compares video memory with what should be there.
// Most tests first fill the screen with a known pattern, so that a cell written by mistake shows
// up as a difference. For windows, expectedScreen builds the whole screen independently and
// firstDifference names the first cell that departs from it. The drawing code works on shared
// state (lineBuffer, windowTitle, colourMap, the screen slots and the mouse), so the tests set
// what they need and also check what is left in it.
constexpr std::uint8_t kShadow = 0x07;

// Cell bounds count from 1 and include both ends: {10, 6, 70, 16} covers 61 columns and 11 rows.
struct Rect {
    int left, top, right, bottom;
};

class WindowTest : public ScreenTest {
protected:
    // The screen a window over the pattern should leave: frame in `attr`, the L-shaped shadow
    // one cell below and right (characters kept, attribute 07h), everything else untouched.
    std::vector<std::uint8_t> expectedScreen(Rect r, std::uint8_t attr, const std::string& titleCp866) {
        std::vector<std::uint8_t> cells(pc::kScreenBytes);
        auto put = [&](int row, int column, std::uint8_t c, std::uint8_t a) {
            // A cell takes two bytes, the character first and its attribute second. Row 17, column
            // 40 lands at (16 * 80 + 39) * 2 = 2638.
            std::size_t i = static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2);
            cells[i] = c;
            cells[i + 1] = a;
        };
        // The layers go on in order: pattern, frame, title, shadow. The title must follow the
        // frame because it replaces part of the top border.
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column)
                put(row, column, patternCharacter(row, column), kPatternAttribute);
        for (int row = r.top; row <= r.bottom; ++row)
            for (int column = r.left; column <= r.right; ++column) {
                // The top and bottom rows are tested before the edges, so corners get corner
                // characters and not the vertical bar. Inner cells stay blanks in `attr`, since a
                // window clears what it covers.
                const bool topRow = row == r.top, bottomRow = row == r.bottom;
                const bool leftEdge = column == r.left, rightEdge = column == r.right;
                std::uint8_t c = ' ';
                if (topRow)
                    c = leftEdge ? 0xD5 : rightEdge ? 0xB8 : 0xCD;
                else if (bottomRow)
                    c = leftEdge ? 0xD4 : rightEdge ? 0xBE : 0xCD;
                else if (leftEdge || rightEdge)
                    c = 0xB3;
                put(row, column, c, attr);
            }
        // Nothing here limits the length, so the caller passes the title as already cut to the
        // window.
        for (std::size_t i = 0; i < titleCp866.size(); ++i)
            put(r.top, r.left + 2 + static_cast<int>(i), static_cast<std::uint8_t>(titleCp866[i]), attr);
        // The bottom arm needs a row below the window and stops at column 80. A window over
        // columns 1 to 80 ending in row 24 shades columns 2 to 80 of row 25.
        if (r.bottom <= 24)
            for (int column = r.left + 1; column <= r.right + 1 && column <= 80; ++column)
                put(r.bottom + 1, column, patternCharacter(r.bottom + 1, column), kShadow);
        // The right arm ends at the window's last row because the bottom arm already covers the
        // corner. It is drawn even when the window reaches row 25 and has no bottom arm.
        if (r.right <= 79)
            for (int row = r.top + 1; row <= r.bottom; ++row)
                put(row, r.right + 1, patternCharacter(row, r.right + 1), kShadow);
        return cells;
    }

    // Returns a copy, so drawing done afterwards does not alter a screen already taken.
    std::vector<std::uint8_t> screen() const {
        return std::vector<std::uint8_t>(pc::videoMemory(), pc::videoMemory() + pc::kScreenBytes);
    }

    // The first cell that differs, as "row,column", or "" when none does.
    static std::string firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        // Only the length of `a` is walked, so `b` must be at least as long. Byte 2639 belongs to
        // cell 1319 and is reported as "17,40 attr".
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                const std::size_t cell = i / 2;
                return std::to_string(cell / 80 + 1) + "," + std::to_string(cell % 80 + 1) +
                       (i % 2 ? " attr" : " char");
            }
        return "";
    }
};

// The four numbers go to drawWindow as they are; `drawn` is the area expected on the screen. They
// differ when the corners are passed in reverse.
struct WindowCase {
    const char* name;
    int left, top, right, bottom;
    Rect drawn;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface because WindowTest already brings the GoogleTest
// base class; TestWithParam would add a second one.
class DrawWindowCases : public WindowTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(DrawWindowCases, FrameAndShadowCellByCell) {
    const WindowCase& c = GetParam();
    fillPattern();
    pc::text::displayCursor(true);
    drawWindow(c.left, c.top, c.right, c.bottom, 15, 1);
    // Attribute 1Fh is background 1 in the high half and text colour 15 in the low half: 1 * 16 +
    // 15 = 31.
    EXPECT_EQ(firstDifference(screen(), expectedScreen(c.drawn, 0x1F, "")), "");
    EXPECT_EQ(pc::text::textColour(), 15);
    EXPECT_EQ(pc::text::backgroundColour(), 1);
    EXPECT_FALSE(pc::text::displayCursor(false)) << "the cursor display stays switched on";
}

// The edge cases each drop an arm of the shadow, and the whole-screen window drops both. That
// window also writes row 25, column 80, where a scroll would move every row and fail the
// comparison. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Windows, DrawWindowCases,
                         ::testing::Values(WindowCase{"Plain", 10, 6, 70, 16, {10, 6, 70, 16}},
                                           WindowCase{"CornersSwapped", 70, 16, 10, 6, {10, 6, 70, 16}},
                                           WindowCase{"RightEdge", 1, 4, 80, 24, {1, 4, 80, 24}},
                                           WindowCase{"BottomEdge", 5, 20, 30, 25, {5, 20, 30, 25}},
                                           WindowCase{"WholeScreenDoesNotScroll", 1, 1, 80, 25, {1, 1, 80, 25}},
                                           WindowCase{"Narrowest", 10, 6, 12, 9, {10, 6, 12, 9}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Checks literal cells instead of calling expectedScreen, so a slip in that model cannot hide the
// same slip in the drawing.
TEST_F(WindowTest, ExampleWindowShadowCoversRow17AndColumn71) {
    fillPattern();
    drawWindow(10, 6, 70, 16, 15, 1);
    for (int column = 11; column <= 71; ++column) EXPECT_EQ(tm.attribute(17, column), kShadow) << column;
    EXPECT_EQ(tm.attribute(17, 10), kPatternAttribute);
    EXPECT_EQ(tm.attribute(17, 72), kPatternAttribute);
    for (int row = 7; row <= 16; ++row) EXPECT_EQ(tm.attribute(row, 71), kShadow) << row;
    EXPECT_EQ(tm.attribute(6, 71), kPatternAttribute);
    EXPECT_EQ(tm.character(17, 40), patternCharacter(17, 40));
    EXPECT_EQ(tm.character(6, 10), 0xD5);
    EXPECT_EQ(tm.character(6, 70), 0xB8);
    EXPECT_EQ(tm.character(16, 10), 0xD4);
    EXPECT_EQ(tm.character(16, 70), 0xBE);
    EXPECT_EQ(tm.character(6, 71), patternCharacter(6, 71));
}

TEST_F(WindowTest, InvalidWindowsDrawNothing) {
    // Each entry has a bound off the screen or two equal bounds, which would leave no width or
    // height. Swapping does not rescue {10, 30, 70, 6}, since row 30 stays outside.
    const Rect invalid[] = {{0, 6, 70, 16},  {10, 6, 10, 16}, {10, 6, 70, 26}, {10, 6, 70, 6},
                            {81, 6, 70, 16}, {10, 0, 70, 16}, {10, 6, -1, 16}, {10, 30, 70, 6}};
    fillPattern();
    const std::string before = screenBytes();
    windowTitle = "Title";
    for (const Rect& r : invalid) {
        drawWindow(r.left, r.top, r.right, r.bottom, 15, 1);
        EXPECT_EQ(screenBytes(), before) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // A refused window must not consume or cut the title, unlike a valid window that is too narrow
    // for it.
    EXPECT_EQ(windowTitle, "Title");
}

TEST_F(WindowTest, TitleSitsTwoColumnsInAndIsCutInPlace) {
    fillPattern();
    // The title needs one byte for each screen cell. Cyrillic letters take two bytes each in
    // UTF-8, so the literal is converted first.
    const std::string help = " Помощь "_cp.c_str();
    windowTitle = help;
    drawWindow(1, 4, 80, 24, 15, 1);
    EXPECT_EQ(firstDifference(screen(), expectedScreen({1, 4, 80, 24}, 0x1F, help)), "");
    EXPECT_EQ(windowTitle, help);

    fillPattern();
    windowTitle = "ABCDEFGHIJ";
    // 18 - 10 is 8, and two less leaves 6 characters, in columns 12 to 17, with the corner at 18
    // intact.
    drawWindow(10, 6, 18, 9, 15, 1);  // w = 8: room for 6
    EXPECT_EQ(windowTitle, "ABCDEF");
    EXPECT_EQ(firstDifference(screen(), expectedScreen({10, 6, 18, 9}, 0x1F, "ABCDEF")), "");

    // Not refilled: the next window shows the cut title.
    fillPattern();
    // This window has room for all ten letters, so seeing only six proves that the cut was written
    // back to windowTitle.
    drawWindow(30, 10, 60, 12, 15, 1);
    EXPECT_EQ(firstDifference(screen(), expectedScreen({30, 10, 60, 12}, 0x1F, "ABCDEF")), "");
}

TEST_F(WindowTest, NarrowWindowLeavesNoTitle) {
    fillPattern();
    windowTitle = "Title";
    // 12 - 10 is 2, which leaves room for 0 characters, so the title is cut to an empty text.
    drawWindow(10, 6, 12, 9, 15, 1);
    // substr counts bytes, and each box character takes three of them in UTF-8, so the length
    // comes from the literal and not from the number of cells.
    EXPECT_EQ(textAt(6, 10).substr(0, std::string("╒═╕").size()), "╒═╕");
    EXPECT_EQ(tm.character(7, 11), ' ');
    EXPECT_EQ(windowTitle, "");
    EXPECT_EQ(firstDifference(screen(), expectedScreen({10, 6, 12, 9}, 0x1F, "")), "");
}

TEST_F(WindowTest, MonochromeMapTurnsBlueBackgroundBlack) {
    fillPattern();
    useMonochromeColours();
    drawWindow(10, 6, 70, 16, 15, 1);
    // The monochrome map turns colour 1 into 8, and 8 has none of the three low bits that make up
    // the background, so the attribute is 0Fh.
    EXPECT_EQ(firstDifference(screen(), expectedScreen({10, 6, 70, 16}, 0x0F, "")), "");
    fillPattern();
    drawWindow(10, 6, 70, 16, 15, 2);  // the modes' second windows: white on black too
    EXPECT_EQ(tm.attribute(6, 10), 0x0F);
    useColourColours();
    drawWindow(10, 6, 70, 16, 15, 4);
    EXPECT_EQ(tm.attribute(6, 10), 0x4F);
}

TEST_F(WindowTest, ColourMaps) {
    const std::array<int, 16> identity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Black and 7 keep their values, 1 to 6 and 8 become 8, and 9 to 15 become 15.
    const std::array<int, 16> grey = {0, 8, 8, 8, 8, 8, 8, 7, 8, 15, 15, 15, 15, 15, 15, 15};
    EXPECT_EQ(colourMap, identity);
    useMonochromeColours();
    EXPECT_EQ(colourMap, grey);
    useColourColours();
    EXPECT_EQ(colourMap, identity);
    useMonochromeColours();
    resetColourMap();
    EXPECT_EQ(colourMap, identity);
}

TEST_F(WindowTest, WindowWithMouseLeavesCursorShown) {
    installMouse(40, 10);
    drawWindow(10, 6, 70, 16, 15, 1);
    EXPECT_TRUE(pc::mouse::cursorShown());
    // A count of zero means that each hide inside drawWindow was matched by a show.
    EXPECT_EQ(pc::mouse::hideCount(), 0);
}

class StatusLineCases : public WindowTest, public ::testing::WithParamInterface<std::size_t> {};

// The lengths cover an empty line, padding, an exact fit and a cut. The buffer is compared as well
// as the screen, because showStatusLine leaves its 80-character form in lineBuffer.
TEST_P(StatusLineCases, PadsOrCutsToEightyAndKeepsIt) {
    const std::size_t length = GetParam();
    fillPattern();
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
    lineBuffer = text;
    useMonochromeColours();  // 7 on 0 either way
    // Starts from a colour other than 7, so the check at the end shows that showStatusLine set 7
    // itself.
    pc::text::setTextColour(15);
    showStatusLine(3);
    // substr from position 0 accepts a text shorter than 80, even an empty one, and resize then
    // adds the blanks.
    std::string expected = text.substr(0, 80);
    expected.resize(80, ' ');
    EXPECT_EQ(lineBuffer, expected);
    EXPECT_EQ(tm.rowText(3), expected);
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(tm.attribute(3, column), 0x07) << column;
    // Writing column 80 could wrap or scroll, so the neighbouring cells on the rows below and
    // above must still hold the pattern.
    EXPECT_EQ(tm.attribute(4, 1), kPatternAttribute);
    EXPECT_EQ(tm.character(4, 1), patternCharacter(4, 1));
    EXPECT_EQ(tm.attribute(2, 80), kPatternAttribute);
    EXPECT_EQ(pc::text::textColour(), 7);
    EXPECT_EQ(pc::text::backgroundColour(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, StatusLineCases, ::testing::Values(0, 25, 80, 100));

TEST_F(WindowTest, StatusLineRefusesRowsOutsideOneTo24) {
    fillPattern();
    const std::string before = screenBytes();
    for (int row : {0, 25, -3, 26}) {
        // Refilled for each row: a refused call must leave the text as it was, not even padded.
        lineBuffer = "text";
        showStatusLine(row);
        EXPECT_EQ(screenBytes(), before) << row;
        EXPECT_EQ(lineBuffer, "text");
    }
    lineBuffer = "bottom";
    showStatusLine(24);
    EXPECT_EQ(textAt(24), "bottom");
    EXPECT_EQ(tm.character(1, 1), patternCharacter(1, 1)) << "the screen scrolled";
}

TEST_F(WindowTest, SlotsCopyEightKilobytesAndRefuseOtherPages) {
    std::uint8_t* video = pc::videoMemory();
    // Goes 8 bytes past the 8192 that a slot holds, to catch a copy that runs too far. The
    // multiplier is odd, so no value repeats within 256 bytes and a shifted copy would show.
    for (std::size_t i = 0; i < 8200; ++i) video[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const std::string saved(reinterpret_cast<char*>(video), 8200);
    for (int page = 0; page < 8; ++page) EXPECT_EQ(saveScreen(page), 0);
    EXPECT_EQ(saveScreen(8), 1);
    EXPECT_EQ(saveScreen(-1), 1);

    std::memset(video, 0x11, 8200);
    EXPECT_EQ(restoreScreen(8), 1);
    EXPECT_EQ(restoreScreen(-1), 1);
    EXPECT_EQ(video[0], 0x11);
    for (int page = 0; page < 8; ++page) {
        // Wiped before each page; otherwise a restore that did nothing would pass on the bytes
        // left by the page before.
        std::memset(video, 0x11, 8200);
        EXPECT_EQ(restoreScreen(page), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(video), 8192), saved.substr(0, 8192)) << page;
        EXPECT_EQ(video[8192], 0x11) << "copied beyond the slot";
    }

    // A slot keeps its content until saved again; the others are independent.
    std::memset(video, 0x22, 8192);
    EXPECT_EQ(saveScreen(3), 0);
    EXPECT_EQ(restoreScreen(4), 0);
    // Byte 100 of the pattern is 100 * 31 + 7 = 3107, whose low byte is 23h, so it cannot be
    // confused with the 22h saved in slot 3.
    EXPECT_EQ(video[100], saved[100]);
    EXPECT_EQ(restoreScreen(3), 0);
    EXPECT_EQ(video[100], 0x22);
}

TEST_F(WindowTest, SlotsWithMouseLeaveCursorShown) {
    installMouse(5, 5);
    EXPECT_EQ(saveScreen(1), 0);
    EXPECT_EQ(restoreScreen(1), 0);
    EXPECT_EQ(pc::mouse::hideCount(), 0);
}

TEST_F(WindowTest, ResetEmptiesBuffersAndSlots) {
    lineBuffer = "x";
    windowTitle = "y";
    pc::videoMemory()[0] = 'Q';
    // Puts a nonzero byte into the slot first, so finding 0 there later shows that the reset
    // cleared it.
    saveScreen(5);
    resetScreenState();
    EXPECT_EQ(lineBuffer, "");
    EXPECT_EQ(windowTitle, "");
    EXPECT_EQ(screenPages[5][0], 0);
}

struct MouseStretchCase {
    int mouseColumn, mouseRow;
    bool hides;
};

class PutTextMouseCases : public WindowTest, public ::testing::WithParamInterface<MouseStretchCase> {};

// "ABCDE" at row 10, column 20: the stretch is 20..24 and 25 just right of it.
TEST_P(PutTextMouseCases, HidesOnlyForTheStretchAndTheCellAfterIt) {
    const MouseStretchCase& c = GetParam();
    // Mind the order: the mouse is given as column, row, but the text as row, column, length.
    EXPECT_EQ(mouseOnStretch(c.mouseColumn, c.mouseRow, 10, 20, 5), c.hides);

    installMouse(c.mouseColumn, c.mouseRow);
    setTextPosition(10, 20);
    putText("ABCDE");
    EXPECT_EQ(textAt(10, 20), "ABCDE");
    EXPECT_TRUE(pc::mouse::cursorShown()) << "hide and show are paired";
}

// The columns that hide run from 20 to 20 + 5 = 25. Columns 19 and 26 and the rows above and below
// lie just outside.
INSTANTIATE_TEST_SUITE_P(Positions, PutTextMouseCases,
                         ::testing::Values(MouseStretchCase{20, 10, true}, MouseStretchCase{22, 10, true},
                                           MouseStretchCase{24, 10, true}, MouseStretchCase{25, 10, true},
                                           MouseStretchCase{26, 10, false}, MouseStretchCase{19, 10, false},
                                           MouseStretchCase{22, 9, false}, MouseStretchCase{22, 11, false}));

TEST_F(WindowTest, MouseCellsFromDriverUnits) {
    // A cell is 8 driver units wide and high, and cells count from 1: 639 / 8 + 1 = 80 for
    // columns, 199 / 8 + 1 = 25 for rows.
    EXPECT_EQ(mouseCell(0), 1);
    EXPECT_EQ(mouseCell(7), 1);
    EXPECT_EQ(mouseCell(8), 2);
    EXPECT_EQ(mouseCell(639), 80);
    EXPECT_EQ(mouseCell(199), 25);
}

TEST_F(WindowTest, PutTextWithoutMouseWritesAtPositionInCurrentColours) {
    tm.installMouse();  // a driver, but the start-up found none usable
    setTextColours(14, 4);
    setTextPosition(25, 78);
    putText("xy");
    EXPECT_EQ(tm.character(25, 78), 'x');
    EXPECT_EQ(tm.character(25, 79), 'y');
    // Background 4 and text colour 14 combine to 4 * 16 + 14 = 4Eh.
    EXPECT_EQ(tm.attribute(25, 79), 0x4E);
    EXPECT_EQ(pc::text::position().column, 80);
}

}  // namespace
}  // namespace screentest
