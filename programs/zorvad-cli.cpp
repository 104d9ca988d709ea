// zorvad-cli: the program's link to the controllers without its screen, for shells and test rigs.
#include <memory>

#include "cli/ClientMain.h"
#ifdef ZORVAD_WITH_MQTT
#include "cli/gateway/mqtt/MosquittoLink.h"
#include "cli/gateway/mqtt/MosquittoSubscriber.h"
#endif
#include "pc/host/ChildLines.h"
#include "pc/host/HostName.h"
#include "pc/host/LineMachine.h"
#include "pc/host/Platform.h"
#include "pc/host/ProgramArguments.h"
#include "pc/host/StandardStreams.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"

namespace {

// The built-in simulator and its line, owned together.
struct BuiltInLine {
    sim::Simulator simulator;
    sim::SimulatorLine line{simulator, /*followSpeed=*/true};
};

}  // namespace

int main(int systemArgc, char** systemArgv) {
    // The arguments as the system has them (UTF-16 on Windows), carried as UTF-8.
    pc::host::ProgramArguments arguments(systemArgc, systemArgv);
    // A reader that goes away (`| head`) is a request to stop, once: a run still brings every
    // controller back to no dose instead of dying of SIGPIPE with them dispensing.
    pc::host::prepareStandardStreams();
    pc::host::ignoreLostReader();
    zorvad::cli::ClientPlatform platform;
    platform.environment = pc::host::environmentVariable;
    platform.hostname = pc::host::hostName();
#ifdef ZORVAD_WITH_MQTT
    platform.brokerLink = zorvad::cli::makeMosquittoLink;
    platform.brokerSubscriber = zorvad::cli::makeMosquittoSubscriber;
#endif
#ifdef _WIN32
    platform.windows = true;
#endif
    platform.write = [](bool error, const std::string& text) {
        return pc::host::writeText(error ? stderr : stdout, text);
    };
    platform.errorIsTerminal = [] { return pc::host::isTerminal(stderr); };
    platform.runLines = pc::host::runChildLines;
    platform.runMachine = [](const std::string& device, std::int64_t quantum, const std::function<int()>& body) {
        return pc::host::runOnLineMachine(
            device, quantum,
            [] {
                const auto owned = std::make_shared<BuiltInLine>();
                return std::shared_ptr<pc::Line>(owned, &owned->line);
            },
            body);
    };
    return zorvad::cli::clientMain(arguments.argc(), arguments.argv(), platform);
}
