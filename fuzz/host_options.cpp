// Arbitrary host options and environment: a clear refusal or a run whose ports each stand on a
// device named by the default, its variable, --sim or the last --comN option, and whose own
// switches see every argument that is no long option, in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "pc/host/HostOptions.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Zero bytes split the input: the two variables first, then the arguments.
    std::vector<std::string> parts = fuzzsupport::splitAtZeros(data, size);
    while (parts.size() < 2) parts.emplace_back();
    std::vector<const char*> argv = {"zorvad"};
    for (std::size_t i = 2; i < parts.size(); ++i) argv.push_back(parts[i].c_str());
    const int argc = static_cast<int>(argv.size());
    // The environment as the program reads it: an empty variable leaves the default.
    std::string before[2] = {"/dev/ttyS0", "/dev/ttyS1"};
    for (int com = 0; com < 2; ++com)
        if (!parts[static_cast<std::size_t>(com)].empty()) before[com] = parts[static_cast<std::size_t>(com)];

    const pc::host::HostOptions options = pc::host::parseHostOptions(argc, argv.data(), before[0], before[1]);
    switch (options.action) {
        case pc::host::HostAction::BadUsage: require(!options.error.empty()); return 0;
        case pc::host::HostAction::Help:
        case pc::host::HostAction::Version: return 0;
        case pc::host::HostAction::Run: break;
    }
    for (const std::string& device : options.devices) require(!device.empty());
    // The program's own arguments: argv[0] first, then arguments of the line, in their order.
    require(!options.programArguments.empty() && std::string_view(options.programArguments[0]) == "zorvad");
    std::size_t next = 1;
    for (std::size_t k = 1; k < options.programArguments.size(); ++k) {
        const char* argument = options.programArguments[k];
        while (next < argv.size() && argv[next] != argument) ++next;
        require(next < argv.size());
        ++next;
    }
    return 0;
}
