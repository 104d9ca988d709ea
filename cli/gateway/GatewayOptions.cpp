/*
 * Turns the --mqtt options of the command line into a GatewayOptions and derives topic names from
 * it. applyGatewayOption finds an option by name in a table and runs its setter, which returns an
 * error text for a bad value. checkGatewayOptions has to come after the last option, because it
 * judges combinations and the options may arrive in any order. lineTopicPrefix then gives one
 * gateway its topics, while lineGatewayArguments writes options for the process of one line among
 * several, in the form these same setters read.
 */
#include "cli/gateway/GatewayOptions.h"

#include "base/BoundedDecimal.h"

namespace zorvad::cli {

namespace {

// The error texts of setQueue and setStatsInterval spell their bounds out as digits, so a change
// here needs the text changed too. The prefix and the client id are measured in bytes: a Cyrillic
// letter in UTF-8 counts as two.
constexpr std::size_t kLargestQueue = 1'000'000;
constexpr int kLargestStatsInterval = 86'400;
constexpr std::size_t kLargestPrefix = 1024;
constexpr std::size_t kLargestClientId = 256;

// A topic level may hold any character but the wildcards and NUL; a hostname is cut at its first dot.
std::string shortHostname(const std::string& hostname) {
    // Without a dot find() gives npos, and substr() then keeps the whole name.
    std::string name = hostname.substr(0, hostname.find('.'));
    std::string safe;
    for (char c : name)
        if (c != '+' && c != '#' && c != '/' && c != '\0') safe += c;
    // A name such as ".local" leaves nothing before its dot; the fallback keeps the default prefix
    // from ending in an empty level.
    return safe.empty() ? "localhost" : safe;
}

}  // namespace

bool validTopicPrefix(std::string_view prefix) {
    // The empty check has to come first: front() and back() below need at least one character.
    if (prefix.empty() || prefix.size() > kLargestPrefix) return false;
    if (prefix.front() == '/' || prefix.back() == '/' || prefix.front() == '$') return false;
    if (prefix.find("//") != std::string_view::npos) return false;
    // The cast matters where char is signed: the UTF-8 bytes of a Cyrillic name would be negative
    // there and be refused as control characters.
    for (char c : prefix)
        if (c == '+' || c == '#' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

namespace {

using Error = std::optional<std::string>;

Error setBroker(const std::string& value, GatewayOptions& options) {
    if (auto error = parseBrokerUrl(value, options.broker)) return error;
    // enabled() goes by the url, so it is stored only once the address has parsed.
    options.url = value;
    return std::nullopt;
}

Error setPrefix(const std::string& value, GatewayOptions& options) {
    if (!validTopicPrefix(value))
        return "неправильный префикс тем «" + value + "»: без +, #, пустых уровней и $ в начале";
    options.prefix = value;
    return std::nullopt;
}

Error setLine(const std::string& value, GatewayOptions& options) {
    // The prefix rules cover everything but an inner slash: "hall/2" is a valid prefix, yet two
    // levels.
    if (!validTopicPrefix(value) || value.find('/') != std::string::npos)
        return "неправильное имя линии «" + value + "»: один уровень темы, без /, +, # и $ в начале";
    options.line = value;
    return std::nullopt;
}

Error setQos(const std::string& value, GatewayOptions& options) {
    if (value != "0" && value != "1") return "неправильный QoS «" + value + "»: 0 или 1";
    options.qos = value[0] - '0';
    return std::nullopt;
}

Error setClientId(const std::string& value, GatewayOptions& options) {
    // An empty value passes and has startGateway draw a random identifier.
    if (value.size() > kLargestClientId) return "слишком длинный идентификатор клиента MQTT";
    options.clientId = value;
    return std::nullopt;
}

// The files of the credentials and of TLS: read when the gateway starts.
template <std::string GatewayOptions::*file>
Error setCredentialFile(const std::string& value, GatewayOptions& options) {
    options.*file = value;
    return std::nullopt;
}

Error setStatsInterval(const std::string& value, GatewayOptions& options) {
    // Zero is refused because Gateway::step would then find the statistics due on every call.
    const auto seconds = parseBoundedDecimal<long>(value,
                                                   {.digits = 10, .lowest = 1, .highest = kLargestStatsInterval});
    if (!seconds) return "неправильный период статистики «" + value + "»: секунды 1..86400";
    options.statsIntervalSeconds = static_cast<int>(*seconds);
    return std::nullopt;
}

Error setSpool(const std::string& value, GatewayOptions& options) {
    if (value.empty()) return "нужно имя файла спула";
    options.spoolFile = value;
    return std::nullopt;
}

Error setQueue(const std::string& value, GatewayOptions& options) {
    // The lowest limit is 1, since the outbox drops every event when its limit is 0.
    const auto limit = parseBoundedDecimal<long>(
        value, {.digits = 10, .lowest = 1, .highest = static_cast<long>(kLargestQueue)});
    if (!limit) return "неправильный размер очереди «" + value + "»: 1..1000000";
    options.queueLimit = static_cast<std::size_t>(*limit);
    return std::nullopt;
}

struct GatewayOption {
    std::string_view name;
    // What the option does to the options with its value; what is wrong with the value otherwise.
    Error (*apply)(const std::string& value, GatewayOptions& options);
};

// The names and their setters. The credential and TLS entries share one template, told apart by
// the member each instance writes to. The help in gatewayUsage is separate text, so a new option
// needs an entry in both.
constexpr GatewayOption kGatewayOptions[] = {
    {"--mqtt", setBroker},
    {"--mqtt-prefix", setPrefix},
    {"--mqtt-line", setLine},
    {"--mqtt-qos", setQos},
    {"--mqtt-client-id", setClientId},
    {"--mqtt-password-file", setCredentialFile<&GatewayOptions::passwordFile>},
    {"--mqtt-cafile", setCredentialFile<&GatewayOptions::caFile>},
    {"--mqtt-cert", setCredentialFile<&GatewayOptions::certFile>},
    {"--mqtt-key", setCredentialFile<&GatewayOptions::keyFile>},
    {"--mqtt-stats-interval", setStatsInterval},
    {"--mqtt-spool", setSpool},
    {"--mqtt-queue", setQueue},
};

}  // namespace

std::optional<std::string> applyGatewayOption(std::string_view name, const std::string& value,
                                              GatewayOptions& options) {
    // Remembered so that checkGatewayOptions can refuse gateway options given without --mqtt,
    // which would otherwise have no effect.
    if (name != "--mqtt") options.othersGiven = true;
    for (const GatewayOption& option : kGatewayOptions)
        if (option.name == name) return option.apply(value, options);
    return std::nullopt;
}

std::string defaultTopicPrefix(const std::string& hostname) { return "zorvad/" + shortHostname(hostname); }

std::optional<std::string> checkGatewayOptions(const GatewayOptions& options) {
    if (!options.enabled()) {
        if (options.othersGiven) return "параметры --mqtt-... нужны только вместе с --mqtt";
        return std::nullopt;
    }
    const bool tlsFiles = !options.caFile.empty() || !options.certFile.empty() || !options.keyFile.empty();
    if (tlsFiles && !options.broker.tls) return "--mqtt-cafile, --mqtt-cert и --mqtt-key нужны с адресом mqtts://";
    // The two empty() results differ exactly when one of the pair is given without the other.
    if (options.certFile.empty() != options.keyFile.empty()) return "--mqtt-cert и --mqtt-key задаются вместе";
    return std::nullopt;
}

// Both kinds of slash end a directory: "/dev/ttyS0" gives "ttyS0", and a path ending in a slash
// gives "line". A leading $ also gets "line" in front, so that the level passes setLine when
// handed on as --mqtt-line.
std::string lineTopicLevel(const std::string& device) {
    const std::size_t slash = device.find_last_of("/\\");
    std::string level;
    for (char c : device.substr(slash == std::string::npos ? 0 : slash + 1))
        level += c == '+' || c == '#' || c == '/' || static_cast<unsigned char>(c) < 0x20 ? '_' : c;
    return level.empty() || level.front() == '$' ? "line" + level : level;
}

std::string lineTopicPrefix(const GatewayOptions& options, const std::string& hostname, const std::string& device) {
    const std::string station = options.prefix.empty() ? defaultTopicPrefix(hostname) : options.prefix;
    return station + "/" + (options.line.empty() ? lineTopicLevel(device) : options.line);
}

std::vector<std::string> lineGatewayArguments(const GatewayOptions& options, const std::string& hostname,
                                              const std::vector<std::string>& devices, std::size_t index) {
    if (!options.enabled() || index >= devices.size()) return {};
    // Compares with the devices before this one only, so the first of equal names keeps it. For
    // "/a/ttyS0" and "/b/ttyS0", index 0 gives "ttyS0" and index 1 gives "ttyS0-2". The number is
    // the position in the list, so reordering such devices also changes their topics and spool
    // files.
    std::string level = lineTopicLevel(devices[index]);
    for (std::size_t k = 0; k < index; ++k)
        if (lineTopicLevel(devices[k]) == level) level += "-" + std::to_string(index + 1);
    // The station's prefix goes out without the line, because the receiving process joins the two
    // itself in lineTopicPrefix.
    std::vector<std::string> arguments = {"--mqtt-prefix",
                                          options.prefix.empty() ? defaultTopicPrefix(hostname) : options.prefix,
                                          "--mqtt-line", level};
    if (!options.clientId.empty()) {
        arguments.push_back("--mqtt-client-id");
        arguments.push_back(options.clientId + "-" + level);
    }
    // One spool a line: a spool is one gateway's alone.
    if (!options.spoolFile.empty()) {
        arguments.push_back("--mqtt-spool");
        arguments.push_back(options.spoolFile + "-" + level);
    }
    return arguments;
}

// The defaults quoted here (QoS 1, 60 seconds, 1000 events) repeat the initial values in
// GatewayOptions and have to be changed together with them.
std::string gatewayUsage() {
    return "      --mqtt URL          шлюз: состояния, события и статистика на брокер MQTT\n"
           "                          (mqtt://ХОСТ[:ПОРТ], mqtts://ХОСТ[:ПОРТ] - с TLS)\n"
           "      --mqtt-prefix П     начало тем станции (по умолчанию zorvad/ИМЯ_КОМПЬЮТЕРА);\n"
           "                          темы линии - П/ЛИНИЯ/...\n"
           "      --mqtt-line ЛИНИЯ   уровень линии в темах (по умолчанию имя файла устройства)\n"
           "      --mqtt-qos 0|1      QoS публикаций (по умолчанию 1)\n"
           "      --mqtt-client-id ID идентификатор клиента MQTT (по умолчанию случайный)\n"
           "      --mqtt-password-file ФАЙЛ  строка «имя:пароль» или только пароль\n"
           "      --mqtt-cafile ФАЙЛ  сертификаты центров, которым верить (TLS)\n"
           "      --mqtt-cert ФАЙЛ, --mqtt-key ФАЙЛ  сертификат и ключ клиента (TLS)\n"
           "      --mqtt-stats-interval С  статистика каждые С секунд (по умолчанию 60)\n"
           "      --mqtt-queue N      событий в очереди, пока брокера нет (по умолчанию 1000)\n"
           "      --mqtt-spool ФАЙЛ   события до подтверждения брокером хранятся в файле и уходят\n"
           "                          после перезапуска; на диск - раз в секунду\n";
}

}  // namespace zorvad::cli
