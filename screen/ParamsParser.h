// The parser for typed dispenser parameters: a pure function of a text. The text ends at its end or
// at a terminator (0), whichever comes first; the editor's callers give it lineBuffer.
#pragma once

#include <array>
#include <string_view>

namespace zorvad {

// Four upper-case hexadecimal characters; a rejected text gives "0000".
struct ParsedParams {
    int result;  // 0 accepted, 1 rejected
    std::array<char, 4> params;
};
ParsedParams parseParams(std::string_view text);

}  // namespace zorvad
