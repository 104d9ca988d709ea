/*
 * Gives the computer's name from the environment, or an empty string.
 */
#include <cstdlib>

#include "pc/host/HostName.h"

namespace pc::host {

std::string hostName() {
    const char* name = std::getenv("COMPUTERNAME");
    return name != nullptr ? name : "";
}

}  // namespace pc::host
