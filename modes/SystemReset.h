// Puts every global group of the program back to its load-time values.
#pragma once

namespace zorvad {

// The program starts from these values; tests that run it more than once rely on it. The core's
// own state (the command line's result, the Ctrl-Break hook) is built afresh where it is set.
void resetSystemState();

}  // namespace zorvad
