/*
 * Cuts stamped bytes into frames, cut-short frames and noise runs, appending each to `out` as it
 * ends. At most one of the two buffers holds bytes at a time: noise is ended before a frame
 * starts, and gathers only between frames. Times must come in order, since pauses are measured
 * from the last byte held.
 */
#include "cli/monitor/MonitorFrames.h"

#include <algorithm>

namespace zorvad::cli {

namespace {
constexpr std::uint8_t kStart = 0x01;
}  // namespace

void FrameSplitter::push(StampedByte byte, std::vector<LinePiece>& out) {
    advance(byte.at, out);
    // A start value inside a frame is plain data unless it comes late: after 5 ms it is kept,
    // after 25 ms it begins a new frame, given a longer `pause_`.
    if (!frame_.bytes.empty() && byte.byte == kStart && byte.at - frame_.last > kRestartPause)
        endFrame(PieceKind::CutShort, out);
    if (!frame_.bytes.empty()) {
        frame_.bytes.push_back(byte.byte);
        frame_.last = byte.at;
        if (frame_.bytes.size() == kFrameSize) endFrame(PieceKind::Frame, out);
        return;
    }
    if (byte.byte == kStart) {
        endNoise(out);
        frame_.bytes.push_back(byte.byte);
        frame_.first = frame_.last = byte.at;
        return;
    }
    if (noise_.bytes.empty()) noise_.first = byte.at;
    noise_.bytes.push_back(byte.byte);
    noise_.last = byte.at;
    if (noise_.bytes.size() >= kNoiseRun) endNoise(out);
}

void FrameSplitter::advance(pc::Nanoseconds now, std::vector<LinePiece>& out) {
    if (!frame_.bytes.empty() && now - frame_.last > pause_) endFrame(PieceKind::CutShort, out);
    if (!noise_.bytes.empty() && now - noise_.last > pause_) endNoise(out);
}

void FrameSplitter::finish(std::vector<LinePiece>& out) {
    endNoise(out);
    if (!frame_.bytes.empty()) endFrame(PieceKind::CutShort, out);
}

void FrameSplitter::endNoise(std::vector<LinePiece>& out) {
    if (noise_.bytes.empty()) return;
    out.push_back(noise_);
    noise_.bytes.clear();
}

void FrameSplitter::endFrame(PieceKind kind, std::vector<LinePiece>& out) {
    frame_.kind = kind;
    out.push_back(frame_);
    frame_.bytes.clear();
    frame_.kind = PieceKind::Frame;
}

}  // namespace zorvad::cli
