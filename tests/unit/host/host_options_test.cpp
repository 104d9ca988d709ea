// The long options of zorvad: devices, help and version, bad usage, and what the program's switches see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/host/HostOptions.h"

namespace {

using pc::host::HostAction;
using pc::host::HostOptions;
using pc::host::parseHostOptions;

// Feeds command lines to parseHostOptions and checks the action it chooses, the two device names,
// the echo mode and the arguments left for the program. parse adds the program's name and fixed
// default devices, so a table row holds just what a user would type, and passedOn takes the name
// off again. One table holds lines that must run; the other is chiefly for help, version and bad
// usage.
HostOptions parse(std::vector<const char*> args) {
    // args is a copy, so the table's row stays as it was.
    args.insert(args.begin(), "zorvad");
    return parseHostOptions(static_cast<int>(args.size()), args.data(), "/dev/ttyS0", "/dev/ttyS1");
}

std::vector<std::string> passedOn(const HostOptions& options) {
    // Needs at least the program's name in the list: begin() + 1 is not valid on an empty vector.
    return {options.programArguments.begin() + 1, options.programArguments.end()};
}

struct DeviceCase {
    std::vector<const char*> args;
    std::string com1, com2;
    std::vector<std::string> programSwitches;
};

TEST(HostOptions, DevicesAndWhatTheProgramSwitchesSee) {
    const DeviceCase cases[] = {
        {{}, "/dev/ttyS0", "/dev/ttyS1", {}},
        {{"--com1=/dev/ttyUSB0"}, "/dev/ttyUSB0", "/dev/ttyS1", {}},
        // A separate value is taken whole; "/dev/..." must never reach the switches as "/d".
        {{"--com1", "/dev/ttyUSB0", "-2"}, "/dev/ttyUSB0", "/dev/ttyS1", {"-2"}},
        {{"-4800", "--com2", "/dev/x", "-m"}, "/dev/ttyS0", "/dev/x", {"-4800", "-m"}},
        {{"--com1=a", "--com1", "b"}, "b", "/dev/ttyS1", {}},
        {{"--sim"}, "sim", "sim", {}},
        {{"--sim", "--com2=/dev/y"}, "sim", "/dev/y", {}},
        {{"--com1", "--sim"}, "--sim", "/dev/ttyS1", {}},
        // "=" inside the device stays part of it.
        {{"--com1=/dev/serial/by-id/a=b"}, "/dev/serial/by-id/a=b", "/dev/ttyS1", {}},
        // After "--" everything is the program's, long-looking or not.
        {{"--", "--help", "-d"}, "/dev/ttyS0", "/dev/ttyS1", {"--help", "-d"}},
        {{"COM2", "/h"}, "/dev/ttyS0", "/dev/ttyS1", {"COM2", "/h"}},
    };
    for (const DeviceCase& c : cases) {
        const HostOptions options = parse(c.args);
        // The first row has no arguments, so args[0] cannot be read there.
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(options.action, HostAction::Run) << label << ": " << options.error;
        // Later options win: --sim sets both devices, then --com2=/dev/y replaces the second and
        // leaves sim on the first.
        EXPECT_EQ(options.devices[0], c.com1) << label;
        EXPECT_EQ(options.devices[1], c.com2) << label;
        EXPECT_EQ(passedOn(options), c.programSwitches) << label;
        EXPECT_STREQ(options.programArguments[0], "zorvad");
        EXPECT_EQ(options.echo, "auto") << label;
    }
    // The echo's mode, the last one winning; its value never reaches the switches.
    const HostOptions echo = parse({"--echo=on", "-2", "--echo", "off"});
    EXPECT_EQ(echo.echo, "off");
    EXPECT_EQ(passedOn(echo), std::vector<std::string>{"-2"});
}

// An empty errorHas leaves the message unchecked; it does not demand an empty one.
struct ActionCase {
    std::vector<const char*> args;
    HostAction action;
    std::string errorHas;
};

TEST(HostOptions, HelpVersionAndBadUsage) {
    // An unknown option is quoted whole, value included, as in «--bogus=1». A known option with a
    // missing or unwanted value is looked for by its name alone, and a wrong echo mode by the
    // quoted value.
    const ActionCase cases[] = {
        {{"--help"}, HostAction::Help, ""},
        {{"--version"}, HostAction::Version, ""},
        {{"-2", "--version", "--bogus"}, HostAction::Version, ""},  // stops at the first
        {{"--bogus"}, HostAction::BadUsage, "«--bogus»"},
        {{"--bogus=1"}, HostAction::BadUsage, "«--bogus=1»"},
        {{"--com3=/dev/x"}, HostAction::BadUsage, "«--com3=/dev/x»"},
        {{"--Help"}, HostAction::BadUsage, "«--Help»"},
        {{"--com1"}, HostAction::BadUsage, "--com1"},
        {{"--com2="}, HostAction::BadUsage, "--com2"},
        {{"--sim=yes"}, HostAction::BadUsage, "--sim"},
        {{"--help=x"}, HostAction::BadUsage, "--help"},
        {{"--echo=yes"}, HostAction::BadUsage, "«yes»"},
        {{"--echo"}, HostAction::BadUsage, "--echo"},
        {{"--echo", "on"}, HostAction::Run, ""},
    };
    for (const ActionCase& c : cases) {
        const HostOptions options = parse(c.args);
        // Each row needs at least one argument, since the first is its label.
        EXPECT_EQ(options.action, c.action) << c.args[0];
        if (!c.errorHas.empty()) {
            EXPECT_NE(options.error.find(c.errorHas), std::string::npos) << options.error;
        }
    }
}

}  // namespace
