/*
 * Builds a HostOptions from the command line in two stages. scanOptions first matches argv against
 * the table, then a single loop applies the results in order over the devices passed in. Arguments
 * that match no option are collected for the program itself.
 */
#include "pc/host/HostOptions.h"

#include <string_view>

#include "pc/LongOptions.h"

namespace pc::host {

namespace {

constexpr OptionSpec kOptions[] = {
    {"--com1", true, false, "устройство"},
    {"--com2", true, false, "устройство"},
    {"--sim"},
    {"--echo", true},
    {"--help", false, true},
    {"--version", false, true},
};

}  // namespace

HostOptions parseHostOptions(int argc, const char* const* argv, std::string com1, std::string com2) {
    HostOptions options;
    options.devices[0] = std::move(com1);
    options.devices[1] = std::move(com2);
    // Only the pointer is stored, so argv must outlive the returned options.
    if (argc > 0 && argv[0] != nullptr) options.programArguments.push_back(argv[0]);
    OptionScan scan = scanOptions(argc, argv, kOptions, OptionsStart::DoubleDash);
    // A failed scan returns before any option is applied, leaving the devices as passed in.
    if (!scan.error.empty()) {
        options.action = HostAction::BadUsage;
        options.error = std::move(scan.error);
        return options;
    }
    for (ScannedArgument& argument : scan.arguments) {
        if (argument.option == nullptr) {
            options.programArguments.push_back(argument.text);
            continue;
        }
        const std::string_view name = argument.option->name;
        if (name == "--com1" || name == "--com2") {
            options.devices[name == "--com1" ? 0 : 1] = std::move(argument.value);
        } else if (name == "--sim") {
            // Order matters: "--sim --com2 /dev/x" keeps the simulator on COM1 only, while the
            // reverse order puts it on both.
            options.devices[0] = options.devices[1] = kSimulatorDevice;
        } else if (name == "--echo") {
            if (argument.value != "auto" && argument.value != "on" && argument.value != "off") {
                options.action = HostAction::BadUsage;
                options.error = "--echo: «" + argument.value + "» не из auto, on, off";
                return options;
            }
            options.echo = std::move(argument.value);
        } else {
            // Every name not tested above lands here, so a new table entry needs its own branch or
            // it acts as --version.
            options.action = name == "--help" ? HostAction::Help : HostAction::Version;
        }
    }
    return options;
}

}  // namespace pc::host
