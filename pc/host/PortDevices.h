// What stands behind COM1 and COM2 for a run: the host's options and environment.
#pragma once

#include <string>

namespace pc::host {

// The device value that attaches the built-in simulator.
inline constexpr const char* kSimulatorDevice = "sim";

struct PortDevices {
    std::string com[2] = {"/dev/ttyS0", "/dev/ttyS1"};
};

// /dev/ttyS0 and /dev/ttyS1, unless ZORVAD_COM1 / ZORVAD_COM2 (`com1Env`, `com2Env`, may be
// null) or the options --com1=DEV, --com2=DEV and --sim say otherwise; later options win.
// Every other argument is left to the program.
PortDevices choosePortDevices(int argc, const char* const* argv, const char* com1Env, const char* com2Env);

}  // namespace pc::host
