// The texts the status poll leaves in a slot, and the ВЕГУР model designations the modes show.
#pragma once

#include <cstddef>
#include <string>

namespace zorvad {

// Every state and error text is this wide, so a row overwrites the previous one without blanking.
inline constexpr std::size_t kStateTextWidth = 24;

// The text of a dispenser state character (reply byte 20).
const char* stateTextOf(char state);
// The text of a poll that ended without a state: 10 and 15 "Нет связи", 1..9 and 11 their errors.
const char* errorTextOf(int result);
extern const char* const excludedText;  // "Исключен из опроса      "
extern const char* const noLinkText;    // "Нет связи               "

// What follows "ВЕГУР" for a model code: "-30", "-30.2", ..., or "-" and the code.
std::string modelDesignation(int modelCode);

}  // namespace zorvad
