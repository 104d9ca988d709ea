// Inside the PC's video part: the hardware cursor (BiosVideo.cpp) and text memory (Video.cpp)
// that INT 10h, the text service and the reset share.
#pragma once

#include <cstdint>

namespace pc::detail {

inline constexpr std::uint8_t kCursorHidden = 0x20;  // start-line bit that hides the cursor
inline constexpr std::uint16_t kCursorShapeAtReset = 0x0607;

// Position counts from 0, as the BIOS does.
void setCursorPosition(int row, int column);
// The shape last set; while the display switch is off the cursor shows hidden.
void setCursorShape(std::uint16_t shape);
std::uint16_t cursorShape();
void setCursorDisplay(bool on);
bool cursorDisplay();

// Every cell of text memory blank, grey on black, as a mode set leaves it.
void blankTextMemory();

// Power-on state of the cursor and of the text-output service (part of resetVideo).
void resetCursor();
void resetTextOutput();

}  // namespace pc::detail
