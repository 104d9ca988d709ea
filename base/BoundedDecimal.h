// A whole number as a command line or an address gives it: decimal digits alone (no sign, no blank),
// at most so many of them, within a range. Nothing overflows, however long or large the text.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zorvad {

template <std::integral T>
struct DecimalBounds {
    std::size_t digits;  // the most digits the text may have, leading zeros counted
    T lowest;            // 0 or more
    T highest;
};

template <std::integral T>
constexpr std::optional<T> parseBoundedDecimal(std::string_view text, DecimalBounds<T> bounds) {
    if (text.empty() || text.size() > bounds.digits) return std::nullopt;
    T value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const T digit = static_cast<T>(c - '0');
        // Past `highest` a number only grows: refused before value * 10 could overflow.
        if (value > bounds.highest / 10 || value * 10 > bounds.highest - digit) return std::nullopt;
        value = static_cast<T>(value * 10 + digit);
    }
    if (value < bounds.lowest) return std::nullopt;
    return value;
}

}  // namespace zorvad
