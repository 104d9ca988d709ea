// The host clock of the monitor's events: milliseconds since the start, and the wall time.
#pragma once

#include <string>

#include "pc/Clock.h"

namespace zorvad::cli {

class EventClock {
public:
    EventClock() : start_(pc::machineTime()), startSeconds_(pc::calendarSeconds()) {}
    double millisecondsAt(pc::Nanoseconds t) const { return static_cast<double>(t - start_) / 1e6; }
    // UTC, ISO 8601 with milliseconds.
    std::string wallTimeAt(pc::Nanoseconds t) const;
    // Seconds and microseconds since the epoch, for the pcap file.
    void epochAt(pc::Nanoseconds t, long long& seconds, long& microseconds) const;

private:
    pc::Nanoseconds start_;
    std::int64_t startSeconds_;
};

}  // namespace zorvad::cli
