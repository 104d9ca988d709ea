// A system's error codes and the program's own words for them, as a table both hosts keep.
#pragma once

#include <span>

namespace pc::host {

template <typename Code>
struct Reason {
    Code code;
    const char* text;
};

// The words for `code`, or nullptr where the table has none.
template <typename Code>
const char* reasonFor(std::span<const Reason<Code>> table, Code code) {
    for (const Reason<Code>& r : table)
        if (r.code == code) return r.text;
    return nullptr;
}

}  // namespace pc::host
