// The monitor's cut of a byte stream: 23-byte frames from the start byte, frames cut short by a
// pause, and noise, each with the host times of its first and last byte.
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

// Noise is reported in runs of at most this many bytes, so a flood never grows a run.
inline constexpr std::size_t kNoiseRun = 64;

class FrameSplitter {
public:
    // A frame whose next byte does not come within `pause` is cut short.
    explicit FrameSplitter(pc::Nanoseconds pause) : pause_(pause) {}
    // One byte off the line; what it completes is appended to `out`.
    void push(StampedByte byte, std::vector<LinePiece>& out);
    // The clock has reached `now`: a frame or a noise run quiet for longer than the pause ends.
    void advance(pc::Nanoseconds now, std::vector<LinePiece>& out);
    // The end of listening: whatever is held ends as it is.
    void finish(std::vector<LinePiece>& out);

private:
    void endNoise(std::vector<LinePiece>& out);
    void endFrame(PieceKind kind, std::vector<LinePiece>& out);
    pc::Nanoseconds pause_;
    LinePiece frame_{PieceKind::Frame, {}, 0, 0};
    LinePiece noise_{PieceKind::Noise, {}, 0, 0};
};

}  // namespace zorvad::cli
