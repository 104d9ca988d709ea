// The name of the computer the program runs on, as the gateway names a station by default.
#pragma once

#include <string>

namespace pc::host {

// The host's name, up to nothing if it has none.
std::string hostName();

}  // namespace pc::host
