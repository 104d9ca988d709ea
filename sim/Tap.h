// zorvad-sim --tap: a second port that receives every byte on the simulator's line, the master's
// and the controllers', in the order they pass, as they pass: a line to listen to with no hardware.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

class Tap {
public:
    // The writer must never wait: a tap nobody reads drops what it cannot hold.
    using Writer = std::function<void(const std::vector<std::uint8_t>& bytes)>;
    explicit Tap(Writer writer) : writer_(std::move(writer)) {}
    // Bytes that have just passed on the line, either way.
    void passed(const std::vector<std::uint8_t>& bytes);
    long long passedBytes() const { return passed_; }

private:
    Writer writer_;
    long long passed_ = 0;
};

}  // namespace sim
