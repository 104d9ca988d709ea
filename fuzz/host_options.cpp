// Arbitrary host options and environment: each port ends on a device named by the default, its
// variable, --sim or the last --comN= option, never on an empty name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/host/PortDevices.h"

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Zero bytes split the input: the two variables first, then the arguments.
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size && parts.size() < 64; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    while (parts.size() < 2) parts.emplace_back();
    std::vector<const char*> argv = {"zorvad"};
    for (std::size_t i = 2; i < parts.size(); ++i) argv.push_back(parts[i].c_str());
    const int argc = static_cast<int>(argv.size());
    const char* environment[2] = {parts[0].c_str(), data[0] & 1 ? nullptr : parts[1].c_str()};

    const pc::host::PortDevices devices = pc::host::choosePortDevices(argc, argv.data(), environment[0], environment[1]);
    const pc::host::PortDevices defaults;
    for (int com = 0; com < 2; ++com) {
        const std::string& device = devices.com[com];
        require(!device.empty());
        // Where it came from: the last option that names this port decides.
        std::string expected = environment[com] != nullptr && *environment[com] ? environment[com] : defaults.com[com];
        const std::string option = com == 0 ? "--com1=" : "--com2=";
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[static_cast<std::size_t>(i)];
            if (argument == "--sim") expected = pc::host::kSimulatorDevice;
            if (argument.size() > option.size() && argument.compare(0, option.size(), option) == 0)
                expected = argument.substr(option.size());
        }
        require(device == expected);
    }
    return 0;
}
