// The --help text of zorvad: the program's switches, the host's options, the variables and files.
#pragma once

#include <string>

namespace zorvad {

// UTF-8, for standard output before the PC starts.
std::string zorvadUsage();

}  // namespace zorvad
