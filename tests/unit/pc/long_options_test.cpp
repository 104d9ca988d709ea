// The one option scanner of the three programs, and the one form of their usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/LongOptions.h"

namespace {

using pc::OptionsStart;

// Runs argument lists through scanOptions against one option table and compares the options and
// operands found, or the error text, with what each row expects. The table covers the kinds of
// option: with a value, without one, and --help, whose third field ends the scan so that a bad
// option after it goes unreported. The last field names the missing value in the error, and
// --count, which leaves it out, gets the general word. A last test checks how an error is framed
// for the user.
constexpr pc::OptionSpec kOptions[] = {
    {"--device", true, false, "устройство"},
    {"--count", true},
    {"--json"},
    {"-v"},
    {"--help", false, true},
    {"--trace", true, false, "файл"},
    {"--tap", true, false, "путь"},
    {"--mqtt", true, false, "адрес брокера"},
};

// What a scan found, as text: "--device=/dev/x", "-v", or an operand as it stands.
std::vector<std::string> found(const pc::OptionScan& scan) {
    // The "=" depends on whether the option takes a value, not on whether one is stored, so a
    // switch prints as its bare name.
    std::vector<std::string> out;
    for (const pc::ScannedArgument& a : scan.arguments)
        out.push_back(a.option == nullptr ? std::string(a.text)
                                          : std::string(a.option->name) + (a.option->takesValue ? "=" + a.value : ""));
    return out;
}

// A row checks either the list or the error: when errorHas is set, arguments is not compared. The
// start mode decides whether a single dash can open an option.
struct ScanCase {
    std::vector<const char*> args;
    OptionsStart start;
    std::vector<std::string> arguments;
    std::string errorHas;  // "" when the scan succeeds
};

TEST(LongOptions, ScanTable) {
    const ScanCase cases[] = {
        {{"--device=/dev/x", "scan"}, OptionsStart::Dash, {"--device=/dev/x", "scan"}, ""},
        // A separate value is taken whole, even one that looks like an option; "=" stays in it.
        {{"--device", "--json", "--count", "a=b"}, OptionsStart::Dash, {"--device=--json", "--count=a=b"}, ""},
        {{"-", "-v", "x"}, OptionsStart::Dash, {"-", "-v", "x"}, ""},
        // With options only from "--", a short switch is the program's own.
        {{"-v", "/m", "--json"}, OptionsStart::DoubleDash, {"-v", "/m", "--json"}, ""},
        {{"--json", "--", "--bogus", "-v"}, OptionsStart::Dash, {"--json", "--bogus", "-v"}, ""},
        {{"--help", "--bogus"}, OptionsStart::Dash, {"--help"}, ""},
        {{"--bogus"}, OptionsStart::Dash, {}, "неизвестный параметр «--bogus»"},
        {{"--json=1"}, OptionsStart::Dash, {}, "параметр --json без значения"},
        {{"-v=1"}, OptionsStart::Dash, {}, "«-v=1»"},
        {{"--device"}, OptionsStart::Dash, {}, "параметру --device нужно устройство"},
        {{"--count="}, OptionsStart::Dash, {}, "параметру --count нужно значение"},
        {{"--trace"}, OptionsStart::Dash, {}, "параметру --trace нужен файл"},
        {{"--tap"}, OptionsStart::Dash, {}, "параметру --tap нужен путь"},
        {{"--mqtt"}, OptionsStart::Dash, {}, "параметру --mqtt нужен адрес брокера"},
        {{"--count", ""}, OptionsStart::Dash, {}, "параметру --count нужно значение"},
        {{"x", "--help=1"}, OptionsStart::DoubleDash, {}, "--help без значения"},
    };
    for (const ScanCase& c : cases) {
        // The scanner expects main's layout, so a program name goes first and does not appear
        // among the results.
        std::vector<const char*> argv = {"program"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const pc::OptionScan scan = pc::scanOptions(static_cast<int>(argv.size()), argv.data(), kOptions, c.start);
        // Needs at least one argument in every row.
        const std::string label = c.args[0];
        if (c.errorHas.empty()) {
            EXPECT_EQ(scan.error, "") << label;
            EXPECT_EQ(found(scan), c.arguments) << label;
        } else {
            // Only a fragment has to match, so a row can give just the part of the message that
            // matters to it.
            EXPECT_NE(scan.error.find(c.errorHas), std::string::npos) << label << ": " << scan.error;
        }
    }
}

TEST(LongOptions, NullArgumentsArePassedOverAndOperandsKeepTheirPlace) {
    const char* argv[] = {"program", nullptr, "scan", "--json", nullptr, "1"};
    // The count of 6 includes the null entries. Without them and the program name three arguments
    // remain, so result 0 is argv[2] and result 2 is argv[5], with --json between them.
    const pc::OptionScan scan = pc::scanOptions(6, argv, kOptions, OptionsStart::Dash);
    ASSERT_EQ(scan.error, "");
    ASSERT_EQ(scan.arguments.size(), 3u);
    EXPECT_EQ(scan.arguments[0].text, argv[2]) << "the argument itself, not a copy";
    EXPECT_EQ(scan.arguments[2].text, argv[5]);
}

TEST(LongOptions, UsageErrorNamesTheProgramTwice) {
    // The name opens the message and returns in the help hint, and each of the two lines ends with
    // a newline.
    EXPECT_EQ(pc::usageErrorText("zorvad-sim", "неизвестный параметр «-x»"),
              "zorvad-sim: неизвестный параметр «-x»\nПодробнее: zorvad-sim --help\n");
}

}  // namespace
