// The line editor's keys in both modes, its cursor and colours, and trimLine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenTest.h"
#include "pc/TextOutput.h"
#include "screen/LineEditor.h"

namespace screentest {
namespace {

using namespace zorvad;

constexpr int kRow = 10, kColumn = 25;

// The expected field is the full width with its padding blanks, and the cursor is a cell counted
// from 0 within the field.
struct EditCase {
    const char* name;
    const char* start;
    int width;
    std::vector<Key> keys;  // typed before Enter
    const char* field;      // the whole field afterwards
    int cursor;             // cell of the cursor before Enter
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

std::vector<Key> text(const char* s) {
    std::vector<Key> keys;
    for (; *s; ++s) keys.push_back(ch(*s));
    return keys;
}

std::vector<Key> keys(std::initializer_list<Key> list) { return list; }

// Takes the first list by value, so the constant keys and lists it is given stay unchanged.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Key> repeat(Key key, int n) { return std::vector<Key>(static_cast<std::size_t>(n), key); }

const Key kIns = ext(kInsert), kDel = ext(kDelete), kBs = ch('\b'), kTab = ch('\t');

class LineEditorTest : public ScreenTest {
protected:
    // What the screen and the cursor look like while the editor is still waiting for its last key.
    struct Seen {
        std::string row;
        int cursor = -1;
        pc::HardwareCursor hardware;
    };

