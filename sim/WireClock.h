// When the bytes a pty hands over in bursts would have come in on a wire at the line's speed.
#pragma once

#include <algorithm>
#include <cstdint>

namespace sim {

// A pty carries whatever is written at once; a wire takes a character time for each byte, one
// after the other. A byte written at `written` starts on the wire then, or when the byte before
// it is through, and is in a character time later.
class WireClock {
public:
    explicit WireClock(int baud) { setBaud(baud); }
    void setBaud(int baud) { characterNs_ = kTenBitsNs / std::max(1, baud); }

    std::int64_t arrival(std::int64_t written) {
        free_ = std::max(written, free_) + characterNs_;
        return free_;
    }

private:
    static constexpr std::int64_t kTenBitsNs = 10LL * 1'000'000'000;
    std::int64_t characterNs_ = 0;
    std::int64_t free_ = INT64_MIN / 2;
};

}  // namespace sim
