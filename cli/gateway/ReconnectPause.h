// The pause between connection attempts to the broker.
#pragma once

#include <chrono>

namespace zorvad::cli {

// The pause before the connection attempt after `failures` failed ones in a row: growing, to a limit.
std::chrono::seconds reconnectPause(int failures);

// A session held once it has lasted this long: a broker that takes the connection and drops it at
// once (it refuses what it is sent) counts as failing, however the session ended.
inline constexpr std::chrono::seconds kSessionHeld{60};

// The failures in a row after a connection attempt that ended (`failures` before it): back to one
// after a session that held, one more after any other end.
int failuresAfter(int failures, bool connected, std::chrono::steady_clock::duration lasted);

}  // namespace zorvad::cli