    // Types `keys` one by one into an editor on `start`, looks at the field, then ends with `last`.
    int edit(const char* start, int width, const std::vector<Key>& keys, Key last, Seen* seen = nullptr) {
        // The editor takes its starting text from lineBuffer and leaves its result there.
        lineBuffer = start;
        // Each key gets a time slot of its own. The look falls one step after the last key and the
        // closing key one step after the look, since ending the editor would hide the cursor.
        pc::Nanoseconds at = kStep;
        for (const Key& key : keys) {
            pressAfter(at, key);
            at += kStep;
        }
        if (seen)
            tm.after(at, [this, seen] {
                seen->row = tm.rowText(kRow).substr(kColumn - 1);
                seen->cursor = pc::text::position().column - kColumn;
                seen->hardware = pc::hardwareCursor();
            });
        pressAfter(at + kStep, last);
        int result = -1;
        program([&] { result = editLine(kRow, kColumn, width); }, pc::kSecond);
        return result;
    }
};

class EditCases : public LineEditorTest, public ::testing::WithParamInterface<EditCase> {};

// Enter returns 0 and leaves the field padded to its width in lineBuffer; cutting the blanks is
// left to trimLine.
TEST_P(EditCases, FieldAndCursorAfterKeys) {
    const EditCase& c = GetParam();
    Seen seen;
    EXPECT_EQ(edit(c.start, c.width, c.keys, ch('\r'), &seen), 0);
    EXPECT_EQ(lineBuffer, c.field);
    const std::string shown = utf8(c.field);
    // Only the beginning is compared, because the row goes on to the right of the field.
    EXPECT_EQ(seen.row.substr(0, shown.size()), shown);
    EXPECT_EQ(seen.cursor, c.cursor);
    // The hardware cursor counts from 0 and the editor's row and column from 1, hence the - 1:
    // cell 0 of a field at column 25 is hardware column 24.
    EXPECT_EQ(seen.hardware.column, kColumn - 1 + c.cursor);
    EXPECT_EQ(seen.hardware.row, kRow - 1);
    EXPECT_TRUE(seen.hardware.visible());
}

// In insert mode a full field loses its last character: "x" at cell 0 turns "ABCDEFGHIJKL" into
// "xABCDEFGHIJK". In overwrite mode Backspace and Delete blank a cell without closing the gap. Tab
// and Shift+Tab move 8 cells, limited to the field, so Shift+Tab from 11 gives 3. Ctrl with an
// arrow goes to the next separator, or to the end of the field if there is none. In "a:b@c[d" two
// steps left from cell 6 reach cell 1, so only one of "@" and "[" is a stop.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditCases,
    ::testing::Values(
        // Starting texts: padded, cut, cursor after the text or on the last cell.
        EditCase{"ShortTextTyped", "8.00", 12, text("5"), "8.005       ", 5},
        EditCase{"StartOnly", "8.00", 12, {}, "8.00        ", 4},
        EditCase{"ElevenInTwelve", "ABCDEFGHIJK", 12, {}, "ABCDEFGHIJK ", 11},
        EditCase{"FullFieldTypedAtEnd", "ABCDEFGHIJKL", 12, text("x"), "ABCDEFGHIJKx", 11},
        EditCase{"LongerTextCut", "ABCDEFGHIJKLMNOP", 12, {}, "ABCDEFGHIJKL", 11},
        EditCase{"EmptyStart", "", 4, text("ab"), "ab  ", 2},
        // Insert mode.
        EditCase{"InsertShiftsRight", "ABCDEFG", 8, keys({ext(kHome)}) + text("xy"), "xyABCDEF", 2},
        EditCase{"InsertFullAtCellZeroDropsLast", "ABCDEFGHIJKL", 12, keys({ext(kHome)}) + text("x"), "xABCDEFGHIJK",
                 1},
        EditCase{"BackspaceClosesGap", "ABCDEF", 8, repeat(ext(kLeft), 2) + keys({kBs}), "ABCEF   ", 3},
        EditCase{"BackspaceAtZero", "ABCDEF", 8, {ext(kHome), kBs}, "ABCDEF  ", 0},
        EditCase{"DeleteClosesGap", "ABCDEF", 8, {ext(kHome), kDel}, "BCDEF   ", 0},
        EditCase{"DeleteOnLastCell", "ABCDEFGHIJKL", 12, {kDel}, "ABCDEFGHIJK ", 11},
        // Overwrite mode.
        EditCase{"OverwriteReplaces", "ABCDEF", 8, keys({kIns, ext(kHome)}) + text("xy"), "xyCDEF  ", 2},
        EditCase{"OverwriteAtLastCellStays", "ABCDEF", 8, keys({kIns, ext(kEnd)}) + text("yz"), "ABCDEF z", 7},
        EditCase{"OverwriteBackspaceBlanks", "ABCDEF", 8, {kIns, ext(kLeft), ext(kLeft), kBs}, "ABC EF  ", 3},
        EditCase{"OverwriteDeleteBlanks", "ABCDEF", 8, {kIns, ext(kHome), kDel}, " BCDEF  ", 0},
        EditCase{"InsertAgainAfterOverwrite", "ABCDEF", 8, keys({kIns, kIns, ext(kHome)}) + text("x"), "xABCDEF ", 1},
        // Movement.
        EditCase{"LeftStopsAtZero", "AB", 5, repeat(ext(kLeft), 4), "AB   ", 0},
        EditCase{"RightStopsAtLast", "AB", 5, repeat(ext(kRight), 6), "AB   ", 4},
        EditCase{"EndIsLastCellNotEndOfText", "AB", 6, {ext(kHome), ext(kEnd)}, "AB    ", 5},
        EditCase{"TabEight", "", 12, {kTab}, "            ", 8},
        EditCase{"TabStopsAtLast", "", 12, {kTab, kTab}, "            ", 11},
        EditCase{"ShiftTabFromEleven", "", 12, {ext(kEnd), ext(kShiftTab)}, "            ", 3},
        EditCase{"ShiftTabFromEightToZero", "", 12, {kTab, ext(kShiftTab)}, "            ", 0},
        EditCase{"ShiftTabFromNine", "", 12, {kTab, ext(kRight), ext(kShiftTab)}, "            ", 1},
        EditCase{"CtrlLeftFromSevenToBlank", "12,34", 12,
                 keys({ext(kHome)}) + repeat(ext(kRight), 7) + keys({ext(kCtrlLeft)}), "12,34       ", 6},
        EditCase{"CtrlLeftFromFourToComma", "12,34", 12,
                 keys({ext(kHome)}) + repeat(ext(kRight), 4) + keys({ext(kCtrlLeft)}), "12,34       ", 2},
        EditCase{"CtrlLeftFromOneToZero", "12,34", 12, {ext(kHome), ext(kRight), ext(kCtrlLeft)}, "12,34       ", 0},
        EditCase{"CtrlLeftSeparators", "a:b@c[d", 7, {ext(kCtrlLeft), ext(kCtrlLeft)}, "a:b@c[d", 1},
        EditCase{"CtrlRightToComma", "12,34", 12, {ext(kHome), ext(kCtrlRight)}, "12,34       ", 2},
        EditCase{"CtrlRightToBlank", "12,34", 12, {ext(kHome), ext(kCtrlRight), ext(kCtrlRight)}, "12,34       ", 5},
        EditCase{"CtrlRightNoneGoesLast", "abcdef", 6, {ext(kHome), ext(kCtrlRight)}, "abcdef", 5},
        EditCase{"CtrlRightSlashIsSeparator", "ab/c", 4, {ext(kHome), ext(kCtrlRight)}, "ab/c", 2},
        // Characters beyond ASCII go in; other keys do nothing.
        EditCase{"CyrillicCharacter", "", 3, {Key{0x86, 0}, Key{0xFF, 0}}, "\x86\xFF ", 2},
        EditCase{"BlankIsTheLowestTypable", "AB", 4, {ext(kHome), ch(' ')}, " AB ", 1},
        EditCase{
            "IgnoredKeys", "AB", 4, {ext(kF1), ch('\x01'), ch('\x1f'), ext(kUp), ext(kPgDn), Key{0, 45}}, "AB  ", 2}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Esc returns 1 and the edits are lost: lineBuffer must not take them over before Enter.
TEST_F(LineEditorTest, EscLeavesTheStartingText) {
    EXPECT_EQ(edit("8.00", 12, text("123") + keys({kBs, ext(kHome), kDel}), ch('\x1b')), 1);
    EXPECT_EQ(lineBuffer, "8.00");
}

TEST_F(LineEditorTest, CursorShapesFollowTheMode) {
    Seen insert, overwrite, back;
    lineBuffer = "";
    tm.after(kStep, [&] { insert.hardware = pc::hardwareCursor(); });
    pressAfter(2 * kStep, kIns);
    tm.after(3 * kStep, [&] { overwrite.hardware = pc::hardwareCursor(); });
    pressAfter(4 * kStep, kIns);
    tm.after(5 * kStep, [&] { back.hardware = pc::hardwareCursor(); });
    pressAfter(6 * kStep, ch('\r'));
    program([] { editLine(kRow, kColumn, 5); }, pc::kSecond);
    EXPECT_EQ(insert.hardware.startLine, 6);
    EXPECT_EQ(insert.hardware.endLine, 7);
    EXPECT_EQ(overwrite.hardware.startLine, 0);
    EXPECT_EQ(overwrite.hardware.endLine, 7);
    EXPECT_EQ(back.hardware.startLine, 6);
    EXPECT_FALSE(pc::hardwareCursor().visible());
    EXPECT_FALSE(pc::text::displayCursor(false));
}

// The field takes the current text colour on black, and only its own cells are coloured. The
// monochrome half already has background 0 after mapping, so the second half uses background 4 to
// show that the old one returns.
TEST_F(LineEditorTest, FieldIsDrawnOnBlackAndTheBackgroundComesBack) {
    useMonochromeColours();
    setTextColours(15, 1);
    Seen seen;
    EXPECT_EQ(edit("7", 12, {}, ch('\r'), &seen), 0);
    for (int column = kColumn; column < kColumn + 12; ++column) EXPECT_EQ(tm.attribute(kRow, column), 0x0F) << column;
    EXPECT_EQ(tm.character(kRow, kColumn + 12), 0x20);  // untouched blank of the cleared screen
    EXPECT_EQ(tm.attribute(kRow, kColumn + 12), 0x07);
    EXPECT_EQ(pc::text::backgroundColour(), 0);  // map 1 -> 8, kept modulo 8
    useColourColours();
    setTextColours(14, 4);
    EXPECT_EQ(edit("7", 3, {}, ch('\r')), 0);
    EXPECT_EQ(tm.attribute(kRow, kColumn), 0x0E);
    EXPECT_EQ(pc::text::backgroundColour(), 4);
}

// A second call starts in insert mode again: "x" at cell 0 gives "xAB ", where a remembered
// overwrite mode would give "xB  ".
TEST_F(LineEditorTest, ModeIsNotRememberedBetweenCalls) {
    EXPECT_EQ(edit("AB", 4, {kIns}, ch('\r')), 0);
    EXPECT_EQ(edit("AB", 4, {ext(kHome), ch('x')}, ch('\r')), 0);
    EXPECT_EQ(lineBuffer, "xAB ");
}

struct TrimCase {
    const char* text;
    const char* trimmed;
    // Index of the last character that is left, or -1 when nothing is left: "8.00" gives 3.
    int result;
};

class TrimCases : public ScreenTest, public ::testing::WithParamInterface<TrimCase> {};

// Only blanks at the end go; leading and inner ones stay, so " a b  " becomes " a b" with result
// 3.
TEST_P(TrimCases, RemovesTrailingBlanks) {
    lineBuffer = GetParam().text;
    EXPECT_EQ(trimLine(), GetParam().result);
    EXPECT_EQ(lineBuffer, GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(Texts, TrimCases,
                         ::testing::Values(TrimCase{"8.00    ", "8.00", 3}, TrimCase{"        ", "", -1},
                                           TrimCase{"", "", -1}, TrimCase{" a b  ", " a b", 3}, TrimCase{"x", "x", 0}));

}  // namespace
}  // namespace screentest
