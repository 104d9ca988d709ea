// A COM port's state (its DCB) for a line's format as the UART's line control register gives it.
#pragma once

#include <windows.h>

#include <cstdint>

namespace pc::host {

// Speed, data bits, parity and stop bits from `lineControl`; binary, no flow control of any kind.
// The modem lines are the caller's.
void setCommFormat(DCB& dcb, int baud, std::uint8_t lineControl);

}  // namespace pc::host
