// The broker link on Debian's libmosquitto: one thread of its own connects, reconnects after a growing
// pause and sends; the poll's thread only hands messages over and reads counters.
#pragma once

#include "cli/gateway/BrokerLink.h"

namespace zorvad::cli {

// The maker the composition root gives the client.
std::unique_ptr<BrokerLink> makeMosquittoLink(BrokerSettings& settings, std::string& problem);

}  // namespace zorvad::cli
