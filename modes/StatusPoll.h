// The status poll of one controller, which fills its slot of the controller table.
#pragma once

#include "link/ExchangeResult.h"

namespace zorvad {

// Polls controller `address` (1..16); `extendedRequest` 1 starts with the extended test whatever the
// slot says. Returns an exchange result: 0, 1..9, 10, 11, 12 (address out of range), 15 (excluded or
// skipped).
ExchangeResult pollController(int address, int extendedRequest);

}  // namespace zorvad
