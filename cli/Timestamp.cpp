#include "cli/Timestamp.h"

#include <cstdio>
#include <ctime>

namespace zorvad::cli {

double Timestamp::elapsed() const { return static_cast<double>(pc::machineTime() - start_) / 1e9; }

std::string Timestamp::prefix() const {
    char text[32];
    std::snprintf(text, sizeof text, "[%8.3f] ", elapsed());
    return text;
}

void Timestamp::addFields(JsonLine& json) const {
    const std::time_t now = static_cast<std::time_t>(pc::calendarSeconds());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    json.number("elapsed", elapsed(), 3).field("time", text);
}

}  // namespace zorvad::cli
