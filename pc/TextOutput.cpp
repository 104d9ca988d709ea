// The text-output service: text position, colours, writing with wrap and scroll, the cursor switch.
#include <cstring>

#include "pc/TextOutput.h"
#include "pc/Video.h"
#include "pc/internal/Devices.h"
#include "pc/internal/Video.h"

namespace pc::text {
namespace {

// Puts characters and attributes straight into video memory, at a position and in colours that all
// the calls here share. Setting a colour touches no cell: it counts from the next write, clear or
// scroll on. write() and clearScreen() change cells first, then mark the video as changed and
// bring the cursor along.
constexpr std::uint8_t kBlank = 0x20;
constexpr int kAtResetColour = 7;
constexpr std::size_t kRowBytes = kScreenColumns * 2;

Position textPosition{1, 1};
int colour = kAtResetColour;
int background = 0;

int clampTo(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Background 1 with text colour 14 gives 0x1E; as the background stays within 0..7, bit 7 is never
// set.
std::uint8_t attribute() { return static_cast<std::uint8_t>((background << 4) | colour); }

// Does no range check, so callers must keep to 1..25 and 1..80: (2, 1) is byte 160, (25, 80) byte
// 3998.
std::uint8_t* cell(int row, int column) { return videoMemory() + ((row - 1) * kScreenColumns + (column - 1)) * 2; }

// With the display switch on, the hardware cursor stands at the text position.
void followWithCursor() {
    if (detail::cursorDisplay()) detail::setCursorPosition(textPosition.row - 1, textPosition.column - 1);
}

void fillRow(int row) {
    std::uint8_t* p = cell(row, 1);
    for (int column = 0; column < kScreenColumns; ++column, p += 2) {
        p[0] = kBlank;
        p[1] = attribute();
    }
}

void scrollUp() {
    std::uint8_t* screen = videoMemory();
    // Source and destination overlap by 23 rows, which memmove allows and memcpy does not.
    std::memmove(screen, screen + kRowBytes, kRowBytes * (kScreenRows - 1));
    fillRow(kScreenRows);
}

}  // namespace

void setPosition(int row, int column) {
    textPosition = {clampTo(row, 1, kScreenRows), clampTo(column, 1, kScreenColumns)};
    followWithCursor();
}

Position position() { return textPosition; }

int setTextColour(int newColour) {
    int previous = colour;
    colour = newColour & 0x0F;
    return previous;
}

int setBackgroundColour(int newBackground) {
    int previous = background;
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives 7, 9
    // gives 1.
    background = ((newBackground % 8) + 8) % 8;
    return previous;
}

int textColour() { return colour; }

int backgroundColour() { return background; }

void write(const char* cp866) {
    if (!cp866) return;
    for (const char* c = cp866; *c != '\0'; ++c) {
        std::uint8_t* p = cell(textPosition.row, textPosition.column);
        // Control codes are stored as characters too; a line feed does not move the position.
        p[0] = static_cast<std::uint8_t>(*c);
        p[1] = attribute();
        // Wrapping happens right after column 80 is filled, so the position is a valid cell again
        // before the next character.
        if (++textPosition.column <= kScreenColumns) continue;
        textPosition.column = 1;
        if (++textPosition.row <= kScreenRows) continue;
        textPosition.row = kScreenRows;
        scrollUp();
    }
    detail::videoChanged();
    followWithCursor();
}

void clearScreen() {
    for (int row = 1; row <= kScreenRows; ++row) fillRow(row);
    textPosition = {1, 1};
    detail::videoChanged();
    followWithCursor();
}

bool displayCursor(bool on) {
    bool previous = detail::cursorDisplay();
    detail::setCursorDisplay(on);
    // Switching on moves the cursor to the text position at once; switching off leaves it where it
    // stood.
    followWithCursor();
    return previous;
}

void setCursorShape(std::uint16_t shape) { detail::setCursorShape(shape); }

}  // namespace pc::text

namespace pc::detail {

void resetTextOutput() {
    text::textPosition = {1, 1};
    text::colour = text::kAtResetColour;
    text::background = 0;
}

}  // namespace pc::detail
