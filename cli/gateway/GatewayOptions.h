// The MQTT gateway's options of watch: the broker, the topics, the queue and the files for credentials and TLS.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/gateway/MqttUrl.h"

namespace zorvad::cli {

struct GatewayOptions {
    std::string url;  // --mqtt; "" no gateway
    BrokerAddress broker;
    std::string prefix;  // the station's: "" until defaulted to zorvad/HOSTNAME
    std::string line;    // the line's topic level under it: "" until defaulted to the device's file name
    int qos = 1;
    std::string clientId;  // "": a random one (randomClientId)
    std::string passwordFile;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    int statsIntervalSeconds = 60;
    std::size_t queueLimit = 1000;  // events held while the broker is away
    std::string spoolFile;          // --mqtt-spool: "" the events wait in memory only
    bool othersGiven = false;       // any --mqtt-... option
    bool everyAddress = false;      // the addresses were asked for: each has its state, answered or not

    bool enabled() const { return !url.empty(); }
};

// Takes one option's value; an error message (Russian, UTF-8) when it is bad.
std::optional<std::string> applyGatewayOption(std::string_view name, const std::string& value, GatewayOptions& options);

// Checks the options together once all are read.
std::optional<std::string> checkGatewayOptions(const GatewayOptions& options);

// zorvad/HOSTNAME, the host's name up to its first dot.
std::string defaultTopicPrefix(const std::string& hostname);

// A device as one topic level: its file name, wildcards and separators made harmless.
std::string lineTopicLevel(const std::string& device);

// Where a line's topics start: PREFIX/LINE, the station's prefix (or its default) and the line's
// level (or the device's file name).
std::string lineTopicPrefix(const GatewayOptions& options, const std::string& hostname, const std::string& device);

// A topic prefix a gateway may publish under: no wildcards, no empty level at either end, not under $.
bool validTopicPrefix(std::string_view prefix);

// Several lines, one process each: what the gateway options of line `index` of `devices` add to
// its command line, so that each has topics, a status, a client id and a spool of its own
// (PREFIX/LINE, LINE the device's file name, made unique; the spool FILE-LINE).
std::vector<std::string> lineGatewayArguments(const GatewayOptions& options, const std::string& hostname,
                                              const std::vector<std::string>& devices, std::size_t index);

// The usage lines of the options (UTF-8).
std::string gatewayUsage();

}  // namespace zorvad::cli
