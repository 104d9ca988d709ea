// A piece of a line's byte stream as the monitor cuts it: a 23-byte frame, a frame cut short by a
// pause, or noise, each with the host times of its first and last byte.
#pragma once

#include <cstdint>
#include <vector>

#include "link/Frame.h"
#include "pc/Clock.h"

namespace zorvad::cli {

struct StampedByte {
    std::uint8_t byte = 0;
    pc::Nanoseconds at = 0;
};

enum class PieceKind { Frame, CutShort, Noise };

struct LinePiece {
    PieceKind kind = PieceKind::Noise;
    std::vector<std::uint8_t> bytes;  // 23 for a frame, fewer when cut short
    pc::Nanoseconds first = 0;
    pc::Nanoseconds last = 0;
    Frame frame() const;  // the bytes as a frame, zero-filled past the end
};

// What is wrong with a whole frame, if anything: its 02h and 03h are not in place, or its check
// byte is not the link's.
enum class FrameFault { None, Framing, Check, CutShort };
FrameFault frameFault(const Frame& frame);

}  // namespace zorvad::cli
