// One poll of the Poll, Run and Commands loops: the extended poll a stay asks for, and the marks it leaves.
#pragma once

#include "link/ExchangeResult.h"

namespace zorvad {

// The per-controller mark of one stay in the Poll or Run mode.
inline constexpr int extendedPending = 1;  // the next poll is an extended one
inline constexpr int extendedDone = 2;     // it has been made; the Run mode probes the dose step once

// Sets the slot's state to "0" and polls `address`, extended when `forceExtended` is pending or the
// slot asks for a refresh; after an extended poll the slot's refresh is 2 and a pending mark done.
// Returns the poll's exchange result.
ExchangeResult pollStep(int address, int& forceExtended);

}  // namespace zorvad
