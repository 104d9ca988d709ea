#include "base/CommandDefaults.h"

#include <cstring>

#include "pc/Cp866.h"

namespace zorvad {

int commandDose = 100000;
std::string doseEditText = kCp866Literal<"100.">.c_str();
std::string paramsEditText = kCp866Literal<"0000">.c_str();
char editedParams[4] = {'0', '0', '0', '0'};

void resetCommandDefaults() {
    commandDose = 100000;
    doseEditText = kCp866Literal<"100.">.c_str();
    paramsEditText = kCp866Literal<"0000">.c_str();
    std::memcpy(editedParams, "0000", sizeof editedParams);
}

}  // namespace zorvad
