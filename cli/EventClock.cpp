/*
 * Turns machine times into wall times by adding the time elapsed since construction to one reading
 * of the system clock, so later changes of that clock do not shift the events.
 */
#include "cli/EventClock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zorvad::cli {

EventClock::EventClock()
    : start_(pc::machineTime()),
      startMicroseconds_(std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count()) {}

void EventClock::epochAt(pc::Nanoseconds t, long long& seconds, long& microseconds) const {
    // A time before the start counts as the start itself.
    const pc::Nanoseconds since = t - start_ < 0 ? 0 : t - start_;
    const std::int64_t at = startMicroseconds_ + since / 1000;
    seconds = at / 1'000'000;
    microseconds = static_cast<long>(at % 1'000'000);
}

std::string EventClock::wallTimeAt(pc::Nanoseconds t) const {
    long long seconds = 0;
    long microseconds = 0;
    epochAt(t, seconds, microseconds);
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // Milliseconds are cut, not rounded: 999999 microseconds print as .999, so the seconds never
    // need a carry.
    std::snprintf(text + n, sizeof text - n, ".%03ldZ", microseconds / 1000);
    return text;
}

}  // namespace zorvad::cli
