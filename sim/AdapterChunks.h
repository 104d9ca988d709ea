// The master's USB adapter: what it receives off the wire it hands over in chunks, a full one at
// once, a partial one after its latency timer has seen a quiet line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace sim {

class AdapterChunks {
public:
    // `chunk` 1: each byte as it comes, as a wire brings it.
    AdapterChunks(std::size_t chunk, std::int64_t latencyNs);

    // A byte in off the wire at `at`.
    void received(std::uint8_t byte, std::int64_t at);
    // When the adapter next hands something over, if it holds anything.
    std::optional<std::int64_t> nextHandOver() const;
    // The chunks handed over by `now`, each one write.
    std::vector<std::vector<std::uint8_t>> takeDue(std::int64_t now);

private:
    struct Chunk {
        std::vector<std::uint8_t> bytes;
        std::int64_t due;
    };
    std::size_t chunk_;
    std::int64_t latencyNs_;
    std::deque<Chunk> full_;
    std::vector<std::uint8_t> partial_;
    std::int64_t lastAt_ = 0;
};

}  // namespace sim
