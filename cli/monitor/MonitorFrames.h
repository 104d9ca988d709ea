// The monitor's cut of a byte stream into pieces: 23-byte frames from the start byte, frames cut
// short by a pause, and noise.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "cli/record/LinePiece.h"
#include "pc/Clock.h"

namespace zorvad::cli {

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
    // The first byte of a frame begun and not yet ended; nullopt when none is held.
    std::optional<pc::Nanoseconds> heldSince() const {
        return frame_.bytes.empty() ? std::nullopt : std::optional<pc::Nanoseconds>(frame_.first);
    }

private:
    void endNoise(std::vector<LinePiece>& out);
    void endFrame(PieceKind kind, std::vector<LinePiece>& out);
    pc::Nanoseconds pause_;
    LinePiece frame_{PieceKind::Frame, {}, 0, 0};
    LinePiece noise_{PieceKind::Noise, {}, 0, 0};
};

}  // namespace zorvad::cli
