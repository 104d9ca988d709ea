// The help viewer: opening, paging, arrows and thumb, mouse on the scroll bar, how it closes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScreenTest.h"
#include "pc/TextOutput.h"
#include "screen/HelpTexts.h"
#include "screen/HelpViewer.h"

namespace screentest {
namespace {

using namespace zorvad;

// Tests showHelp and drawHelpPage by reading the simulated text screen. A test picks a topic with
// open(), queues keys, mouse actions and looks with then(), key() and observe(), and only then
// calls run(), which shows the viewer while the machine plays the queue. Each look stores what the
// screen held at that moment, so the expectations on positions, arrows and thumb are mostly
// checked after the viewer has closed. The script has to end with something that closes the
// viewer.
constexpr std::uint8_t kArrowUp = 0x18, kArrowDown = 0x19, kBorder = 0xB3, kThumb = 0xD8;

class HelpViewerTest : public ScreenTest {
protected:
    // What one look at the open viewer found.
    struct Look {
        // Starts at -2, which shownFirst() does not return, so an unfilled look differs from both
        // a real position and its -1 and -3 answers.
        int first = -2;  // see shownFirst
        std::uint8_t up = 0, down = 0;
        std::vector<int> thumbs;  // rows of the track holding the thumb
        std::string screen;
    };

    // Top and bottom frame rows of the window for the current topic; text fills rows wt + 1 to wb
    // - 2, which is 5..22 for topic 0 and 6..21 for the others.
    int wt = 4, wb = 24, topic = 0;
    std::vector<Look> looks;
    // Time of the last scripted step, counted from the start of the run. It only grows, so steps
    // play in the order they were queued, and a test adds to it directly to hold a button down
    // longer.
    pc::Nanoseconds at = 0;

    void open(int t) {
        topic = t;
        wt = t == 0 ? 4 : 5;
        wb = t == 0 ? 24 : 23;
    }

    // Columns from..to of a row, as CP866.
    std::string cells(int row, int from, int to) const { return testsupport::cp866Cells(tm, row, from, to); }

    // Which line the first text row shows, judged by the whole text area (columns 3..78):
    // -1 when it is past the end of the text, -3 when it matches no position.
    int shownFirst() const {
        // Runs one past the last line on purpose: at i == helpLineCount(topic) each row must be
        // blank, and that match is reported as -1.
        for (int i = 0; i <= helpLineCount(topic); ++i) {
            bool all = true;
            for (int r = wt + 1; r <= wb - 2 && all; ++r) {
                // The index can go beyond the topic's end, where the match relies on helpLine
                // giving text that pads out to blanks.
                std::string line = helpLine(topic, i + r - wt - 1);
                // Pads or cuts the line to 76 characters, the width of columns 3..78, so leftovers
                // of an earlier page also break the match.
                line.resize(76, ' ');
                all = cells(r, 3, 78) == line;
            }
            if (all) return i == helpLineCount(topic) ? -1 : i;
        }
        return -3;
    }

    Look look() const {
        Look l;
        l.first = shownFirst();
        l.up = tm.character(wt + 1, 80);
        l.down = tm.character(wb - 1, 80);
        // Scans the track strictly between the two arrow cells and collects each hit, so a thumb
        // that was not erased shows up as a second entry.
        for (int r = wt + 2; r <= wb - 2; ++r)
            if (tm.character(r, 80) == kThumb) l.thumbs.push_back(r);
        l.screen = screenBytes();
        return l;
    }

    // Queues a step one millisecond after the previous one. The delays are all given before the
    // machine runs, so they count from the same moment and `at` has to be cumulative.
    void then(std::function<void()> step) {
        at += kStep;
        tm.after(at, std::move(step));
    }
    void key(Key k) {
        then([this, k] { press(k); });
    }
    void observe() {
        then([this] { looks.push_back(look()); });
    }

