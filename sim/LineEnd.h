// What the serving loop needs of its end of the wire: a pty or a serial device in zorvad-sim, a
// scripted master in the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class LineEnd {
public:
    virtual ~LineEnd() = default;
    enum class Wait { Input, Timeout, Stop, Failed };
    // Monotonic time in nanoseconds, the simulator's clock.
    virtual std::int64_t now() = 0;
    // Waits until bytes come from the master (appended to `input`), now() reaches `deadline`, or
    // a stop is asked for. Failed: the line is gone (problem() says why).
    virtual Wait wait(std::int64_t deadline, std::vector<std::uint8_t>& input) = 0;
    // Hands bytes to the master in one write; what it cannot take is lost, as on a wire.
    virtual void write(const std::vector<std::uint8_t>& bytes) = 0;
    virtual std::string problem() const = 0;
};

}  // namespace sim
