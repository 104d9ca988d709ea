// What the fuzz harnesses share: a check that stops the run, and arguments cut from the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzsupport {

// A broken promise is a crash the fuzzer reports.
inline void require(bool condition) {
    if (!condition) __builtin_trap();
}

// The input split at its zero bytes, at most `limit` parts (the last takes the rest, zeros dropped).
inline std::vector<std::string> splitAtZeros(const std::uint8_t* data, std::size_t size, std::size_t limit = 64) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            if (parts.size() < limit) parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    return parts;
}

}  // namespace fuzzsupport
