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
#include "pc/host/PortDevices.h"
#include "pc/host/SerialDevice.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"

namespace {

// The program could not go on for a reason of its host (not one of its own exit codes).
constexpr int kInternalFailure = 70;

// What stands behind one COM port for this run.
struct Port {
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<pc::Line> line;
};

Port makePort(pc::host::HostMachine& host, const std::string& device) {
    Port port;
    if (device == pc::host::kSimulatorDevice) {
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
    const pc::host::PortDevices devices =
        pc::host::choosePortDevices(argc, argv, std::getenv("ZORVAD_COM1"), std::getenv("ZORVAD_COM2"));

    pc::host::HostMachine host;
    pc::installBackend(&host);
    pc::resetMachine();
    // The terminal reports the mouse: a PS/2 mouse, on no COM port's interrupt line.
    pc::mouse::installDriver({});
    Port ports[2] = {makePort(host, devices.com[0]), makePort(host, devices.com[1])};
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
