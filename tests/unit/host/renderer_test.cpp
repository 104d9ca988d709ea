// The renderer's diffing, glyphs, cursor and small-terminal notice, against a recording writer.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/host/Renderer.h"

namespace pc::host {
namespace {

struct Cell {
    int row, column;
    char32_t glyph;
    std::uint8_t attribute;
    bool operator==(const Cell&) const = default;
};

// Stands in for the terminal and keeps what was sent to it, so tests can count calls as well as
// compare cells.
class RecordingWriter : public ScreenWriter {
public:
    int clears = 0, flushes = 0;
    std::vector<Cell> cells;
    std::vector<std::string> notices;
    std::vector<int> noticeRows;
    // -1 is no screen position, so it shows that no cursor has been sent yet.
    int cursorRow = -1, cursorColumn = -1;
    CursorShape shape = CursorShape::Hidden;
    int cursorCalls = 0;

    void clear() override { ++clears; }
    void putCell(int row, int column, char32_t glyph, std::uint8_t attribute) override {
        cells.push_back({row, column, glyph, attribute});
    }
    void putNotice(int row, std::string_view text) override {
        noticeRows.push_back(row);
        notices.emplace_back(text);
    }
    void setCursor(int row, int column, CursorShape s) override {
        cursorRow = row;
        cursorColumn = column;
        shape = s;
        ++cursorCalls;
    }
    void flush() override { ++flushes; }
    // Clears the counts and lists between frames but leaves the cursor's place and shape, as a
    // terminal would keep them. A test about the cursor must therefore look at `cursorCalls` to
    // know whether it was sent again.
    void reset() {
        clears = flushes = cursorCalls = 0;
        cells.clear();
        notices.clear();
        noticeRows.clear();
    }
};

// Holds a text screen and one renderer that remembers what it drew last. Each test renders once to
// get past the full first frame, or checks that frame itself.
class RendererTest : public ::testing::Test {
protected:
    std::array<std::uint8_t, kScreenBytes> video{};
    HardwareCursor cursor;  // visible underline at (0, 0)
    Renderer renderer;
    RecordingWriter out;

