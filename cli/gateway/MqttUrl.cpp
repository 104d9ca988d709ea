/*
 * Turns the broker's URL into host, port and TLS flag, and such an address back into a URL.
 * parseBrokerUrl takes the text apart from the outside in: scheme, one closing slash, then host
 * and port, with the host's characters checked one by one. An empty optional means success, and
 * only then is the caller's address changed.
 */
#include "cli/gateway/MqttUrl.h"

#include <string_view>

#include "base/BoundedDecimal.h"

namespace zorvad::cli {

namespace {

constexpr int kLargestPort = 65535;

// Plain ASCII ranges, so the answer does not depend on the locale and a name in other letters is
// refused.
bool hostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

bool ipv6Character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

}  // namespace

std::optional<std::string> parseBrokerUrl(const std::string& url, BrokerAddress& address) {
    const std::string bad = "неправильный адрес брокера «" + url +
                            "»: нужно mqtt://ХОСТ[:ПОРТ] или mqtts://ХОСТ[:ПОРТ]";
    std::string_view rest = url;
    BrokerAddress parsed;
    // The scheme must be in lower case; it also sets the port that holds when the URL names none.
    if (rest.starts_with("mqtt://")) {
        rest.remove_prefix(7);
        parsed.port = kMqttPort;
    } else if (rest.starts_with("mqtts://")) {
        rest.remove_prefix(8);
        parsed.tls = true;
        parsed.port = kMqttsPort;
    } else {
        return bad;
    }
    if (rest.ends_with("/")) rest.remove_suffix(1);
    if (rest.find('@') != std::string_view::npos)
        return "адрес брокера «" + url +
               "» с именем или паролем: они задаются только в ZORVAD_MQTT_USERNAME, ZORVAD_MQTT_PASSWORD или "
               "--mqtt-password-file";
    if (rest.find_first_of("/?#") != std::string_view::npos) return bad;
    std::string_view host;
    std::string_view port;
    if (rest.starts_with("[")) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return bad;
        // For "[::1]:1884" the bracket closes at 4, the host is the three characters "::1" and the
        // port "1884".
        host = rest.substr(1, close - 1);
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(":")) return bad;
            port = after.substr(1);
            // An empty port means "none given" further down, so a colon with nothing after it has
            // to be refused here.
            if (port.empty()) return bad;
        }
        if (host.empty()) return bad;
        for (char c : host)
            if (!ipv6Character(c)) return bad;
    } else {
        // An IPv6 address needs its brackets: "::1" without them splits at its first colon and
        // leaves an empty host.
        const std::size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = rest.substr(colon + 1);
            if (port.empty()) return bad;
        }
        if (host.empty() || host.size() > 253) return bad;
        for (char c : host)
            if (!hostCharacter(c)) return bad;
    }
    if (!port.empty()) {
        const auto number = parseBoundedDecimal<int>(port, {.digits = 5, .lowest = 1, .highest = kLargestPort});
        if (!number) return "неправильный порт брокера «" + std::string(port) + "»: нужно число 1..65535";
        parsed.port = *number;
    }
    parsed.host = std::string(host);
    address = parsed;
    return std::nullopt;
}

std::string brokerUrl(const BrokerAddress& address) {
    const bool ipv6 = address.host.find(':') != std::string::npos;
    return std::string(address.tls ? "mqtts://" : "mqtt://") + (ipv6 ? "[" + address.host + "]" : address.host) + ":" +
           std::to_string(address.port);
}

}  // namespace zorvad::cli
