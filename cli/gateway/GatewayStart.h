// Sets up watch's MQTT gateway from the options and the environment: the credentials, the last will,
// the link. Says what is wrong and with which exit code when it cannot.
#pragma once

#include <memory>

#include "cli/ClientIo.h"
#include "cli/gateway/BrokerLink.h"
#include "cli/gateway/GatewayOptions.h"

namespace zorvad::cli {

struct GatewayStart {
    std::unique_ptr<BrokerLink> link;
    GatewayOptions options;  // the prefix defaulted
    int exitCode = 0;        // 0 when `link` is ready
};

GatewayStart startGateway(const GatewayOptions& options, ClientIo& io);

}  // namespace zorvad::cli
