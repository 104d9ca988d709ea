// The text-output service over video memory: position, colours, writing with wrap and scroll, the
// cursor switch. Rows 1..25, columns 1..80.
#pragma once

#include <cstdint>

namespace pc::text {

struct Position {
    int row;
    int column;
};

void setPosition(int row, int column);
Position position();
int setTextColour(int colour);        // 0..15; returns the previous one
int setBackgroundColour(int colour);  // kept modulo 8; returns the previous one
int textColour();
int backgroundColour();
// Writes a NUL-terminated CP866 text at the position in the current colours; wraps after
// column 80 and scrolls the screen up after column 80 of row 25.
void write(const char* cp866);
// Fills the screen with blanks in the current colours; the position goes to (1, 1).
void clearScreen();
// Cursor display switch: when on, the hardware cursor follows the text position.
bool displayCursor(bool on);               // returns the previous setting
void setCursorShape(std::uint16_t shape);  // start line << 8 | end line

}  // namespace pc::text
