// The monitor's cut of a byte stream into pieces: 23-byte frames from the start byte, frames cut
// short by a pause or by a new start byte after a shorter one, and noise.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "cli/record/LinePiece.h"
#include "pc/Clock.h"

namespace zorvad::cli {

// Noise is reported in runs of at most this many bytes, so a flood never grows a run.
inline constexpr std::size_t kNoiseRun = 64;

// Inside a frame the bytes come back to back; an adapter's chunks may part them by its latency
// timer (at most 16 ms). A start byte after a longer pause is the master's next frame: the frame
// it falls into was cut short (a reply broken off), and never takes its bytes.
inline constexpr pc::Nanoseconds kRestartPause = 20 * pc::kMillisecond;

class FrameSplitter {
public:
    // A frame whose next byte does not come within `pause` is cut short, and so is one whose
    // next byte is a start byte after more than kRestartPause.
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
    // The bytes still to come of the frame under way; 0 between frames.
    std::size_t awaited() const { return frame_.bytes.empty() ? 0 : kFrameSize - frame_.bytes.size(); }

private:
    void endNoise(std::vector<LinePiece>& out);
    void endFrame(PieceKind kind, std::vector<LinePiece>& out);
    pc::Nanoseconds pause_;
    LinePiece frame_{PieceKind::Frame, {}, 0, 0};
    LinePiece noise_{PieceKind::Noise, {}, 0, 0};
};

}  // namespace zorvad::cli
