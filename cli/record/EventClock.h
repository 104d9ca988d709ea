// The host clock of the monitor's events: milliseconds since the start, and the wall time.
#pragma once

#include <cstdint>
#include <string>

#include "pc/Clock.h"

namespace zorvad::cli {

class EventClock {
public:
    EventClock();
    // The clock of a recorded line: its times are nanoseconds since the epoch, `start` the first
    // byte's (ms from there); `timed` false for a record that has no times (the exchange log).
    EventClock(pc::Nanoseconds start, bool timed);
    bool timed() const { return timed_; }
    double millisecondsAt(pc::Nanoseconds t) const { return static_cast<double>(t - start_) / 1e6; }
    // UTC, ISO 8601 with milliseconds.
    std::string wallTimeAt(pc::Nanoseconds t) const;
    // Seconds and microseconds since the epoch, for the pcap file.
    void epochAt(pc::Nanoseconds t, long long& seconds, long& microseconds) const;

private:
    pc::Nanoseconds start_;
    // The wall time at the start, to the microsecond: the calendar's seconds alone would put every
    // stamp up to a second off.
    std::int64_t startMicroseconds_;
    bool timed_ = true;
};

}  // namespace zorvad::cli
