// The broker's address as the gateway's --mqtt names it: mqtt://HOST[:PORT] or mqtts://HOST[:PORT].
#pragma once

#include <optional>
#include <string>

namespace zorvad::cli {

struct BrokerAddress {
    bool tls = false;
    std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
    int port = 0;
};

inline constexpr int kMqttPort = 1883;
inline constexpr int kMqttsPort = 8883;

// Reads `url`; an error message (Russian, UTF-8) when it is not one the gateway can use. Credentials
// in the address are refused: they would stand in the process list and the shell's history.
std::optional<std::string> parseBrokerUrl(const std::string& url, BrokerAddress& address);

// The address as a URL again, for messages.
std::string brokerUrl(const BrokerAddress& address);

}  // namespace zorvad::cli