    // Runs the viewer over the pattern screen with the steps scripted so far.
    int run() {
        fillPattern();
        const std::string before = screenBytes();
        // Stays -1 if showHelp never returns, which no test expects as a result.
        int result = -1;
        program([&] { result = showHelp(topic); }, 600 * pc::kSecond);
        EXPECT_EQ(screenBytes(), before) << "the screen under the viewer comes back";
        return result;
    }
};

TEST_F(HelpViewerTest, GeneralTopicOpensAtTheTop) {
    open(0);
    observe();
    key(ch('\x1b'));
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(looks.size(), 1u);
    const Look& l = looks[0];
    EXPECT_EQ(l.first, 0);
    EXPECT_EQ(l.up, kBorder);
    EXPECT_EQ(l.down, kArrowDown);
    EXPECT_EQ(l.thumbs, std::vector<int>{6});

    // Lines 1..18 on rows 5..22 from column 3; row 23 holds no text.
    const std::string& screen = l.screen;
    auto cell = [&](int row, int column) {
        // Each cell takes two bytes, character then attribute, and rows and columns count from 1:
        // row 5, column 3 is byte ((4 * 80) + 2) * 2 = 644.
        return static_cast<std::uint8_t>(screen[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2)]);
    };
    auto attr = [&](int row, int column) {
        return static_cast<std::uint8_t>(screen[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2 + 1)]);
    };
    for (int row = 5; row <= 22; ++row) {
        const std::string line = helpLine(0, row - 5);
        for (int column = 3; column <= 78; ++column) {
            const std::size_t i = static_cast<std::size_t>(column - 3);
            EXPECT_EQ(cell(row, column), i < line.size() ? static_cast<std::uint8_t>(line[i]) : ' ')
                << row << "," << column;
            // 0x1F is colour 15 on background 1, the same pair the text colours are expected to
            // hold after closing.
            EXPECT_EQ(attr(row, column), 0x1F);
        }
        EXPECT_EQ(cell(row, 2), ' ');
        EXPECT_EQ(cell(row, 79), ' ');
    }
    for (int column = 2; column <= 79; ++column) EXPECT_EQ(cell(23, column), ' ');
    // The frame with its title, rows 1..3 and row 25 untouched.
    EXPECT_EQ(cell(4, 1), 0xD5);
    std::string title;
    for (int column = 3; column <= 10; ++column) title += static_cast<char>(cell(4, column));
    EXPECT_EQ(utf8(title), " Помощь ");
    EXPECT_EQ(cell(24, 80), 0xBE);
    for (int row : {1, 2, 3, 25}) EXPECT_EQ(cell(row, 40), patternCharacter(row, 40)) << row;
    EXPECT_EQ(pc::text::textColour(), 15);
    EXPECT_EQ(pc::text::backgroundColour(), 1);
}

TEST_F(HelpViewerTest, PagesDownAndBackUp) {
    open(0);
    for (int i = 0; i < 5; ++i) {
        key(ext(kPgDn));
        observe();
    }
    for (int i = 0; i < 5; ++i) {
        key(ext(kPgUp));
        observe();
    }
    key(ext(kF9));
    EXPECT_EQ(run(), 0);
    std::vector<int> firsts;
    for (const Look& l : looks) firsts.push_back(l.first);
    // A page is 18 lines. From 54 a full page would reach 72, but paging stops at 85 - 18 = 67;
    // going up, 13 - 18 is cut to 0.
    EXPECT_EQ(firsts, (std::vector<int>{18, 36, 54, 67, 67, 49, 31, 13, 0, 0}));
    // At 67 the last line sits on the last text row, the thumb on row 4 + 20 * 67 / 85.
    const Look& end = looks[3];
    EXPECT_EQ(end.up, kArrowUp);
    // Still lit at 67, because single-line steps may go on past the last full page.
    EXPECT_EQ(end.down, kArrowDown);
    EXPECT_EQ(end.thumbs, std::vector<int>{19});
    EXPECT_EQ(looks[9].up, kBorder);
    EXPECT_EQ(looks[9].thumbs, std::vector<int>{6});
}

