#include "pc/host/HostOptions.h"

#include <string_view>

namespace pc::host {

namespace {

constexpr std::string_view kPortOptions[2] = {"--com1", "--com2"};

HostOptions badUsage(HostOptions options, std::string error) {
    options.action = HostAction::BadUsage;
    options.error = std::move(error);
    return options;
}

}  // namespace

HostOptions parseHostOptions(int argc, const char* const* argv, std::string com1, std::string com2) {
    HostOptions options;
    options.devices[0] = std::move(com1);
    options.devices[1] = std::move(com2);
    if (argc > 0 && argv[0] != nullptr) options.programArguments.push_back(argv[0]);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string_view argument = argv[i];
        if (optionsEnded || !argument.starts_with("--")) {
            options.programArguments.push_back(argv[i]);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool hasValue = equals != std::string_view::npos;
        int port = -1;
        for (int p = 0; p < 2; ++p)
            if (name == kPortOptions[p]) port = p;
        if (port >= 0) {
            std::string_view device;
            if (hasValue) {
                device = argument.substr(equals + 1);
            } else if (i + 1 < argc && argv[i + 1] != nullptr) {
                device = argv[++i];
            } else {
                return badUsage(std::move(options), "параметру " + std::string(name) + " нужно устройство");
            }
            if (device.empty())
                return badUsage(std::move(options), "параметру " + std::string(name) + " нужно устройство");
            options.devices[port] = std::string(device);
            continue;
        }
        if (name == "--sim" || name == "--help" || name == "--version") {
            if (hasValue) return badUsage(std::move(options), "параметр " + std::string(name) + " без значения");
            if (name == "--sim") {
                options.devices[0] = options.devices[1] = kSimulatorDevice;
                continue;
            }
            options.action = name == "--help" ? HostAction::Help : HostAction::Version;
            return options;
        }
        return badUsage(std::move(options), "неизвестный параметр «" + std::string(argument) + "»");
    }
    return options;
}

}  // namespace pc::host
