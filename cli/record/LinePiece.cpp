/*
 * Turns a cut piece of the stream into a fixed-size frame and judges whether a frame is well
 * formed.
 */
#include "cli/record/LinePiece.h"

#include <algorithm>

namespace zorvad::cli {

namespace {
constexpr std::uint8_t kText = 0x02, kEnd = 0x03;
}  // namespace

Frame LinePiece::frame() const {
    Frame f{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), f.size()), f.begin());
    return f;
}

FrameFault frameFault(const Frame& frame) {
    // Framing goes first: with 02h or 03h misplaced, the check byte is not looked at.
    if (frame[kFrameCommand + 1] != kText || frame[kFrameEnd] != kEnd) return FrameFault::Framing;
    if (frame[kFrameCheck] != frameCheck(frame)) return FrameFault::Check;
    return FrameFault::None;
}

}  // namespace zorvad::cli
