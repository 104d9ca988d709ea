// Raw termios modes for a serial line: speed, data bits, parity and stop bits from the UART's format.
#pragma once

#include <cstdint>

struct termios;

namespace pc::host {

// The UART's line control (LCR) bits that make the line's format; bits 0-1 are the data bits less 5.
inline constexpr std::uint8_t kLcrTwoStopBits = 0x04;
inline constexpr std::uint8_t kLcrParity = 0x08;
inline constexpr std::uint8_t kLcrEvenParity = 0x10;
inline constexpr std::uint8_t kLcrStickParity = 0x20;
// 8 data bits, no parity, 1 stop bit.
inline constexpr std::uint8_t kLine8N1 = 0x03;

// Raw modes for a line at `baud` (the nearest standard rate) in the UART's line format (LCR):
// data bits, parity, stop bits; no flow control, no echo, no processing. Reads wait for one byte.
void setLineModes(termios& modes, int baud, std::uint8_t lineControl);

}  // namespace pc::host
