#include "sim/FrameReader.h"

namespace sim {

namespace {

// The skipped-bytes record only serves the trace; keep it bounded whatever arrives.
constexpr std::size_t kSkippedKept = 4096;

}  // namespace

void FrameReader::drop() {
    for (std::size_t i = 0; i < length_ && skipped_.size() < kSkippedKept; ++i) skipped_.push_back(frame_[i]);
    length_ = 0;
}

bool FrameReader::fits(std::uint8_t byte) const {
    // The start byte can only be the check byte; the two markers are fixed.
    if (byte == kStart && length_ < kCheckAt) return false;
    if (length_ == kTextStartAt) return byte == kTextStart;
    if (length_ == kTextEndAt) return byte == kTextEnd;
    return true;
}

std::optional<Frame> FrameReader::push(std::uint8_t byte, Nanoseconds t) {
    // After a pause a start byte always begins a new frame, even where it could be the check byte;
    // any other byte goes on with the frame, so a master that merely stalls loses nothing.
    const bool afterPause = last_ && t - *last_ > gapLimit_;
    last_ = t;
    if (length_ > 0 && ((afterPause && byte == kStart) || !fits(byte))) drop();
    if (length_ == 0) {
        if (byte != kStart) {
            if (skipped_.size() < kSkippedKept) skipped_.push_back(byte);
            return std::nullopt;
        }
    }
    frame_[length_++] = byte;
    if (length_ < kFrameSize) return std::nullopt;
    length_ = 0;
    return frame_;
}

std::vector<std::uint8_t> FrameReader::takeSkipped() {
    std::vector<std::uint8_t> skipped;
    skipped.swap(skipped_);
    return skipped;
}

}  // namespace sim
