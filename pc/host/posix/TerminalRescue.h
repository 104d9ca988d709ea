// The last resort for the terminal: put back from a fatal signal, std::terminate or exit().
#pragma once

#include <termios.h>

#include <string_view>

namespace pc::host::rescue {

// Remembers how to give the terminal back: the modes of `modesFd` before we took it, and the
// sequences to write to `outputFd` that undo ours (mouse reporting, colours, cursor, alternate screen).
void arm(int modesFd, int outputFd, const termios& saved, std::string_view undo);
// The terminal was given back the orderly way.
void disarm();
// Gives it back now, when armed; async-signal-safe.
void restoreNow();

}  // namespace pc::host::rescue