    RendererTest() {
        // Character and attribute alternate in video memory, so the loop steps by two and starts
        // from blanks in colour 0x07.
        for (std::size_t i = 0; i < video.size(); i += 2) {
            video[i] = ' ';
            video[i + 1] = 0x07;
        }
    }
    void set(int row, int column, std::uint8_t character, std::uint8_t attribute) {
        // Row 2, column 5 is cell 2 * 80 + 5 = 165, so its character is byte 330 and its attribute
        // byte 331.
        std::size_t at = static_cast<std::size_t>(row * kScreenColumns + column) * 2;
        video[at] = character;
        video[at + 1] = attribute;
    }
    // The defaults are the smallest terminal that shows the screen; note that rows come before
    // columns.
    void render(int rows = 25, int columns = 80) { renderer.render(video.data(), cursor, rows, columns, out); }
};

TEST_F(RendererTest, FirstFramePaintsEverythingThenOnlyChangedCells) {
    render();
    EXPECT_EQ(out.clears, 1);
    // 25 rows of 80 columns: blank cells are sent too on the first frame.
    EXPECT_EQ(out.cells.size(), 2000u);
    EXPECT_EQ(out.flushes, 1);

    out.reset();
    render();
    EXPECT_TRUE(out.cells.empty());
    EXPECT_EQ(out.flushes, 0) << "nothing changed, nothing sent";

    out.reset();
    set(2, 5, 0xC9, 0x1F);    // "╔" white on blue
    set(24, 79, 0xFB, 0x70);  // "√" in the last cell
    set(3, 0, ' ', 0x17);     // same character, new colour
    render();
    EXPECT_EQ(out.clears, 0);
    // Cells come out in screen order, not in the order they were set: (3, 0) was changed last but
    // is sent before (24, 79). A change of attribute alone is enough to send a cell.
    EXPECT_EQ(out.cells, (std::vector<Cell>{{2, 5, U'╔', 0x1F}, {3, 0, U' ', 0x17}, {24, 79, U'√', 0x70}}));
    EXPECT_EQ(out.flushes, 1);
}

// A full first frame is sent row by row from the top left, so the first eight recorded cells are
// the eight codes set here, and the column serves as index. Code 0 has to be drawn as a space.
TEST_F(RendererTest, Cp866GlyphsOnTheWay) {
    const std::pair<std::uint8_t, char32_t> glyphs[] = {{0x18, U'↑'}, {0x19, U'↓'}, {0xD8, U'╪'}, {0xFB, U'√'},
                                                        {0x8F, U'П'}, {0xE9, U'щ'}, {0x00, U' '}, {0xDB, U'█'}};
    int column = 0;
    for (auto [code, glyph] : glyphs) set(0, column++, code, 0x07);
    render();
    ASSERT_EQ(out.cells.size(), 2000u);
    column = 0;
    for (auto [code, glyph] : glyphs) {
        EXPECT_EQ(out.cells[static_cast<std::size_t>(column)].glyph, glyph) << "code " << int(code);
        ++column;
    }
}

TEST_F(RendererTest, CursorFollowsTheHardwareCursor) {
    render();
    EXPECT_EQ(out.shape, CursorShape::Underline);
    EXPECT_EQ(out.cursorRow, 0);

    out.reset();
    // Video memory is untouched here, so the renderer must compare the cursor as well as the cells
    // to notice the change.
    cursor.row = 10;
    cursor.column = 40;
    render();
    EXPECT_EQ(out.cursorCalls, 1) << "a cursor move alone is sent";
    EXPECT_EQ(out.flushes, 1);
    EXPECT_EQ(out.cursorRow, 10);
    EXPECT_EQ(out.cursorColumn, 40);

    out.reset();
    cursor.startLine = 0;  // 0..7: a block
    render();
    EXPECT_EQ(out.shape, CursorShape::Block);

    out.reset();
    // 0x20 is the bit of the VGA cursor start register that switches the cursor off, whatever scan
    // lines are set.
    cursor.startLine = 0x20;  // hidden
    render();
    EXPECT_EQ(out.shape, CursorShape::Hidden);

    // Drawing moves the terminal's cursor: it is put back with every change.
    out.reset();
    cursor.startLine = 6;
    render();
    // The underline's return was sent by the render above; resetting here leaves only the call
    // caused by the drawn "x" to be counted.
    out.reset();
    set(5, 5, 'x', 0x07);
    render();
    EXPECT_EQ(out.cursorCalls, 1);
    EXPECT_EQ(out.cursorRow, 10);
    EXPECT_EQ(out.shape, CursorShape::Underline);
}

TEST_F(RendererTest, SmallTerminalShowsANoticeUntilResizedBack) {
    render();
    out.reset();
    // One row short is enough for the notice. Its text gives columns first, so 24 rows by 80
    // columns reads "80×24".
    render(24, 80);
    ASSERT_EQ(out.notices.size(), 1u);
    EXPECT_EQ(out.notices[0], "ZORVAD: нужен терминал не меньше 80×25, сейчас 80×24.");
    EXPECT_TRUE(out.cells.empty());
    EXPECT_EQ(out.shape, CursorShape::Hidden);

    // The program keeps drawing; the notice stays, sent once a size.
    out.reset();
    set(1, 1, 'A', 0x07);
    render(24, 80);
    EXPECT_TRUE(out.notices.empty());
    EXPECT_EQ(out.flushes, 0);
    // A different size that is still too small replaces the notice, since the numbers in it have
    // changed.
    render(20, 60);
    ASSERT_EQ(out.notices.size(), 1u);
    EXPECT_EQ(out.notices[0], "ZORVAD: нужен терминал не меньше 80×25, сейчас 60×20.");

    // Tests for an empty list first, so that element 0 is read only when there is one.
    EXPECT_FALSE(out.noticeRows.empty() || out.noticeRows[0] != 0);

    // Big enough again: everything is repainted, the change made meanwhile included.
    out.reset();
    render(30, 100);
    EXPECT_EQ(out.clears, 1);
    EXPECT_EQ(out.cells.size(), 2000u);
    // Row 1, column 1 is the cell at index 1 * 80 + 1 = 81 of a full repaint.
    EXPECT_EQ(out.cells[81], (Cell{1, 1, U'A', 0x07}));
}

TEST_F(RendererTest, InvalidateRepaintsEverything) {
    render();
    out.reset();
    // Neither the screen nor the cursor has changed, so without this call the second render would
    // send nothing.
    renderer.invalidate();
    render();
    EXPECT_EQ(out.clears, 1);
    EXPECT_EQ(out.cells.size(), 2000u);
}

}  // namespace
}  // namespace pc::host

namespace pc::host {
namespace {

// Counts characters of UTF-8 text by skipping continuation bytes, those of the form 10xxxxxx. "×"
// takes two bytes and counts as one, which matches the columns it fills.
std::size_t characters(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// Tries widths from 1 to 80 and derives both thresholds from the notice itself, so a change of its
// wording needs no new numbers here.
TEST(NoticeLines, OneLineWhereItFitsAndBrokenOnlyBetweenWordsWhereNot) {
    const std::string notice = smallTerminalNotice(9, 79);
    std::size_t longestWord = 0, word = 0;
    // The added space closes the last word, which would otherwise go unmeasured.
    for (char c : notice + " ") {
        if (c == ' ') {
            longestWord = std::max(longestWord, word);
            word = 0;
        } else if ((c & 0xC0) != 0x80) {
            ++word;
        }
    }
    for (int columns = 1; columns <= 80; ++columns) {
        std::vector<std::string> lines = noticeLines(notice, columns);
        ASSERT_FALSE(lines.empty()) << columns;
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(characters(line), static_cast<std::size_t>(columns)) << columns << ": " << line;
            EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << columns << ": '" << line << "'";
            // Putting the lines back together with single spaces gives the notice again only if
            // the breaks fell between words and nothing was lost or repeated.
            joined += (joined.empty() ? "" : " ") + line;
        }
        if (static_cast<std::size_t>(columns) >= characters(notice)) {
            EXPECT_EQ(lines.size(), 1u) << columns;
        }
        // Below the longest word's length a split cannot be avoided, so there only the line
        // lengths and the stray spaces are checked.
        if (static_cast<std::size_t>(columns) >= longestWord) {
            EXPECT_EQ(joined, notice) << columns << ": a word split across rows";
        }
    }
    // No character fits in zero columns, so the result is an empty list, not a list with an empty
    // line.
    EXPECT_TRUE(noticeLines(notice, 0).empty());
}

}  // namespace
}  // namespace pc::host
