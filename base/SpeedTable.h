// The line speeds: each speed code of the settings with its rate, in the order Setup steps through.
#pragma once

#include <array>
#include <string_view>

namespace zorvad {

struct LineSpeed {
    int code;  // Settings.speedCode, and the byte of zorvad.cfg
    int baud;
    const char* text;  // as the menu header, Setup and the command lines write it
};

inline constexpr std::array<LineSpeed, 4> kLineSpeeds = {{
    {0, 9600, "9600"},
    {1, 4800, "4800"},
    {2, 2400, "2400"},
    {3, 19200, "19200"},
}};
inline constexpr int kHighestSpeedCode = static_cast<int>(kLineSpeeds.size()) - 1;

// nullptr for a code, rate or text that is no line speed.
constexpr const LineSpeed* lineSpeedOfCode(int code) {
    return code >= 0 && code <= kHighestSpeedCode ? &kLineSpeeds[static_cast<std::size_t>(code)] : nullptr;
}
constexpr const LineSpeed* lineSpeedOfBaud(int baud) {
    for (const LineSpeed& speed : kLineSpeeds)
        if (speed.baud == baud) return &speed;
    return nullptr;
}
constexpr const LineSpeed* lineSpeedNamed(std::string_view text) {
    for (const LineSpeed& speed : kLineSpeeds)
        if (text == speed.text) return &speed;
    return nullptr;
}

// A code out of range works as 9600, the first speed.
constexpr const LineSpeed& lineSpeedOrFirst(int code) {
    const LineSpeed* speed = lineSpeedOfCode(code);
    return speed != nullptr ? *speed : kLineSpeeds[0];
}

}  // namespace zorvad
