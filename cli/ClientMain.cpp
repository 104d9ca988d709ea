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
// Every subcommand runs ahead up to the host's default quantum, a request in one write and a reply
// read together; the monitor takes the device's reads as they come, stamped by their own times.
constexpr std::int64_t kDefaultWakeQuantum = 0;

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
    io.brokerSubscriber = platform.brokerSubscriber;
    io.noGatewayOnPlatform = platform.windows;
    io.hostname = platform.hostname;
    io.environment = platform.environment;
    const std::int64_t quantum = kDefaultWakeQuantum;
    // A capture read back or converted needs no line at all, and nor does the office's view.
    const bool noLine = options.subcommand == Subcommand::Convert || options.subcommand == Subcommand::Fleet ||
                        !options.readFile.empty();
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
