// Writing every byte to a descriptor that may be interrupted or, when non-blocking, full for a while.
#pragma once

#include <cstddef>

namespace pc::host {

// How long a write to a descriptor that takes no bytes may hold us before we give up on it.
inline constexpr int kWriteStallMs = 1000;

// Writes all `size` bytes; retries after a signal and waits up to `stallMs` whenever a non-blocking
// descriptor is full. False when the descriptor is gone or stuck: what is left is lost.
// Uses write() and poll() only, so a signal handler may call it.
bool writeAll(int fd, const void* data, std::size_t size, int stallMs = kWriteStallMs);

}  // namespace pc::host
