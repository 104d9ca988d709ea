#include "cli/EventClock.h"

#include <cstdio>
#include <ctime>

namespace zorvad::cli {

void EventClock::epochAt(pc::Nanoseconds t, long long& seconds, long& microseconds) const {
    const pc::Nanoseconds since = t - start_ < 0 ? 0 : t - start_;
    seconds = startSeconds_ + since / pc::kSecond;
    microseconds = static_cast<long>(since % pc::kSecond / 1000);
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
    std::snprintf(text + n, sizeof text - n, ".%03ldZ", microseconds / 1000);
    return text;
}

}  // namespace zorvad::cli
