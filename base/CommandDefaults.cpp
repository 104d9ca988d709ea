/*
 * Defines the Commands mode's inputs and sets them, at load time and on reset, from one group of
 * constants.
 */
#include "base/CommandDefaults.h"

#include <cstring>

#include "pc/Cp866.h"

namespace zorvad {
namespace {

constexpr int kCommandDose = 100000;
constexpr auto kDoseEditText = kCp866Literal<"100.">;
constexpr auto kParamsEditText = kCp866Literal<"0000">;
constexpr char kEditedParams[4] = {'0', '0', '0', '0'};

}  // namespace

int commandDose = kCommandDose;
std::string doseEditText = kDoseEditText.c_str();
std::string paramsEditText = kParamsEditText.c_str();
char editedParams[4] = {kEditedParams[0], kEditedParams[1], kEditedParams[2], kEditedParams[3]};

void resetCommandDefaults() {
    commandDose = kCommandDose;
    doseEditText = kDoseEditText.c_str();
    paramsEditText = kParamsEditText.c_str();
    // Copied by size because the four characters have no terminating zero, so string functions do
    // not fit.
    std::memcpy(editedParams, kEditedParams, sizeof editedParams);
}

}  // namespace zorvad
