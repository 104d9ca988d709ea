/*
 * Edits the shared text line in a fixed-width field on the screen. editLine works on a copy of
 * lineBuffer padded with blanks; it draws the copy, waits for a key and passes it on until Enter
 * or Esc ends the loop. Printable characters go straight into the cells, other keys to handlers
 * found in a table, and each handler tells the loop whether to go on. An accepted field keeps its
 * padding, which trimLine can take off afterwards.
 */
#include "screen/LineEditor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "pc/TextOutput.h"
#include "screen/ColourMap.h"
#include "screen/Keyboard.h"
#include "screen/Keys.h"
#include "screen/Screen.h"

namespace zorvad {
namespace {

constexpr std::uint16_t kInsertCursor = 0x0607;     // underline
constexpr std::uint16_t kOverwriteCursor = 0x0007;  // block
constexpr std::uint16_t kHiddenCursor = 0x2000;

constexpr int kTabStep = 8;

enum class Outcome { Stay, Accept, Cancel };

// The number of cells stays equal to the field width while keys are handled, and p stays within
// 0..last(), so the handlers can index at p without a check.
struct Field {
    std::string cells;
    int p = 0;
    bool insertMode = true;
    int last() const { return static_cast<int>(cells.size()) - 1; }
    char& at(int i) { return cells[static_cast<std::size_t>(i)]; }
};

// Blanks and punctuation up to the slash, and the colon to the at sign.
bool isSeparator(char c) {
    const auto code = static_cast<unsigned char>(c);
    return (code >= 32 && code <= 47) || (code >= 58 && code <= 64);
}

// Cells from..W one left, a blank into W.
void closeGapAt(Field& f, int from) {
    f.cells.erase(static_cast<std::size_t>(from), 1);
    f.cells += ' ';
}

// With cells "abcd" and p 1, typing x gives "axbc" in insert mode and "axcd" in overwrite mode, p
// then being 2. On the last cell p stays put, so further typing replaces that cell in both modes.
void typeCharacter(Field& f, char c) {
    if (f.insertMode) {
        f.cells.insert(static_cast<std::size_t>(f.p), 1, c);
        f.cells.pop_back();  // the last cell's character is lost
    } else {
        f.at(f.p) = c;
    }
    if (f.p < f.last()) ++f.p;
}

// Insert mode closes the gap, overwrite mode leaves a blank.
Outcome deleteAtCursor(Field& f) {
    if (f.insertMode)
        closeGapAt(f, f.p);
    else
        f.at(f.p) = ' ';
    return Outcome::Stay;
}

// Steps left first, then deletes there: insert mode pulls the rest of the line along, overwrite
// mode only blanks the cell.
Outcome backspace(Field& f) {
    if (f.p == 0) return Outcome::Stay;
    --f.p;
    return deleteAtCursor(f);
}

Outcome toggleInsert(Field& f) {
    f.insertMode = !f.insertMode;
    pc::text::setCursorShape(f.insertMode ? kInsertCursor : kOverwriteCursor);
    return Outcome::Stay;
}

Outcome left(Field& f) {
    if (f.p > 0) --f.p;
    return Outcome::Stay;
}

Outcome right(Field& f) {
    if (f.p < f.last()) ++f.p;
    return Outcome::Stay;
}

Outcome home(Field& f) {
    f.p = 0;
    return Outcome::Stay;
}

Outcome end(Field& f) {
    f.p = f.last();
    return Outcome::Stay;
}

Outcome tab(Field& f) {
    f.p = std::min(f.p + kTabStep, f.last());
    return Outcome::Stay;
}

Outcome backTab(Field& f) {
    // From p 11 this goes to 3; from 8 or less it goes to 0.
    f.p = f.p > kTabStep ? f.p - kTabStep : 0;
    return Outcome::Stay;
}

// Lands on the nearest separator left of the cursor, cell 0 itself not looked at.
Outcome previousSeparator(Field& f) {
    int i = f.p - 1;
    while (i >= 1 && !isSeparator(f.at(i))) --i;
    // With p 0 the search starts at -1 and its loop never runs; max brings the result back to cell
    // 0.
    f.p = std::max(i, 0);
    return Outcome::Stay;
}

Outcome nextSeparator(Field& f) {
    int i = f.p + 1;
    while (i <= f.last() && !isSeparator(f.at(i))) ++i;
    // When no separator follows, i has run one past the end and min puts the cursor on the last
    // cell.
    f.p = std::min(i, f.last());
    return Outcome::Stay;
}

Outcome accept(Field&) { return Outcome::Accept; }
Outcome cancel(Field&) { return Outcome::Cancel; }

using EditAction = Outcome (*)(Field&);
// The fallback for unbound keys, so the lookup in actOnKey yields a function that can be called.
Outcome stay(Field&) { return Outcome::Stay; }

constexpr KeyBinding<EditAction> kEditKeys[] = {
    {keys::backspace, backspace},
    {keys::tab, tab},
    {keys::enter, accept},
    {keys::esc, cancel},
    {keys::shiftTab, backTab},
    {keys::home, home},
    {keys::left, left},
    {keys::right, right},
    {keys::end, end},
    {keys::insert, toggleInsert},
    {keys::del, deleteAtCursor},
    {keys::ctrlLeft, previousSeparator},
    {keys::ctrlRight, nextSeparator},
};

Outcome actOnKey(Field& f) {
    // An extended key has lastKey 0 and control keys lie below 32, so both pass on to the table.
    if (lastKey >= 32 && lastKey <= 255) {
        typeCharacter(f, static_cast<char>(lastKey));
        return Outcome::Stay;
    }
    return lookupKey(kEditKeys, lastReadKey(), &stay)(f);
}

void drawField(const Field& f, int row, int column) {
    setTextPosition(row, column);
    putText(f.cells);
    setTextPosition(row, column + f.p);
}

}  // namespace

int editLine(int row, int column, int width) {
    if (width < 1) return 1;
    Field f;
    f.cells.assign(lineBuffer.c_str(), std::strlen(lineBuffer.c_str()));
    // Taken before the resize, while the size is still the text's length: "abc" in a field of 10
    // starts with the cursor at 3, a text of 10 or more at 9.
    f.p = std::min(static_cast<int>(f.cells.size()), width - 1);
    f.cells.resize(static_cast<std::size_t>(width), ' ');

    const int savedBackground = pc::text::setBackgroundColour(colourMap[0]);
    drawField(f, row, column);
    pc::text::setCursorShape(kInsertCursor);
    pc::text::displayCursor(true);

    Outcome outcome = Outcome::Stay;
    while (outcome == Outcome::Stay) {
        drawField(f, row, column);
        readKey();
        outcome = actOnKey(f);
    }

    // Esc skips this, which is what leaves lineBuffer untouched.
    if (outcome == Outcome::Accept) setLineBuffer(f.cells);
    pc::text::setBackgroundColour(savedBackground);
    pc::text::setCursorShape(kHiddenCursor);
    pc::text::displayCursor(false);
    return outcome == Outcome::Accept ? 0 : 1;
}

int trimLine() {
    std::string text(lineBuffer.c_str());  // the line ends at its terminator
    while (!text.empty() && text.back() == ' ') text.pop_back();
    setLineBuffer(std::move(text));
    return static_cast<int>(lineBuffer.size()) - 1;
}

}  // namespace zorvad
