// The options of a program's command line ("--name", "--name=value", "--name value") and the one
// form of a usage error, for zorvad, zorvad-cli and zorvad-sim alike.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The exit code of bad usage, in every program.
inline constexpr int kExitBadUsage = 2;

struct OptionSpec {
    std::string_view name;  // as written: "--device", "-v"
    bool takesValue = false;
    // Scanning ends here (--help, --version): what follows is not looked at.
    bool endsScan = false;
    // What the option's value is, for "параметру --com1 нужно устройство".
    std::string_view valueIs = "значение";
    // The program's own grouping, which the scanner does not look at (the client: the subcommands
    // an option belongs to).
    unsigned belongsTo = 0;
};

// Which arguments are options: those starting with "--" (the rest are the program's own), or those
// starting with "-" (a lone "-" is an operand).
enum class OptionsStart { DoubleDash, Dash };

struct ScannedArgument {
    const OptionSpec* option;  // nullptr: an operand
    const char* text;          // the argument itself (an operand, or the option as written)
    std::string value;         // the option's value
};

struct OptionScan {
    std::vector<ScannedArgument> arguments;  // left to right
    std::string error;                       // Russian, UTF-8, naming the option; "" when none
};

// Scans argv[1..argc-1]; null arguments are passed over and "--" makes every later argument an
// operand. A value follows "=" or is the next argument whole, even one that looks like an option;
// an empty value, a value given to an option without one and an unknown option are errors.
OptionScan scanOptions(int argc, const char* const* argv, std::span<const OptionSpec> options, OptionsStart start);

// What a program writes to standard error for bad usage: "PROGRAM: MESSAGE", then where to read more.
std::string usageErrorText(std::string_view program, std::string_view message);

}  // namespace pc
