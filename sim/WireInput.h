// The master's bytes on their way over the wire: each with when the wire brings it in, at most a
// second of the line held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "sim/WireClock.h"

namespace sim {

// A pty hands over at once whatever the master writes; a wire takes a character time a byte. What
// waits for the wire is held to a second of the line, as a UART and the programs' own receive
// store hold it: what comes on top of that is lost, so a flood neither grows memory nor keeps the
// controllers answering stale requests long after it.
class WireInput {
public:
    // `paced` false: the bytes are in as they come (a device whose UART paced them, or a line
    // with no pacing at all).
    WireInput(int baud, bool paced);

    void written(const std::vector<std::uint8_t>& bytes, std::int64_t at);
    // When the next byte is in, if one waits.
    std::optional<std::int64_t> nextArrival() const;
    struct Arrival {
        std::uint8_t byte;
        std::int64_t at;
    };
    // The next byte, once it is in by `now`.
    std::optional<Arrival> take(std::int64_t now);

    std::size_t held() const { return waiting_.size(); }
    std::size_t limit() const { return limit_; }
    std::uint64_t dropped() const { return dropped_; }

private:
    WireClock wire_;
    bool paced_;
    std::size_t limit_;
    std::deque<Arrival> waiting_;
    std::uint64_t dropped_ = 0;
};

}  // namespace sim
