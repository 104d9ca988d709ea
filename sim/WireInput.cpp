#include "sim/WireInput.h"

#include <algorithm>

namespace sim {

namespace {

constexpr int kBitsPerCharacter = 10;

}  // namespace

// A second of the line is its baud rate in bits: a tenth of that in characters.
WireInput::WireInput(int baud, bool paced)
    : wire_(baud), paced_(paced), limit_(static_cast<std::size_t>(std::max(1, baud / kBitsPerCharacter))) {}

void WireInput::written(const std::vector<std::uint8_t>& bytes, std::int64_t at) {
    for (std::uint8_t byte : bytes) {
        if (waiting_.size() >= limit_) {
            ++dropped_;
            continue;
        }
        waiting_.push_back({byte, paced_ ? wire_.arrival(at) : at});
    }
}

std::optional<std::int64_t> WireInput::nextArrival() const {
    if (waiting_.empty()) return std::nullopt;
    return waiting_.front().at;
}

std::optional<WireInput::Arrival> WireInput::take(std::int64_t now) {
    if (waiting_.empty() || waiting_.front().at > now) return std::nullopt;
    const Arrival next = waiting_.front();
    waiting_.pop_front();
    return next;
}

}  // namespace sim
