/*
 * Settles the device behind each COM port by overwriting: the struct's defaults first, then a
 * non-empty environment value, then the arguments from left to right.
 */
#include "pc/host/PortDevices.h"

#include <string_view>

namespace pc::host {

PortDevices choosePortDevices(int argc, const char* const* argv, const char* com1Env, const char* com2Env) {
    constexpr std::string_view kOptions[2] = {"--com1=", "--com2="};
    PortDevices devices;
    const char* environment[2] = {com1Env, com2Env};
    for (int com = 0; com < 2; ++com)
        if (environment[com] != nullptr && *environment[com] != '\0') devices.com[com] = environment[com];
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        std::string_view argument = argv[i];
        // Sets both ports, yet a --com2= after it still changes the second.
        if (argument == "--sim") {
            for (std::string& device : devices.com) device = kSimulatorDevice;
            continue;
        }
        // The size test makes a bare "--com1=" change nothing, so no device name becomes empty
        // here.
        for (int com = 0; com < 2; ++com)
            if (argument.size() > kOptions[com].size() && argument.starts_with(kOptions[com]))
                devices.com[com] = std::string(argument.substr(kOptions[com].size()));
    }
    return devices;
}

}  // namespace pc::host
