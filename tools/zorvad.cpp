// ZORVAD on the host machine: terminal, serial devices or the built-in simulator.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "core/Entry.h"
#include "pc/Machine.h"
#include "pc/Mouse.h"
#include "pc/Serial.h"
#include "pc/Terminate.h"
#include "pc/host/HostMachine.h"
#include "pc/host/SerialDevice.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"

namespace {

constexpr std::string_view kSimulatorDevice = "sim";
// The program could not go on for a reason of its host (not one of its own exit codes).
constexpr int kInternalFailure = 70;

struct PortChoice {
    const char* option;
    const char* environment;
    std::string device;
};

// What stands behind one COM port for this run.
struct Port {
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<pc::Line> line;
};

Port makePort(pc::host::HostMachine& host, const std::string& device) {
    Port port;
    if (device == kSimulatorDevice) {
        port.simulator = std::make_unique<sim::Simulator>();
        // The built-in line answers at whatever speed the program is set to.
        port.line = std::make_unique<sim::SimulatorLine>(*port.simulator, /*followSpeed=*/true);
    } else {
        port.line = std::make_unique<pc::host::SerialDevice>(host, device);
    }
    return port;
}

}  // namespace

int main(int argc, char** argv) {
    PortChoice choices[2] = {{"--com1=", "ZORVAD_COM1", "/dev/ttyS0"}, {"--com2=", "ZORVAD_COM2", "/dev/ttyS1"}};
    for (PortChoice& choice : choices)
        if (const char* value = std::getenv(choice.environment); value != nullptr && *value != '\0') choice.device = value;
    // Later options win, as the program's own switches do.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--sim") {
            for (PortChoice& choice : choices) choice.device = kSimulatorDevice;
            continue;
        }
        for (PortChoice& choice : choices) {
            std::string_view option = choice.option;
            if (argument.substr(0, option.size()) == option && argument.size() > option.size())
                choice.device = std::string(argument.substr(option.size()));
        }
    }

    pc::host::HostMachine host;
    pc::installBackend(&host);
    pc::resetMachine();
    // The terminal reports the mouse: a PS/2 mouse, on no COM port's interrupt line.
    pc::mouse::installDriver({});
    Port ports[2] = {makePort(host, choices[0].device), makePort(host, choices[1].device)};
    pc::attachLine(pc::kCom1, ports[0].line.get());
    pc::attachLine(pc::kCom2, ports[1].line.get());

    int exitCode = 0;
    try {
        try {
            zorvad::zorvadMain(argc, argv);
            pc::terminate(0);
        } catch (const pc::Terminated& end) {
            exitCode = end.exitCode;
        }
    } catch (const std::exception& failure) {
        host.finish(kInternalFailure, "");
        std::fprintf(stderr, "zorvad: %s\n", failure.what());
        exitCode = kInternalFailure;
    }
    pc::attachLine(pc::kCom1, nullptr);
    pc::attachLine(pc::kCom2, nullptr);
    pc::installBackend(nullptr);
    return exitCode;
}
