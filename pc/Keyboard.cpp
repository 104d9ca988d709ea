// The BIOS key buffer, INT 16h (wait for a key, peek at a key), INT 21h function 08h, Ctrl-Break.
#include <array>

#include "pc/Interrupts.h"
#include "pc/Keyboard.h"
#include "pc/Registers.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

// Scan code in the high byte, character in the low byte, as INT 16h returns them.
std::array<std::uint16_t, keyboard::kBufferKeys> buffer{};
int head = 0;
int count = 0;
// INT 21h function 08h gave 0 for an extended key; its scan code comes with the next call.
int pendingScanCode = -1;

std::uint16_t peekKey() { return buffer[static_cast<std::size_t>(head)]; }

std::uint16_t takeKey() {
    std::uint16_t key = peekKey();
    head = (head + 1) % keyboard::kBufferKeys;
    --count;
    return key;
}

std::uint16_t waitForKey() {
    while (count == 0) halt();
    return takeKey();
}

}  // namespace

namespace keyboard {

void pushKey(std::uint8_t character, std::uint8_t scanCode) {
    // A word of 0 would read as "no key" to a poll and block the buffer for good.
    if (character == 0 && scanCode == 0) return;
    if (count == kBufferKeys) return;
    buffer[static_cast<std::size_t>((head + count) % kBufferKeys)] = static_cast<std::uint16_t>(scanCode << 8 |
                                                                                                character);
    ++count;
}

bool keyWaiting() { return count > 0; }

void ctrlBreak() {
    head = 0;
    count = 0;
    pendingScanCode = -1;
    detail::requestCtrlBreak();
}

}  // namespace keyboard

namespace detail {

void keyboardService(Registers& regs) {
    switch (regs.ah) {
        case 0x00:
        case 0x10: regs.ax = waitForKey(); break;
        case 0x01:
        case 0x11:
            // A poll lets time and input move on, so a polling loop sees the key arrive.
            idlePoll();
            regs.zeroFlag = count == 0;
            if (count > 0) regs.ax = peekKey();
            break;
        case 0x02:
            regs.al = 0;  // no shift keys held
            break;
        default: break;
    }
}

void dosService(Registers& regs) {
    switch (regs.ah) {
        case 0x08: {
            if (pendingScanCode >= 0) {
                regs.al = static_cast<std::uint8_t>(pendingScanCode);
                pendingScanCode = -1;
                break;
            }
            std::uint16_t key = waitForKey();
            regs.al = static_cast<std::uint8_t>(key & 0xFF);
            if (regs.al == 0) pendingScanCode = key >> 8;
            break;
        }
        default: break;
    }
}

void resetKeyboard() {
    buffer.fill(0);
    head = 0;
    count = 0;
    pendingScanCode = -1;
}

}  // namespace detail
}  // namespace pc
