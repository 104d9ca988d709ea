// The Commands mode's inputs, which the program sets at start-up.
#pragma once

#include <string>

namespace zorvad {

extern int commandDose;              // millilitres
extern std::string doseEditText;     // CP866
extern std::string paramsEditText;   // CP866
extern char editedParams[4];         // the result of the parameter parser

void resetCommandDefaults();

}  // namespace zorvad
