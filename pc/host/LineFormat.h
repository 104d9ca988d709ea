// A serial line's format as the UART's line control register gives it, and its character time.
#pragma once

#include <algorithm>
#include <cstdint>

#include "pc/Clock.h"

namespace pc::host {

// The UART's line control (LCR) bits that make the line's format; bits 0-1 are the data bits less 5.
inline constexpr std::uint8_t kLcrTwoStopBits = 0x04;
inline constexpr std::uint8_t kLcrParity = 0x08;
inline constexpr std::uint8_t kLcrEvenParity = 0x10;
inline constexpr std::uint8_t kLcrStickParity = 0x20;
// 8 data bits, no parity, 1 stop bit.
inline constexpr std::uint8_t kLine8N1 = 0x03;

// One character on the wire: start bit, data bits, parity, stop bits.
constexpr Nanoseconds characterTimeOf(int baud, std::uint8_t lineControl) {
    int bits = 1 + 5 + (lineControl & 0x03) + ((lineControl & kLcrParity) ? 1 : 0) +
               ((lineControl & kLcrTwoStopBits) ? 2 : 1);
    return static_cast<Nanoseconds>(bits) * kSecond / std::max(1, baud);
}

}  // namespace pc::host
