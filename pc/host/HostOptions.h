// The host's long options of zorvad (GNU style), kept apart from the program's own "-x" switches.
#pragma once

#include <string>
#include <vector>

namespace pc::host {

// The device that stands for the built-in simulator.
inline constexpr const char* kSimulatorDevice = "sim";

enum class HostAction { Run, Help, Version, BadUsage };

struct HostOptions {
    HostAction action = HostAction::Run;
    // What stands behind COM1 and COM2: a device path or kSimulatorDevice.
    std::string devices[2];
    // argv[0] and every argument that is not a long option, in order: the program's own
    // switches see only these, so the value of "--com1 /dev/x" is never taken for "/d".
    std::vector<const char*> programArguments;
    // --echo: "auto", "on" or "off" (the link's business: passed on as it is).
    std::string echo = "auto";
    // For BadUsage: what was wrong, in Russian (UTF-8).
    std::string error;
};

// Options, left to right, later ones winning: --com1 DEV, --com1=DEV (likewise --com2), --sim
// (both ports), --echo auto|on|off, --help, --version; "--" ends them. Any other argument starting with "--" is bad
// usage. `com1` and `com2` are the devices before the options (the environment or the defaults).
HostOptions parseHostOptions(int argc, const char* const* argv, std::string com1, std::string com2);

}  // namespace pc::host