TEST_F(HelpViewerTest, EndShowsTheLastLineAndLinesMoveOnToTheEnd) {
    open(0);
    key(ext(kEnd));
    then([this] {
        EXPECT_EQ(utf8(cells(22, 3, 20)), "ТРК прекращается. ");
        EXPECT_EQ(tm.screenText().find("<END>"), std::string::npos);
    });
    observe();
    // 67 + 17 = 84 leaves just the last line in view; the next step reaches 85, where the text
    // area is blank.
    for (int i = 0; i < 17; ++i) key(ext(kDown));
    observe();
    key(ext(kRight));
    observe();
    key(ext(kDown));  // at the end already
    observe();
    key(ext(kHome));
    observe();
    key(ch(' '));
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(looks.size(), 5u);
    EXPECT_EQ(looks[0].first, 67);
    EXPECT_EQ(looks[1].first, 84);
    EXPECT_EQ(looks[1].down, kArrowDown);
    EXPECT_EQ(looks[2].first, -1);
    EXPECT_EQ(looks[2].down, kBorder);
    EXPECT_EQ(looks[2].up, kArrowUp);
    // At 85 the formula gives 4 + 20 = 24, which is held to row 22, the last of the track.
    EXPECT_EQ(looks[2].thumbs, std::vector<int>{22});
    EXPECT_EQ(looks[3].first, -1);
    EXPECT_EQ(looks[4].first, 0);
    EXPECT_EQ(looks[4].thumbs, std::vector<int>{6});
}

TEST_F(HelpViewerTest, LineKeysAndIgnoredKeys) {
    open(0);
    for (Key k : {ext(kDown), ext(kDown), ext(kRight), ext(kUp), ext(kLeft), ext(kShiftTab), ext(kShiftTab)}) {
        key(k);
        observe();
    }
    // One look after the whole batch is enough to catch a key that closes the viewer: the pattern
    // screen would be back and shownFirst() would give -3.
    for (Key k : {ch('\t'), ch('a'), ch('5'), ch('\b'), ext(kF1), ext(kInsert), ext(kCtrlRight), ext(kDelete)}) key(k);
    observe();
    key(ch('\r'));
    EXPECT_EQ(run(), 0);
    std::vector<int> firsts;
    for (const Look& l : looks) firsts.push_back(l.first);
    EXPECT_EQ(firsts, (std::vector<int>{1, 2, 3, 2, 1, 0, 0, 0}));
    EXPECT_EQ(looks[0].up, kArrowUp);
    EXPECT_EQ(looks[5].up, kBorder);
}

TEST_F(HelpViewerTest, ShortTopicEndAndPageDownStayAtTop) {
    open(1);
    observe();
    key(ext(kEnd));
    observe();
    key(ext(kPgDn));
    observe();
    // Topic 1 has 12 lines in 16 text rows, so End and PgDn have nowhere to go, yet single steps
    // still run to 12. The thirteenth press tests that the position stops there.
    for (int i = 0; i < 13; ++i) key(ext(kDown));
    observe();
    key(ext(kPgUp));
    observe();
    key(ch('\x1b'));
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(looks.size(), 5u);
    EXPECT_EQ(looks[0].first, 0);
    EXPECT_EQ(looks[0].up, kBorder);
    EXPECT_EQ(looks[0].down, kArrowDown);
    EXPECT_EQ(looks[0].thumbs, std::vector<int>{7});
    EXPECT_EQ(looks[1].first, 0);
    EXPECT_EQ(looks[2].first, 0);
    EXPECT_EQ(looks[3].first, -1);  // 12: the text area is empty
    EXPECT_EQ(looks[3].down, kBorder);
    EXPECT_EQ(looks[3].thumbs, std::vector<int>{21});
    EXPECT_EQ(looks[4].first, 0);
}

struct CloseCase {
    const char* name;
    std::function<void(pc::TestMachine&)> input;
    int result;
};

