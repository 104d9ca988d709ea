// When a line of watch or run happened: seconds since the subcommand started, and the calendar time.
#pragma once

#include <string>

#include "cli/Json.h"
#include "cli/record/EventClock.h"
#include "pc/Clock.h"

namespace zorvad::cli {

class Timestamp {
public:
    Timestamp() : start_(pc::machineTime()) {}
    // "[  12.345] " for a text line.
    std::string prefix() const;
    // "elapsed" (seconds) and "time" (UTC, ISO 8601, to the millisecond: events a restart apart, or
    // of one second, are told apart) fields.
    void addFields(JsonLine& json) const;

private:
    double elapsed() const;
    pc::Nanoseconds start_;
    EventClock wall_;
};

}  // namespace zorvad::cli
