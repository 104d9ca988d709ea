// The gateway's connection to an MQTT broker, as the poll sees it: nothing here waits for the network.
// The connecting, the reconnecting after a growing pause and the sending happen behind it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/gateway/MqttCredentials.h"
#include "cli/gateway/MqttUrl.h"

namespace zorvad::cli {

struct BrokerMessage {
    std::string topic;
    std::string payload;
    bool retain = false;
};

// What became of a message handed to the link.
enum class Handover {
    Taken,    // it goes out
    NotNow,   // not connected, or the link is full: it stays with the caller for later
    Refused,  // the broker will never take it (larger than the broker's largest packet)
};

struct BrokerSettings {
    BrokerAddress address;
    std::string clientId;
    BrokerCredentials credentials;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    int qos = 1;
    BrokerMessage will;  // sent by the broker when the gateway goes without a word
};

class BrokerLink {
public:
    virtual ~BrokerLink() = default;

    // Starts connecting in the background and returns at once.
    virtual void start() = 0;
    // Whether messages handed over now go out.
    virtual bool connected() const = 0;
    // Sessions opened so far; each new one needs every retained state again.
    virtual long sessions() const = 0;
    // Messages handed over and not yet written (QoS 0) or acknowledged (QoS 1).
    virtual long unfinished() const = 0;
    // Hands one message over.
    virtual Handover publish(const BrokerMessage& message) = 0;
    // What happened to the connection since the last call, a line each (Russian, UTF-8).
    virtual std::vector<std::string> takeNotes() = 0;
    // At the end of a run only: waits at most `most` for a handed message to be finished.
    virtual void awaitProgress(std::chrono::milliseconds most) = 0;
    // Waits at most `grace` for what was handed over to be finished, then disconnects and stops.
    virtual void finish(std::chrono::milliseconds grace) = 0;
};

// Makes the link for `settings`, or says (Russian, UTF-8) why it cannot be made; what the
// composition root gives the client, empty when the client is built without a broker library.
using BrokerLinkMaker = std::function<std::unique_ptr<BrokerLink>(BrokerSettings& settings, std::string& problem)>;


}  // namespace zorvad::cli
