// When the bytes of a device's reads came on the wire, from what the host can know: the time of
// each read and the line's pace. An adapter hands bytes over in chunks, late by its latency timer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cli/record/LinePiece.h"
#include "pc/Clock.h"

namespace zorvad::cli {

class ReadStamper {
public:
    // `count` bytes read together at `readAt` on a line of `characterTime` a character: the last
    // came at the read, the ones before it a character time apart; none within a character time
    // of the byte before it (the previous read's last), for the wire carries no more. So a delay
    // never comes out shorter than the wire allows, however the bytes were chunked.
    // `waited`: the read was put off until the rest of a frame could be in, so its bytes may have
    // waited for it; they came on the wire back to back after the byte before them, as a frame's
    // bytes do, and the read says only that they were in by then.
    void read(const std::uint8_t* bytes, std::size_t count, pc::Nanoseconds readAt, pc::Nanoseconds characterTime,
              bool waited, std::vector<StampedByte>& out);

private:
    bool any_ = false;
    pc::Nanoseconds last_ = 0;
};

}  // namespace zorvad::cli
