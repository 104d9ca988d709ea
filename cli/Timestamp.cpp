/*
 * Measures the time since the object was built and gives it as a text prefix or, together with the
 * UTC time, as JSON fields.
 */
#include "cli/Timestamp.h"

#include <chrono>
#include <cstdio>

namespace zorvad::cli {

double Timestamp::elapsed() const { return static_cast<double>(pc::machineTime() - start_) / 1e9; }

// The width of 8 keeps lines aligned up to 9999.999 seconds; after that the prefix grows.
std::string Timestamp::prefix() const {
    char text[32];
    std::snprintf(text, sizeof text, "[%8.3f] ", elapsed());
    return text;
}

void Timestamp::addFields(JsonLine& json) const {
    // UTC by the calendar alone, the same on every host's C library.
    using namespace std::chrono;
    const sys_seconds now{seconds{pc::calendarSeconds()}};
    // Splits the seconds into a day and the rest: 90061 gives day 1 and 01:01:01, hence
    // 1970-01-02T01:01:01Z.
    const sys_days day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    json.number("elapsed", elapsed(), 3).field("time", text);
}

}  // namespace zorvad::cli
