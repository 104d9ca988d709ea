// Whether terminfo describes a terminal type, asked without a set-up that would be left behind.
#pragma once

namespace pc::host {

// `fd` is any descriptor terminfo may look at; nothing is written to it.
bool knownTerminal(const char* name, int fd);

}  // namespace pc::host
