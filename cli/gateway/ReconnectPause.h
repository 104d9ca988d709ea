// The pause between connection attempts to the broker.
#pragma once

#include <chrono>

namespace zorvad::cli {

// The pause before the connection attempt after `failures` failed ones in a row: growing, to a limit.
std::chrono::seconds reconnectPause(int failures);

}  // namespace zorvad::cli
