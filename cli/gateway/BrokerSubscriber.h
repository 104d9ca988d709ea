// A reader of an MQTT broker, as the office's view of the chain sees it: it subscribes and takes
// what comes, and never publishes. The connecting and the reconnecting happen behind it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/gateway/BrokerLink.h"

namespace zorvad::cli {

struct ReceivedMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class BrokerSubscriber {
public:
    virtual ~BrokerSubscriber() = default;

    // Starts connecting in the background; each session subscribes to the filters again.
    virtual void start() = 0;
    // The messages that came since the last call, after waiting at most `most` for the first one.
    virtual std::vector<ReceivedMessage> take(std::chrono::milliseconds most) = 0;
    virtual bool connected() const = 0;
    // Whether the broker has sent every retained message of this session's subscriptions.
    virtual bool caughtUp() const = 0;
    // What happened to the connection since the last call, a line each (Russian, UTF-8).
    virtual std::vector<std::string> takeNotes() = 0;
    // Disconnects and stops.
    virtual void finish() = 0;
};

// Makes a reader of `filters` (QoS 0; `settings.will` unused), or says (Russian, UTF-8) why it
// cannot be made; empty when the client is built without a broker library.
using BrokerSubscriberMaker = std::function<std::unique_ptr<BrokerSubscriber>(
    BrokerSettings& settings, const std::vector<std::string>& filters, std::string& problem)>;

}  // namespace zorvad::cli
