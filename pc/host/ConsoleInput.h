// A Windows console's input records into DOS keystrokes and mouse events (no console access of
// its own: the records come as plain values, so the rules are the same wherever they are tested).
#pragma once

#include <cstdint>

#include "pc/host/InputSink.h"

namespace pc::host {

// The console's control-key state bits, as in its input records.
inline constexpr std::uint32_t kConsoleRightAlt = 0x0001;
inline constexpr std::uint32_t kConsoleLeftAlt = 0x0002;
inline constexpr std::uint32_t kConsoleRightCtrl = 0x0004;
inline constexpr std::uint32_t kConsoleLeftCtrl = 0x0008;
inline constexpr std::uint32_t kConsoleShift = 0x0010;

// A key event record: the virtual-key code, the PC scan code the keyboard sent, the character it
// typed in the current layout (0: none), the control-key state, and how often it repeats.
struct ConsoleKey {
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    char32_t character = 0;
    std::uint32_t controlState = 0;
    bool down = true;
    int repeat = 1;
};

void decodeConsoleKey(const ConsoleKey& key, InputSink& sink);

// The console's mouse button bits: left, right, then the middle one.
inline constexpr std::uint32_t kConsoleLeftButton = 0x0001;
inline constexpr std::uint32_t kConsoleRightButton = 0x0002;
inline constexpr std::uint32_t kConsoleMiddleButton = 0x0004;
// Event flags: a wheel turned (no button changed).
inline constexpr std::uint32_t kConsoleWheeled = 0x0004;
inline constexpr std::uint32_t kConsoleHorizontalWheeled = 0x0008;

// Mouse records: the cell under the pointer, relative to the screen's top-left cell, and the
// buttons held. A button is pressed when it is down in one record and was up in the last.
class ConsoleMouseDecoder {
public:
    void feed(int column, int row, std::uint32_t buttons, std::uint32_t flags, InputSink& sink);

private:
    std::uint32_t down_ = 0;
};

}  // namespace pc::host
