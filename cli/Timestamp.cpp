/*
 * Measures from one start instant, for a text prefix or JSON fields.
 */
#include "cli/Timestamp.h"

#include <cstdio>

namespace zorvad::cli {

double Timestamp::elapsed() const { return static_cast<double>(pc::machineTime() - start_) / 1e9; }

std::string Timestamp::prefix() const {
    char text[32];
    // 11 characters up to 9999.999 s, the indent watch gives its header.
    std::snprintf(text, sizeof text, "[%8.3f] ", elapsed());
    return text;
}

void Timestamp::addFields(JsonLine& json) const {
    json.number("elapsed", elapsed(), 3).field("time", wall_.wallTimeAt(pc::machineTime()));
}

}  // namespace zorvad::cli
