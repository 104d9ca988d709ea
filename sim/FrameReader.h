// Cuts the master's byte stream into 23-byte request frames, resyncing on the start byte.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/Frame.h"

namespace sim {

using Nanoseconds = std::int64_t;

class FrameReader {
public:
    // After a pause longer than `gapLimit` a start byte begins a new frame whatever came before.
    explicit FrameReader(Nanoseconds gapLimit) : gapLimit_(gapLimit) {}
    void setGapLimit(Nanoseconds gapLimit) { gapLimit_ = gapLimit; }

    // Takes one byte arriving at `t`; returns the frame it completes, if any.
    std::optional<Frame> push(std::uint8_t byte, Nanoseconds t);
    // Bytes thrown away since the last call (noise, broken-off frames), for the trace.
    std::vector<std::uint8_t> takeSkipped();
    bool collecting() const { return length_ > 0; }

private:
    void drop();
    bool fits(std::uint8_t byte) const;  // may `byte` stand at position length_ of a frame?

    Nanoseconds gapLimit_;
    Frame frame_{};
    std::size_t length_ = 0;
    std::optional<Nanoseconds> last_;
    std::vector<std::uint8_t> skipped_;
};

}  // namespace sim
