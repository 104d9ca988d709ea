// The number parsers for the typed price, dose and dispenser parameters, reading lineBuffer.
#pragma once

namespace zorvad {

// Hundredths 0..999999; -1 above 9999.99; 0 for a malformed text.
int parsePrice();
// Millilitres 1..999999; 0 for zero, a malformed text or above 999.999.
int parseDose();
// Four hexadecimal characters into editedParams; 0 accepted, 1 rejected ("0000").
int parseParams();

}  // namespace zorvad
