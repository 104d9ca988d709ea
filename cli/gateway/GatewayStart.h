// Sets up watch's MQTT gateway from the options and the environment: the credentials, the last will,
// the link. Says what is wrong and with which exit code when it cannot.
#pragma once

#include <memory>
#include <string>

#include "cli/ClientIo.h"
#include "cli/gateway/BrokerLink.h"
#include "cli/gateway/GatewayOptions.h"
#include "cli/gateway/Spool.h"

namespace zorvad::cli {

struct GatewayStart {
    std::unique_ptr<BrokerLink> link;
    std::unique_ptr<Spool> spool;  // with --mqtt-spool
    GatewayOptions options;        // the prefix the line's: PREFIX/LINE
    int exitCode = 0;              // 0 when `link` is ready
};

// The gateway of the line on `device`.
GatewayStart startGateway(const GatewayOptions& options, const std::string& device, ClientIo& io);

// A client identifier of its own for a gateway not given one: "zorvad-" and eight hexadecimal
// digits drawn at random (an empty one would leave it to the broker, which MQTT 3.1 refuses).
std::string randomClientId();

}  // namespace zorvad::cli
