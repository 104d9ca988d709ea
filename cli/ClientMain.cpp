#include "cli/ClientMain.h"

#include <cstdlib>
#include <exception>

#include "base/Version.h"
#include "cli/Client.h"
#include "cli/LineChildren.h"
#include "pc/LongOptions.h"
#include "pc/Terminate.h"

namespace zorvad::cli {

namespace {

constexpr int kInternalFailure = 70;
// The monitor sends nothing and stamps each byte with the time it reached the host, so it may take
// what the line brings a little at a time: a wake-up for every character of a line running flat
// out would cost more than all its work. The rest run ahead up to the host's default quantum, a
// request in one write and a reply read together.
constexpr std::int64_t kMonitorWakeQuantum = 1'000'000;  // 1 ms

int runOneLine(const ClientOptions& options, const ClientPlatform& platform) {
    ClientIo io;
    io.out = [&io, &platform](const std::string& text) {
        if (!platform.write(false, text) && !io.outputLost) {
            io.outputLost = true;
            pc::requestExit(0);
        }
    };
    io.err = [&platform](const std::string& text) { platform.write(true, text); };
    io.progress = platform.errorIsTerminal && platform.errorIsTerminal();
    io.brokerLink = platform.brokerLink;
    io.noGatewayOnPlatform = platform.windows;
    io.hostname = platform.hostname;
    io.environment = platform.environment;
    const std::int64_t quantum = options.subcommand == Subcommand::Monitor ? kMonitorWakeQuantum : 0;
    // A capture read back or converted needs no line at all.
    const bool noLine = options.subcommand == Subcommand::Convert || !options.readFile.empty();
    return platform.runMachine(noLine ? std::string() : options.device, quantum, [&] {
        try {
            return runClient(options, io);
        } catch (const pc::Terminated& end) {
            return end.exitCode;
        }
    });
}

}  // namespace

int clientMain(int argc, char** argv, const ClientPlatform& platform) {
    ClientOptions options;
    if (auto error = parseClientOptions(argc, argv, platform.environment("ZORVAD_COM1"), options)) {
        platform.write(true, pc::usageErrorText("zorvad-cli", *error));
        return pc::kExitBadUsage;
    }
    if (options.help) {
        platform.write(false, clientUsage());
        return 0;
    }
    if (options.version) {
        platform.write(false, versionText("zorvad-cli"));
        return 0;
    }
    if (options.devices.size() > 1) return runLines(argc, argv, options, platform);
    try {
        return runOneLine(options, platform);
    } catch (const std::exception& failure) {
        platform.write(true, std::string("zorvad-cli: ") + failure.what() + "\n");
        return kInternalFailure;
    }
}

}  // namespace zorvad::cli
