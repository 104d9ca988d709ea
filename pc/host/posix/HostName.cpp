/*
 * Asks the system for the host name; empty if the call fails.
 */
#include <unistd.h>

#include "pc/host/HostName.h"

namespace pc::host {

std::string hostName() {
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

}  // namespace pc::host