// GoogleTest finds this by argument type, so it must stay in the same namespace as CloseCase;
// failures then show the case name.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class HelpCloseCases : public HelpViewerTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(HelpCloseCases, ResultAndScreenRestored) {
    // Puts the pointer over the text area with the cursor shown, so the last check proves that the
    // viewer leaves the cursor visible.
    installMouse(40, 15);
    open(2);
    then([this] { GetParam().input(tm); });
    EXPECT_EQ(run(), GetParam().result);
    EXPECT_TRUE(pc::mouse::cursorShown());
}

// The names become test name suffixes, so they have to be unique and made of letters and digits.
// Both presses land above the window, whose top row is 5 for topic 2.
INSTANTIATE_TEST_SUITE_P(Closing, HelpCloseCases,
                         ::testing::Values(CloseCase{"Enter", [](pc::TestMachine& m) { m.key(13); }, 0},
                                           CloseCase{"Esc", [](pc::TestMachine& m) { m.key(27); }, 0},
                                           CloseCase{"Space", [](pc::TestMachine& m) { m.key(32); }, 0},
                                           CloseCase{"F9", [](pc::TestMachine& m) { m.extendedKey(kF9); }, 0},
                                           CloseCase{"F10", [](pc::TestMachine& m) { m.extendedKey(kF10); }, 41},
                                           CloseCase{"PressOnMenuBar", [](pc::TestMachine& m) { m.click(77, 2); }, 40},
                                           CloseCase{"PressOnStatusLine", [](pc::TestMachine& m) { m.click(1, 3); },
                                                     40}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(HelpViewerTest, MenuBarPressStaysInThePressGlobals) {
    installMouse();
    open(0);
    then([this] { tm.click(33, 2); });
    EXPECT_EQ(run(), 40);
    // The caller learns only 40 from the result, so the position of the press must survive closing
    // in these globals.
    EXPECT_EQ(pressColumn, 33);
    EXPECT_EQ(pressRow, 2);
}

TEST_F(HelpViewerTest, PressesOnTheArrowsStepOneLine) {
    installMouse();
    open(0);
    // Row 23 is wb - 1, the down arrow's cell; row 5 below is wt + 1, the up arrow's.
    then([this] { tm.click(80, 23); });
    observe();
    then([this] { tm.click(80, 23); });
    observe();
    then([this] { tm.click(80, 5); });
    observe();
    then([this] { tm.click(80, 5); });  // the up arrow is no longer lit
    observe();
    then([this] { tm.click(40, 12); });  // the text area does nothing
    observe();
    key(ch('\x1b'));
    EXPECT_EQ(run(), 0);
    std::vector<int> firsts;
    for (const Look& l : looks) firsts.push_back(l.first);
    EXPECT_EQ(firsts, (std::vector<int>{1, 2, 1, 0, 0}));
}

TEST_F(HelpViewerTest, DraggingTheThumbToRow22ShowsLine76) {
    installMouse();
    open(0);
    then([this] { tm.pressLeft(80, 6); });  // on the thumb
    observe();
    then([this] { tm.mouseTo(80, 22); });
    observe();
    then([this] { tm.mouseTo(80, 10); });
    observe();
    then([this] { tm.mouseTo(80, 22); });
    then([this] { tm.releaseLeft(); });
    observe();
    key(ch('\x1b'));
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(looks.size(), 4u);
    // While the button is held the row decides the line: (6 - 4) * 85 / 20 = 8, so merely pressing
    // on the thumb already moves the text.
    EXPECT_EQ(looks[0].first, (6 - 4) * 85 / 20);
    EXPECT_EQ(looks[0].thumbs, std::vector<int>{6});
    EXPECT_EQ(looks[1].first, 76);
    EXPECT_EQ(looks[1].thumbs, std::vector<int>{22});
    EXPECT_EQ(looks[2].first, (10 - 4) * 85 / 20);
    EXPECT_EQ(looks[2].thumbs, std::vector<int>{10});
    // Released: the thumb goes back to where first puts it.
    EXPECT_EQ(looks[3].first, 76);
    EXPECT_EQ(looks[3].thumbs, std::vector<int>{4 + 20 * 76 / 85});
}

TEST_F(HelpViewerTest, HoldingInTheTrackStepsUntilTheThumbTakesOver) {
    installMouse();
    open(0);
    then([this] { tm.pressLeft(80, 15); });  // below the thumb at row 6
    // Leaves the button down for 100 ticks before the next step, time enough for the repeated line
    // steps to bring the thumb under the pointer.
    at += 100 * kTick;
    observe();
    then([this] { tm.releaseLeft(); });
    observe();
    then([this] { tm.pressLeft(80, 8); });  // above the thumb now at row 14
    at += 100 * kTick;
    then([this] { tm.releaseLeft(); });
    observe();
    key(ch('\x1b'));
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(looks.size(), 3u);
    // Line by line until the thumb reaches row 15 (first 47), then the drag rule: (15 - 4) * 85 / 20.
    EXPECT_EQ(looks[0].first, 46);
    EXPECT_EQ(looks[0].thumbs, std::vector<int>{15});
    // 4 + 20 * 46 / 85 is row 14, one above the held row 15, which is why the next press at row 8
    // lies above the thumb.
    EXPECT_EQ(looks[1].thumbs, std::vector<int>{4 + 20 * 46 / 85});
    // Upwards: the thumb reaches row 8 at first 17, the drag rule gives (8 - 4) * 85 / 20.
    EXPECT_EQ(looks[2].first, 17);
}

TEST_F(HelpViewerTest, HoldingTheDownArrowRunsToTheEnd) {
    installMouse();
    open(3);
    then([this] { tm.pressLeft(80, 22); });
    // The hold has to last long enough for the repeated steps to pass the end of topic 3.
    at += 50 * kTick;
    then([this] { tm.releaseLeft(); });
    observe();
    key(ch('\x1b'));
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].first, -1);
    EXPECT_EQ(looks[0].down, kBorder);
}

