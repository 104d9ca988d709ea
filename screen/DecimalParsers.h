// The number parsers for the typed price and dose: pure functions of a text. The text ends at its end
// or at a terminator (0), whichever comes first; the editor's callers give them lineBuffer.
#pragma once

#include <string_view>

namespace zorvad {

// Hundredths 0..999999; -1 above 9999.99; 0 for a malformed text.
int parsePrice(std::string_view text);
// Millilitres 1..999999; 0 for zero, a malformed text or above 999.999.
int parseDose(std::string_view text);

}  // namespace zorvad
