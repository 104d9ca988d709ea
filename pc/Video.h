// Video memory at B8000h and the text-output service over it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr std::size_t kScreenBytes = kScreenRows * kScreenColumns * 2;  // 4000
inline constexpr std::size_t kVideoMemoryBytes = 0x8000;                       // B8000h..BFFFFh

// Two bytes a cell: CP866 character, then attribute (text colour bits 0-3, background 4-6).
std::uint8_t* videoMemory();

// The hardware text cursor, as the renderer shows it.
struct HardwareCursor {
    int row = 0;     // 0-based, as the BIOS counts
    int column = 0;
    std::uint8_t startLine = 6, endLine = 7;  // shape; start bit 5 set hides it
    bool visible() const { return (startLine & 0x20) == 0 && startLine <= endLine; }
};
HardwareCursor hardwareCursor();

// Text-output service. Rows 1..25, columns 1..80.
namespace text {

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
bool displayCursor(bool on);  // returns the previous setting
void setCursorShape(std::uint16_t shape);  // start line << 8 | end line

}  // namespace text
}  // namespace pc
