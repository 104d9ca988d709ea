/*
 * Prepares what a Gateway needs before it runs. startGateway goes through the topic prefix,
 * credentials, spool and link in turn and stops at the first problem, which it prints and turns
 * into an exit code. The caller should test exitCode or link before using the rest, since an early
 * return leaves link null.
 */
#include "cli/gateway/GatewayStart.h"

#include <cstdio>
#include <random>

namespace zorvad::cli {

std::string randomClientId() {
    std::random_device source;
    char id[16];
    // Seven characters of "zorvad-", eight digits and the closing NUL fill the 16 bytes exactly.
    std::snprintf(id, sizeof id, "zorvad-%08X", static_cast<unsigned>(source() & 0xFFFFFFFFu));
    return id;
}

GatewayStart startGateway(const GatewayOptions& options, const std::string& device, ClientIo& io) {
    GatewayStart start;
    start.options = options;
    // The copy now holds PREFIX/LINE in prefix while line is unchanged, so passing it through
    // lineTopicPrefix again would add the line twice.
    start.options.prefix = lineTopicPrefix(options, io.hostname, device);
    if (!io.brokerLink) {
        io.err(io.noGatewayOnPlatform
                   ? "zorvad-cli: --mqtt: в версии для Windows шлюза MQTT нет; он есть в версии для Linux\n"
                   : "zorvad-cli: --mqtt: эта сборка без шлюза MQTT (при сборке не было libmosquitto-dev)\n");
        start.exitCode = kExitBadUsage;
        return start;
    }
    const auto variable = [&](const char* name) -> const char* {
        return io.environment ? io.environment(name) : nullptr;
    };
    BrokerSettings settings;
    settings.address = options.broker;
    settings.clientId = options.clientId.empty() ? randomClientId() : options.clientId;
    settings.caFile = options.caFile;
    settings.certFile = options.certFile;
    settings.keyFile = options.keyFile;
    settings.qos = options.qos;
    // The broker publishes the will when the connection is lost without a proper close. Topic,
    // text and retain flag match the "offline" of Gateway::finish, so it replaces the retained
    // "online".
    settings.will = BrokerMessage{start.options.prefix + "/status", "offline", true};
    if (auto problem = readCredentials(options.passwordFile, variable("ZORVAD_MQTT_USERNAME"),
                                       variable("ZORVAD_MQTT_PASSWORD"), settings.credentials)) {
        io.err("zorvad-cli: " + problem->message + "\n");
        start.exitCode = problem->exitCode;
        return start;
    }
    if (!options.spoolFile.empty()) {
        Spool::Opening opening = Spool::open(options.spoolFile, options.queueLimit);
        for (const std::string& note : opening.notes) io.err("zorvad-cli: " + note + "\n");
        if (!opening.spool) {
            io.err("zorvad-cli: " + opening.problem + "\n");
            start.exitCode = kExitCannotOpen;
            return start;
        }
        start.spool = std::move(opening.spool);
    }
    std::string problem;
    start.link = io.brokerLink(settings, problem);
    // Wiped before the link is checked, so the credentials in settings are cleared on failure too.
    settings.credentials.wipe();
    if (!start.link) {
        io.err("zorvad-cli: брокер " + brokerUrl(options.broker) + ": " + problem + "\n");
        start.exitCode = kExitCannotOpen;
    }
    return start;
}

}  // namespace zorvad::cli
