// Raw termios modes for a serial line: speed, data bits, parity and stop bits from the UART's format.
#pragma once

#include <cstdint>

#include "pc/host/LineFormat.h"

struct termios;

namespace pc::host {

// Raw modes for a line at `baud` (the nearest standard rate) in the UART's line format (LCR):
// data bits, parity, stop bits; no flow control, no echo, no processing. Reads wait for one byte.
void setLineModes(termios& modes, int baud, std::uint8_t lineControl);

}  // namespace pc::host
