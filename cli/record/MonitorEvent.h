// What the monitor reports: an exchange, an unanswered request, a bad frame or noise, with the
// host times of the frames it is made of.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/record/LinePiece.h"
#include "link/ExchangeResult.h"
#include "link/Frame.h"
#include "pc/Clock.h"

namespace zorvad::cli {

enum class EventType { Exchange, Unanswered, BadFrame, Noise };
enum class Direction { Request, Reply, Unknown };

struct TimedFrame {
    Frame bytes{};
    pc::Nanoseconds first = 0;  // its first byte
    pc::Nanoseconds last = 0;   // its last byte
};

struct MonitorEvent {
    EventType type = EventType::Noise;
    int address = -1;  // of the request; a bad frame's own when it names one; -1 none
    TimedFrame request;
    TimedFrame reply;                          // Exchange
    ExchangeResult result = 0;                 // Exchange: the link's check of the reply
    bool otherCommand = false;                 // Exchange: the reply names another command
    FrameFault fault = FrameFault::None;       // BadFrame
    Direction direction = Direction::Unknown;  // BadFrame: what the frame was taken for
    std::vector<std::uint8_t> bytes;           // BadFrame, Noise
    pc::Nanoseconds first = 0;                 // BadFrame, Noise: first and last byte
    pc::Nanoseconds last = 0;

    // When the event happened: the last byte it is made of, or the time-out of an unanswered request.
    pc::Nanoseconds at = 0;
    // The reply's delay: from the request's last byte to the reply's first.
    pc::Nanoseconds delay() const { return reply.first - request.last; }
};

// The address index a frame names (bytes 1..2 as two hexadecimal digits), -1 when it names none
// of 0..16.
int frameAddress(const Frame& frame);

// Whatever consumes the events: the printed lines, the statistics, the trace, the pcap file.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void event(const MonitorEvent& event) = 0;
    // A frame as it completes, with what it was taken for (the pcap file's packets).
    virtual void frame(const LinePiece&, Direction) {}
};

}  // namespace zorvad::cli
