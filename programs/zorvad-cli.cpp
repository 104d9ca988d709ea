// zorvad-cli: the program's link to the controllers without its screen, for shells and test rigs.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Version.h"
#include "cli/Client.h"
#include "cli/ClientOptions.h"
#include "cli/LineMerge.h"
#ifdef ZORVAD_WITH_MQTT
#include "cli/gateway/mqtt/MosquittoLink.h"
#include "cli/gateway/mqtt/MosquittoSubscriber.h"
#endif
#include "pc/LongOptions.h"
#include "pc/Machine.h"
#include "pc/Serial.h"
#include "pc/Terminate.h"
#include "pc/host/ChildLines.h"
#include "pc/host/HostOptions.h"
#include "pc/host/Platform.h"
#include "pc/host/ProgramArguments.h"
#include "pc/host/StandardStreams.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"

namespace {

constexpr int kInternalFailure = 70;
// The monitor sends nothing and stamps each byte with the time it reached the host, so it may take
// what the line brings a little at a time: a wake-up for every character of a line running flat
// out would cost more than all its work.
constexpr pc::Nanoseconds kMonitorWakeQuantum = 1'000'000;  // 1 ms

bool write(std::FILE* stream, const std::string& text) { return pc::host::writeText(stream, text); }

// The gateway's default topic prefix names the host.
std::string hostName() {
#ifdef _WIN32
    const char* name = pc::host::environmentVariable("COMPUTERNAME");
    return name != nullptr ? name : "";
#else
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
#endif
}

// The command line for one of several lines: every device option left out, that line's put in.
std::vector<std::string> oneLineArguments(int argc, char** argv, const std::string& device) {
    std::vector<std::string> arguments{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") {
            arguments.insert(arguments.end(), argv + i, argv + argc);
            break;
        }
        if (a == "--device" || a == "--devices") {
            ++i;
            continue;
        }
        if (a.starts_with("--device=") || a.starts_with("--devices=")) continue;
        arguments.emplace_back(a);
    }
    arguments.insert(arguments.begin() + 1, {"--device", device});
    return arguments;
}

// Several lines: one process each, so that each is polled at its own pace and a fault on one
// never holds up another; their output merged here line by line.
int runLines(int argc, char** argv, const zorvad::cli::ClientOptions& options) {
    std::vector<std::vector<std::string>> arguments;
    for (std::size_t k = 0; k < options.devices.size(); ++k) {
        arguments.push_back(oneLineArguments(argc, argv, options.devices[k]));
        // Each line's gateway publishes under a topic level of its own; the options go before a "--".
        const auto gateway = zorvad::cli::lineGatewayArguments(options.gateway, hostName(), options.devices, k);
        auto& line = arguments.back();
        const auto end = std::find(line.begin() + 1, line.end(), "--");
        line.insert(end, gateway.begin(), gateway.end());
    }
    zorvad::cli::LineMerge merge;
    bool outputLost = false;
    const std::vector<int> codes = pc::host::runChildLines(arguments, [&](std::size_t child, bool error,
                                                                          const std::string& text) {
        const std::string& device = options.devices[child];
        if (error) {
            write(stderr, zorvad::cli::tagLine(device, text) + "\n");
        } else if (const std::string line = merge.feed(device, text); !line.empty() && !outputLost) {
            outputLost = !write(stdout, line);
        }
    });
    if (!outputLost) write(stdout, merge.summary());
    return zorvad::cli::worstExit(codes);
}


}  // namespace

int main(int systemArgc, char** systemArgv) {
    // A reader that goes away (`| head`) is a request to stop, once: a run still brings every
    // controller back to no dose instead of dying of SIGPIPE with them dispensing.
    pc::host::prepareStandardStreams();
    pc::host::ignoreLostReader();
    pc::host::ProgramArguments arguments(systemArgc, systemArgv);
    const int argc = arguments.argc();
    char** argv = arguments.argv();
    zorvad::cli::ClientOptions options;
    const char* device = pc::host::environmentVariable("ZORVAD_COM1");
    if (device == nullptr || *device == '\0') device = pc::host::kDefaultComDevices[0];
    if (auto error = zorvad::cli::parseClientOptions(argc, argv, device, options)) {
        write(stderr, pc::usageErrorText("zorvad-cli", *error));
        return pc::kExitBadUsage;
    }
    if (options.help) {
        write(stdout, zorvad::cli::clientUsage());
        return 0;
    }
    if (options.version) {
        write(stdout, zorvad::versionText("zorvad-cli"));
        return 0;
    }
    if (options.devices.size() > 1) return runLines(argc, argv, options);

    // No terminal of its own: the host machine never shows a screen, as the client draws none.
    pc::host::HostMachine host;
    // The monitor takes what the line brings a little at a time; the rest run ahead up to the
    // host's default quantum, a request in one write and a reply read together (HostMachine.h).
    if (options.subcommand == zorvad::cli::Subcommand::Monitor) host.setWakeQuantum(kMonitorWakeQuantum);
    // Ctrl-\ too goes the orderly way: a run resets every controller before it ends.
    host.endOnQuit();
    pc::installBackend(&host);
    pc::resetMachine();
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<pc::Line> line;
    if (options.device == pc::host::kSimulatorDevice) {
        simulator = std::make_unique<sim::Simulator>();
        line = std::make_unique<sim::SimulatorLine>(*simulator, /*followSpeed=*/true);
    } else {
        line = std::make_unique<pc::host::SerialDevice>(host, options.device);
    }
    pc::attachLine(pc::kCom1, line.get());

    zorvad::cli::ClientIo io;
    io.out = [&io](const std::string& text) {
        if (!write(stdout, text) && !io.outputLost) {
            io.outputLost = true;
            pc::requestExit(0);
        }
    };
    io.err = [](const std::string& text) { write(stderr, text); };
    io.progress = pc::host::isTerminal(stderr);
#ifdef ZORVAD_WITH_MQTT
    io.brokerLink = zorvad::cli::makeMosquittoLink;
    io.brokerSubscriber = zorvad::cli::makeMosquittoSubscriber;
#endif
    io.hostname = hostName();
    io.environment = [](const char* name) -> const char* { return pc::host::environmentVariable(name); };

    int exitCode = 0;
    try {
        try {
            exitCode = zorvad::cli::runClient(options, io);
        } catch (const pc::Terminated& end) {
            exitCode = end.exitCode;
        }
    } catch (const std::exception& failure) {
        write(stderr, std::string("zorvad-cli: ") + failure.what() + "\n");
        exitCode = kInternalFailure;
    }
    pc::attachLine(pc::kCom1, nullptr);
    pc::installBackend(nullptr);
    return exitCode;
}
