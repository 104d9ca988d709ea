// zorvad-cli: the program's link to the controllers without its screen, for shells and test rigs.
#include <unistd.h>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "base/Version.h"
#include "cli/Client.h"
#include "cli/ClientOptions.h"
#ifdef ZORVAD_WITH_MQTT
#include "cli/mqtt/MosquittoLink.h"
#endif
#include "pc/LongOptions.h"
#include "pc/Machine.h"
#include "pc/Serial.h"
#include "pc/Terminate.h"
#include "pc/host/HostMachine.h"
#include "pc/host/HostOptions.h"
#include "pc/host/SerialDevice.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"

namespace {

constexpr int kInternalFailure = 70;

bool write(std::FILE* stream, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    zorvad::cli::ClientOptions options;
    if (auto error = zorvad::cli::parseClientOptions(argc, argv, std::getenv("ZORVAD_COM1"), options)) {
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

    // No terminal of its own: the host machine never shows a screen, as the client draws none.
    pc::host::HostMachine host;
    // The client lives by the line's own timing: every byte goes out and comes in on time, at the
    // cost of more wake-ups than the program's. (--fast sends the next request as soon as a reply's
    // last byte is in, so a reply read in batches, as the program reads it, would slow it.)
    host.setWakeQuantum(0);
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
    // A reader that goes away (`| head`) is a request to stop, once: a run still brings every
    // controller back to no dose instead of dying of SIGPIPE with them dispensing.
    std::signal(SIGPIPE, SIG_IGN);
    io.out = [](const std::string& text) {
        static bool lost = false;
        if (!write(stdout, text) && !lost) {
            lost = true;
            pc::requestExit(0);
        }
    };
    io.err = [](const std::string& text) { write(stderr, text); };
    io.progress = isatty(STDERR_FILENO) != 0;
#ifdef ZORVAD_WITH_MQTT
    io.brokerLink = zorvad::cli::makeMosquittoLink;
#endif
    char hostname[256] = {};
    if (gethostname(hostname, sizeof hostname - 1) == 0) io.hostname = hostname;
    io.environment = [](const char* name) -> const char* { return std::getenv(name); };

    int exitCode = 0;
    try {
        try {
            exitCode = zorvad::cli::runClient(options, io);
        } catch (const pc::Terminated& end) {
            exitCode = end.exitCode;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "zorvad-cli: %s\n", failure.what());
        exitCode = kInternalFailure;
    }
    pc::attachLine(pc::kCom1, nullptr);
    pc::installBackend(nullptr);
    return exitCode;
}
