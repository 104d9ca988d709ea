/*
 * Turns readings of the machine's clock into calendar time by adding what has passed since one
 * starting point, taken with the system clock or given by the caller. The system clock is read at
 * most once, so later changes to it do not bend the times.
 */
#include "cli/record/EventClock.h"

#include <chrono>
#include <cstdio>

namespace zorvad::cli {

EventClock::EventClock()
    : start_(pc::machineTime()),
      startMicroseconds_(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count()) {}

EventClock::EventClock(pc::Nanoseconds start, bool timed)
    : start_(start), startMicroseconds_(start / 1000), timed_(timed) {}

void EventClock::epochAt(pc::Nanoseconds t, long long& seconds, long& microseconds) const {
    // A time before the start counts as the start. From a start of 1'500'000 µs, 700 ms later is
    // 2'200'000: 2 s and 200'000 µs.
    const pc::Nanoseconds since = t - start_ < 0 ? 0 : t - start_;
    const std::int64_t at = startMicroseconds_ + since / 1000;
    seconds = at / 1'000'000;
    microseconds = static_cast<long>(at % 1'000'000);
}

std::string EventClock::wallTimeAt(pc::Nanoseconds t) const {
    long long seconds = 0;
    long microseconds = 0;
    epochAt(t, seconds, microseconds);
    // UTC by the calendar alone, the same on every host's C library.
    using namespace std::chrono;
    const sys_seconds when{std::chrono::seconds{seconds}};
    const sys_days day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss time{when - day};
    char text[40];
    // Milliseconds are cut, not rounded: 999'999 µs prints as .999 and cannot spill into the next
    // second.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03ldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), microseconds / 1000);
    return text;
}

}  // namespace zorvad::cli
