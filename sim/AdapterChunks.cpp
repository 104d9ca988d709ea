/*
 * Groups received bytes into chunks of a set size and tells when each is due: a full chunk at the
 * time of its last byte, a partial one latencyNs_ after its latest byte. The caller feeds
 * received, asks nextHandOver for the next time and collects with takeDue.
 */
#include "sim/AdapterChunks.h"

#include <algorithm>

namespace sim {

AdapterChunks::AdapterChunks(std::size_t chunk, std::int64_t latencyNs)
    : chunk_(std::max<std::size_t>(1, chunk)), latencyNs_(std::max<std::int64_t>(0, latencyNs)) {}

void AdapterChunks::received(std::uint8_t byte, std::int64_t at) {
    partial_.push_back(byte);
    lastAt_ = at;
    if (partial_.size() < chunk_) return;
    full_.push_back({std::move(partial_), at});
    // A moved-from vector has no guaranteed contents, so it is cleared before the next byte goes
    // in.
    partial_.clear();
}

std::optional<std::int64_t> AdapterChunks::nextHandOver() const {
    if (!full_.empty()) return full_.front().due;
    if (!partial_.empty()) return lastAt_ + latencyNs_;
    return std::nullopt;
}

std::vector<std::vector<std::uint8_t>> AdapterChunks::takeDue(std::int64_t now) {
    std::vector<std::vector<std::uint8_t>> due;
    while (!full_.empty() && full_.front().due <= now) {
        due.push_back(std::move(full_.front().bytes));
        full_.pop_front();
    }
    // A partial chunk goes only after every full one before it.
    if (full_.empty() && !partial_.empty() && lastAt_ + latencyNs_ <= now) {
        due.push_back(std::move(partial_));
        partial_.clear();
    }
    return due;
}

}  // namespace sim
