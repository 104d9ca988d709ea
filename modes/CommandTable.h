// The commands that can be sent one at a time: their names, input windows, routines and pre-checks.
#pragma once

#include <cstddef>

#include "link/ExchangeResult.h"

namespace zorvad {

// What a command asks for before it is sent.
enum class CommandInput { None, Dose, Params };

struct CommandSpec {
    char command;      // the command character ("4", "T", ...)
    const char* name;  // CP866, with its blanks: written on the result window's border
    CommandInput input;
    bool takesPrecheck;  // the routine runs the Test first when the pre-check is on
    bool broadcast;      // sent to the address "00" whatever controller is chosen
    // The routine; precheck is ignored by the routines that take none.
    ExchangeResult (*routine)(int addressIndex, int precheck);
};

inline constexpr std::size_t commandSpecCount = 11;

// The spec of a command character, or nullptr for an unknown one.
const CommandSpec* findCommandSpec(char command);

}  // namespace zorvad
