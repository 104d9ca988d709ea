#include "cli/gateway/GatewayOptions.h"

namespace zorvad::cli {

namespace {

constexpr std::size_t kLargestQueue = 1'000'000;
constexpr int kLargestStatsInterval = 86'400;
constexpr std::size_t kLargestPrefix = 1024;
constexpr std::size_t kLargestClientId = 256;


std::optional<long> numberOf(const std::string& text, long lowest, long highest) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

// A topic level may hold any character but the wildcards and NUL; a hostname is cut at its first dot.
std::string shortHostname(const std::string& hostname) {
    std::string name = hostname.substr(0, hostname.find('.'));
    std::string safe;
    for (char c : name)
        if (c != '+' && c != '#' && c != '/' && c != '\0') safe += c;
    return safe.empty() ? "localhost" : safe;
}

}  // namespace

bool validTopicPrefix(std::string_view prefix) {
    if (prefix.empty() || prefix.size() > kLargestPrefix) return false;
    if (prefix.front() == '/' || prefix.back() == '/' || prefix.front() == '$') return false;
    if (prefix.find("//") != std::string_view::npos) return false;
    for (char c : prefix)
        if (c == '+' || c == '#' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

std::optional<std::string> applyGatewayOption(std::string_view name, const std::string& value,
                                              GatewayOptions& options) {
    if (name != "--mqtt") options.othersGiven = true;
    if (name == "--mqtt") {
        if (auto error = parseBrokerUrl(value, options.broker)) return error;
        options.url = value;
    } else if (name == "--mqtt-prefix") {
        if (!validTopicPrefix(value))
            return "неправильный префикс тем «" + value + "»: без +, #, пустых уровней и $ в начале";
        options.prefix = value;
    } else if (name == "--mqtt-line") {
        if (!validTopicPrefix(value) || value.find('/') != std::string::npos)
            return "неправильное имя линии «" + value + "»: один уровень темы, без /, +, # и $ в начале";
        options.line = value;
    } else if (name == "--mqtt-qos") {
        if (value != "0" && value != "1") return "неправильный QoS «" + value + "»: 0 или 1";
        options.qos = value[0] - '0';
    } else if (name == "--mqtt-client-id") {
        if (value.size() > kLargestClientId) return "слишком длинный идентификатор клиента MQTT";
        options.clientId = value;
    } else if (name == "--mqtt-password-file") {
        options.passwordFile = value;
    } else if (name == "--mqtt-cafile") {
        options.caFile = value;
    } else if (name == "--mqtt-cert") {
        options.certFile = value;
    } else if (name == "--mqtt-key") {
        options.keyFile = value;
    } else if (name == "--mqtt-stats-interval") {
        const auto seconds = numberOf(value, 1, kLargestStatsInterval);
        if (!seconds) return "неправильный период статистики «" + value + "»: секунды 1..86400";
        options.statsIntervalSeconds = static_cast<int>(*seconds);
    } else if (name == "--mqtt-spool") {
        if (value.empty()) return "нужно имя файла спула";
        options.spoolFile = value;
    } else if (name == "--mqtt-queue") {
        const auto limit = numberOf(value, 1, static_cast<long>(kLargestQueue));
        if (!limit) return "неправильный размер очереди «" + value + "»: 1..1000000";
        options.queueLimit = static_cast<std::size_t>(*limit);
    }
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
    if (options.certFile.empty() != options.keyFile.empty()) return "--mqtt-cert и --mqtt-key задаются вместе";
    return std::nullopt;
}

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
    std::string level = lineTopicLevel(devices[index]);
    for (std::size_t k = 0; k < index; ++k)
        if (lineTopicLevel(devices[k]) == level) level += "-" + std::to_string(index + 1);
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