TEST_F(HelpViewerTest, DrawHelpPageClearsRowsAndCutsLines) {
    fillPattern();
    setTextColours(15, 1);
    // A negative first line is refused with 1 and nothing is drawn, so the pattern stays.
    EXPECT_EQ(drawHelpPage(0, -1, 5, 3, 23, 79), 1);
    EXPECT_EQ(tm.character(5, 3), patternCharacter(5, 3));

    // The bottom row and right column are exclusive, and the corners may come in either order.
    EXPECT_EQ(drawHelpPage(0, 0, 7, 13, 5, 3), 0);  // swapped: rows 5..6, columns 3..12
    const std::string line1 = helpLine(0, 0);
    EXPECT_EQ(cells(5, 3, 12), line1.substr(0, 10));
    EXPECT_EQ(tm.character(5, 13), patternCharacter(5, 13));
    EXPECT_EQ(utf8(lineBuffer), utf8(std::string(helpLine(0, 1)).substr(0, 10)));
    EXPECT_EQ(tm.character(7, 3), patternCharacter(7, 3));
    EXPECT_EQ(tm.attribute(6, 12), 0x1F);

    // Past the end: rows cleared over their width, nothing else.
    EXPECT_EQ(drawHelpPage(1, 11, 10, 3, 14, 79), 0);
    std::string last = helpLine(1, 11);
    last.resize(76, ' ');
    EXPECT_EQ(cells(10, 3, 78), last);
    for (int row = 11; row <= 13; ++row) {
        EXPECT_EQ(cells(row, 3, 78), std::string(76, ' ')) << row;
        EXPECT_EQ(tm.character(row, 79), patternCharacter(row, 79));
    }
    // The last row drawn had no line, which leaves the buffer empty.
    EXPECT_EQ(lineBuffer, "");
}

}  // namespace
}  // namespace screentest
