// What the composition root gives the client: its two output streams.
#pragma once

#include <functional>
#include <string>

#include "cli/gateway/BrokerLink.h"
#include "cli/gateway/BrokerSubscriber.h"

namespace zorvad::cli {

struct ClientIo {
    std::function<void(const std::string& utf8)> out;  // standard output
    std::function<void(const std::string& utf8)> err;  // standard error
    bool progress = false;                             // standard error is a terminal
    // The MQTT gateway's link maker; empty when the client is built without it.
    BrokerLinkMaker brokerLink;
    // Without a link maker: the platform has no gateway at all (Windows), not only this build.
    bool noGatewayOnPlatform = false;
    // fleet's reader of the broker; empty likewise.
    BrokerSubscriberMaker brokerSubscriber;
    // The host's name (the gateway's default topic prefix) and the broker's credentials from the environment.
    std::string hostname;
    std::function<const char*(const char* name)> environment;
    // The line's statistics as one JSON object, for the gateway's PREFIX/stats (the client sets it).
    std::function<std::string()> lineStatistics;
    // Set by `out` when standard output's reader has gone away (`| head`): a normal end.
    bool outputLost = false;
};

// Exit codes beyond the send results.
inline constexpr int kExitBadUsage = 2;
inline constexpr int kExitCannotOpen = 3;
inline constexpr int kExitInterrupted = 130;

}  // namespace zorvad::cli
