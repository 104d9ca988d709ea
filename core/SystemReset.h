// Puts every global group of the program back to its load-time values.
#pragma once

namespace zorvad {

// The program starts from these values; tests that run it more than once rely on it.
void resetSystemState();

}  // namespace zorvad
