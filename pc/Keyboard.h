// The keyboard's input side: the BIOS key buffer and Ctrl-Break.
#pragma once

#include <cstdint>

namespace pc::keyboard {

// One keystroke into the BIOS buffer: a CP866 character, or 0 and a scan code for an
// extended key. A full buffer (15 keys) drops the key, as the BIOS does.
void pushKey(std::uint8_t character, std::uint8_t scanCode);
bool keyWaiting();
// Ctrl-Break: empties the buffer and raises INT 1Bh at the next delivery point.
void ctrlBreak();

inline constexpr int kBufferKeys = 15;

}  // namespace pc::keyboard
