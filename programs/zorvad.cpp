// ZORVAD on the host machine: terminal, serial devices or the built-in simulator.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "base/Version.h"
#include "core/Entry.h"
#include "core/Usage.h"
#include "link/LineEcho.h"
#include "pc/ComDevices.h"
#include "pc/LongOptions.h"
#include "pc/Machine.h"
#include "pc/MouseDriver.h"
#include "pc/Serial.h"
#include "pc/Terminate.h"
#include "pc/host/HostOptions.h"
#include "pc/host/Platform.h"
#include "pc/host/ProgramArguments.h"
#include "pc/host/StandardStreams.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"

namespace {

using pc::host::kSimulatorDevice;
// The program could not go on for a reason of its host (not one of its own exit codes).
constexpr int kInternalFailure = 70;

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

int main(int systemArgc, char** systemArgv) {
    pc::host::prepareStandardStreams();
    pc::host::ProgramArguments arguments(systemArgc, systemArgv);
    std::string devices[2] = {pc::defaultComDevice(0), pc::defaultComDevice(1)};
    constexpr const char* kEnvironment[2] = {"ZORVAD_COM1", "ZORVAD_COM2"};
    for (int p = 0; p < 2; ++p)
        if (const char* value = pc::host::environmentVariable(kEnvironment[p]); value != nullptr && *value != '\0')
            devices[p] = value;
    pc::host::HostOptions options = pc::host::parseHostOptions(arguments.argc(), arguments.argv(), devices[0],
                                                               devices[1]);
    switch (options.action) {
        case pc::host::HostAction::Run: break;
        case pc::host::HostAction::Help: pc::host::writeText(stdout, zorvad::zorvadUsage()); return 0;
        case pc::host::HostAction::Version: pc::host::writeText(stdout, zorvad::versionText("zorvad")); return 0;
        case pc::host::HostAction::BadUsage:
            pc::host::writeText(stderr, pc::usageErrorText("zorvad", options.error));
            return pc::kExitBadUsage;
    }
    // The program's own switches never see a long option or its value.
    const int programArgc = static_cast<int>(options.programArguments.size());
    options.programArguments.push_back(nullptr);

    zorvad::setEchoModeNamed(options.echo.c_str());

    pc::host::HostMachine host;
    pc::installBackend(&host);
    pc::resetMachine();
    // The terminal reports the mouse: a PS/2 mouse, on no COM port's interrupt line.
    pc::mouse::installDriver({});
    Port ports[2] = {makePort(host, options.devices[0]), makePort(host, options.devices[1])};
    pc::attachLine(pc::kCom1, ports[0].line.get());
    pc::attachLine(pc::kCom2, ports[1].line.get());

    int exitCode = 0;
    try {
        try {
            zorvad::zorvadMain(programArgc, options.programArguments.data());
            pc::terminate(0);
        } catch (const pc::Terminated& end) {
            exitCode = end.exitCode;
        }
    } catch (const std::exception& failure) {
        host.finish(kInternalFailure, "");
        pc::host::writeText(stderr, std::string("zorvad: ") + failure.what() + "\n");
        exitCode = kInternalFailure;
    }
    pc::attachLine(pc::kCom1, nullptr);
    pc::attachLine(pc::kCom2, nullptr);
    pc::installBackend(nullptr);
    return exitCode;
}
