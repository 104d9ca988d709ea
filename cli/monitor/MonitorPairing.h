// Pairs the frames of a line into exchanges: a reply is the frame that starts within the reply
// window after a request's last byte and names the request's address by the link's own rule;
// a request with no reply within the exchange's time-out is unanswered.
#pragma once

#include <optional>
#include <vector>

#include "cli/monitor/MonitorFrames.h"
#include "cli/record/MonitorEvent.h"

namespace zorvad::cli {

class ExchangePairer {
public:
    // `replyWindow` is held to `timeout`.
    ExchangePairer(pc::Nanoseconds replyWindow, pc::Nanoseconds timeout);
    // One piece of the line. Direction::Unknown: told by time and address (a passive listener);
    // Request or Reply: as the caller knows it (its own requests, the replies it received).
    // Returns what the piece was taken for.
    Direction piece(const LinePiece& piece, Direction given, std::vector<MonitorEvent>& out);
    // The clock has reached `now`: a request past its time-out is unanswered.
    void advance(pc::Nanoseconds now, std::vector<MonitorEvent>& out);
    void finish(pc::Nanoseconds now, std::vector<MonitorEvent>& out);

private:
    bool isReply(const LinePiece& piece, Direction given) const;
    void unanswered(pc::Nanoseconds at, std::vector<MonitorEvent>& out);
    pc::Nanoseconds replyWindow_;
    pc::Nanoseconds timeout_;
    std::optional<TimedFrame> pending_;
};

// The exchange's time-out, the link's (kExchangeTimeout).
pc::Nanoseconds exchangeTimeout();

}  // namespace zorvad::cli
