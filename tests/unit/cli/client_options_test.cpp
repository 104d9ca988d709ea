// The client's command line: what each argument sets, and every bad usage refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/ClientOptions.h"
#include "modes/SystemReset.h"
#include "pc/ComDevices.h"
#include "tests/unit/cli/ClientArguments.h"

namespace {

using zorvad::cli::ClientOptions;
using zorvad::cli::Subcommand;

// An empty result means the arguments were accepted and a text gives the reason for refusal, so
// the tests below assert false for success. `env` supplies the device when the arguments name
// none; null, the default, leaves it unset.
std::optional<std::string> parse(std::vector<const char*> args, ClientOptions& options, const char* env = nullptr) {
    return clitest::parseArguments(std::move(args), options, env);
}

TEST(ClientOptions, BadUsageIsRefusedWithItsReason) {
    // One character more than the 200 that the refusal of --operator names.
    const std::string longText(201, 'x');
    // Each row pairs the arguments with text expected in the reason, often the offending word in
    // its quotes. Many values sit just outside a limit whose inner side is accepted below: address
    // 17 against 16, a reply window of 385 against 384. Others are malformed lists or numbers, or
    // an option given to a command that does not take it.
    const clitest::Refusal cases[] = {
        {{}, "не указана команда"},
        {{"probe"}, "«probe»"},
        {{"--bogus", "scan"}, "«--bogus»"},
        {{"scan", "--device"}, "--device"},
        {{"scan", "--device="}, "--device"},
        {{"scan", "--json=1"}, "--json"},
        {{"scan", "--baud", "1200"}, "«1200»"},
        {{"scan", "--echo=yes"}, "--echo: «yes» не из auto, on, off"},
        {{"scan", "--baud=96000"}, "«96000»"},
        {{"scan", "--price", "8a"}, "«8a»"},
        {{"scan", "--price", "8 9"}, "«8 9»"},
        {{"scan", "--price", "12345.6"}, "«12345.6»"},
        {{"scan", "--price", "1234567"}, "больше 9999.99"},
        {{"scan", "--price", "1.2.3"}, "«1.2.3»"},
        {{"scan", "--price", "-1"}, "«-1»"},
        {{"scan", "0"}, "«0»"},
        {{"scan", "17"}, "«17»"},
        {{"scan", "1,,2"}, "«1,,2»"},
        {{"scan", "1,"}, "«1,»"},
        {{"scan", "5-3"}, "«5-3»"},
        {{"scan", "x"}, "«x»"},
        {{"scan", "--dose", "10."}, "не относится к команде scan"},
        {{"watch", "--cycles", "2"}, "не относится к команде watch"},
        {{"run", "--count", "2"}, "не относится к команде run"},
        {{"scan", "--precheck"}, "не относится"},
        {{"send", "3"}, "нужны адрес и команда"},
        {{"send", "3", "test", "4"}, "нужны адрес и команда"},
        {{"send", "17", "test"}, "«17»"},
        {{"send", "0", "test"}, "«0»"},
        {{"send", "3", "fire"}, "«fire»"},
        {{"send", "3", "Z"}, "«Z»"},
        {{"send", "3", "dose", "--dose", "0"}, "нулевая"},
        {{"send", "3", "dose", "--dose", "1000,0"}, "«1000,0»"},
        {{"send", "3", "dose", "--dose", "ten"}, "«ten»"},
        {{"send", "3", "test", "--dose", "10."}, "только для команды dose"},
        {{"send", "3", "setup", "--params", "16,"}, "«16,»"},
        {{"send", "3", "setup", "--params", "12G4"}, "«12G4»"},
        {{"send", "3", "setup", "--params", "12345"}, "«12345»"},
        {{"send", "3", "test", "--params", "1234"}, "только для команды setup"},
        {{"watch", "--count", "0"}, "«0»"},
        {{"watch", "--interval-ticks", "-1"}, "«-1»"},
        {{"watch", "--count", "99999999999"}, "«99999999999»"},
        {{"run", "--cycles", "1x"}, "«1x»"},
        {{"watch", "--devices", "/dev/a,,/dev/b"}, "«/dev/a,,/dev/b»"},
        {{"watch", "--devices", "/dev/a,"}, "«/dev/a,»"},
        {{"send", "3", "test", "--device", "/dev/a", "--device", "/dev/b"}, "одно устройство"},
        {{"convert", "a.pcap"}, "нужны два файла"},
        {{"convert", "", "b.log"}, "нужны два файла"},
        {{"check", "--tests", "0"}, "«0»"},
        {{"check", "--tests", "10001"}, "«10001»"},
        {{"check", "--measured", "3"}, "«3»"},
        {{"check", "--measured", "17=1.0"}, "«17=1.0»"},
        {{"check", "--measured", "3=1.0001"}, "«3=1.0001»"},
        {{"check", "--measured", "3=1000"}, "«3=1000»"},
        {{"check", "--measured", "3=1", "--measured", "3=2"}, "уже задан"},
        {{"check", "--station", "a\nb"}, "управляющих"},
        {{"check", "--operator", longText.c_str()}, "не длиннее 200"},
        {{"check", "--report", "r.html", "--devices", "/dev/a,/dev/b"}, "одной линии"},
        {{"scan", "--report", "r.html"}, "не относится к команде scan"},
        {{"watch", "--tests", "5"}, "не относится к команде watch"},
        // The window ends within the exchange's time-out (384.5 ms): a later reply is none.
        {{"monitor", "--reply-window", "385"}, "нужно 1..384 мс"},
        {{"monitor", "--reply-window", "1000"}, "«1000»"},
        {{"monitor", "--reply-window", "0"}, "«0»"},
    };
    clitest::expectRefused(cases, nullptr);
}

TEST(ClientOptions, WhatTheArgumentsSet) {
    zorvad::resetSystemState();
    // One object serves every parse in this test, so a value left over from an earlier parse would
    // show up in a later expectation.
    ClientOptions o;
    ASSERT_FALSE(
        parse({"--device", "/dev/ttyUSB0", "scan", "3,1,5-7,3", "--baud=19200", "--price", "12,5", "--json"}, o));
    EXPECT_EQ(o.subcommand, Subcommand::Scan);
    EXPECT_EQ(o.device, "/dev/ttyUSB0");
    // The list keeps the order given, 5-7 expands in place and the second 3 is dropped: 3, 1, 5,
    // 6, 7.
    EXPECT_EQ(o.addresses, (std::vector<int>{3, 1, 5, 6, 7}));
    EXPECT_EQ(o.speedCode, 3);
    // Prices are held in hundredths and a comma works as the decimal point: "12,5" is 12.50, so
    // 1250.
    EXPECT_EQ(o.price, 1250);
    EXPECT_TRUE(o.json);
    EXPECT_EQ(o.echo, "auto");
    // The last --echo wins, whether it stands before or after the command and whether its value
    // follows "=" or a space.
    ASSERT_FALSE(parse({"--echo=off", "watch", "--echo", "on"}, o));
    EXPECT_EQ(o.echo, "on");

    // As the Setup mode reads a price: digits without a point are hundredths.
    ASSERT_FALSE(parse({"scan", "--price", "800"}, o));
    EXPECT_EQ(o.price, 800);
    ASSERT_FALSE(parse({"scan", "--price", "0"}, o));
    // A price of 0 is a value that was given; it differs from the missing price checked after the
    // next parse.
    EXPECT_EQ(o.price, 0);
    ASSERT_FALSE(parse({"scan", "8", "16"}, o, "/dev/ttyS4"));
    EXPECT_EQ(o.device, "/dev/ttyS4");
    EXPECT_EQ(o.addresses, (std::vector<int>{8, 16}));
    // The earlier parses set a price and a speed code. Both must be empty again here, since these
    // arguments name neither.
    EXPECT_FALSE(o.price.has_value());
    EXPECT_FALSE(o.speedCode.has_value());

    ASSERT_FALSE(parse({"watch"}, o, ""));
    // An empty environment value counts as unset, so the device falls back to the default for the
    // first port.
    EXPECT_EQ(o.device, pc::defaultComDevice(0));
    // Without an address list the command covers all 16 addresses.
    EXPECT_EQ(o.addresses.size(), 16u);

    ASSERT_FALSE(parse({"send", "3", "dose", "--dose", "10,5", "--precheck", "--fast", "--log", "x.log"}, o));
    EXPECT_EQ(o.address, 3);
    EXPECT_EQ(o.command, '1');
    // A dose is held in thousandths, unlike a price: "10,5" is 10.500, so 10500.
    EXPECT_EQ(o.dose, 10500);
    EXPECT_TRUE(o.precheck);
    EXPECT_TRUE(o.fast);
    EXPECT_EQ(o.logFile, "x.log");

    ASSERT_FALSE(parse({"send", "16", "setup", "--params", "1,2,3,4,"}, o));
    // The commas between and after the digits drop out, leaving the four characters.
    EXPECT_EQ(std::string(o.params.begin(), o.params.end()), "1234");
    ASSERT_FALSE(parse({"send", "2", "setup", "--params=1a"}, o));
    // Fewer than four digits are padded with zeros on the left and letters are raised to upper
    // case: "1a" becomes "001A".
    EXPECT_EQ(std::string(o.params.begin(), o.params.end()), "001A");
    // Address 0 is refused for test in the table above but accepted for general-stop.
    ASSERT_FALSE(parse({"send", "0", "general-stop"}, o));
    EXPECT_EQ(o.command, '0');
    EXPECT_EQ(o.address, 0);
    ASSERT_FALSE(parse({"run", "--cycles", "3", "--dose", "5."}, o));
    EXPECT_EQ(o.cycles, 3);
    EXPECT_EQ(o.dose, 5000);
    // An interval of 0 is valid, while a count of 0 is refused above.
    ASSERT_FALSE(parse({"watch", "1", "--interval-ticks", "0", "--count=2"}, o));
    EXPECT_EQ(o.count, 2);
    // Several lines: every device once, in the order given; the first is the one line's device.
    ASSERT_FALSE(parse({"--device", "/dev/a", "watch", "--devices=/dev/b,/dev/c,/dev/a", "--device", "/dev/d"}, o));
    // --device and --devices add to one list: a, then b and c, the repeated a is skipped, then d.
    EXPECT_EQ(o.devices, (std::vector<std::string>{"/dev/a", "/dev/b", "/dev/c", "/dev/d"}));
    EXPECT_EQ(o.device, "/dev/a");
    ASSERT_FALSE(parse({"scan"}, o, "/dev/ttyS4"));
    // The environment device fills the list too, and the four devices of the earlier parse are
    // gone.
    EXPECT_EQ(o.devices, (std::vector<std::string>{"/dev/ttyS4"}));
    ASSERT_FALSE(parse({"monitor", "--reply-window", "384"}, o));
    EXPECT_EQ(o.replyWindowMs, 384);
    // --help is accepted even though an unknown option follows it; without --help, that option is
    // refused.
    ASSERT_FALSE(parse({"--help", "--bogus"}, o));
    EXPECT_TRUE(o.help);
    ASSERT_FALSE(parse({"--version"}, o));
    EXPECT_TRUE(o.version);
}

TEST(ClientOptions, CommandNamesAndCharacters) {
    // Full names must match in lower case ("Test" gives 0), while a single character is taken in
    // either case ("t" gives 'T'). The plain 0 means no such command and must not be confused with
    // the character '0', which is general-stop.
    const std::pair<const char*, char> names[] = {
        {"test", '4'},
        {"dose", '1'},
        {"start", '5'},
        {"stop", '6'},
        {"reset", '7'},
        {"full-tank", '9'},
        {"general-stop", '0'},
        {"setup", '3'},
        {"extended-test", 'T'},
        {"params", '8'},
        {"version", 'U'},
        {"4", '4'},
        {"T", 'T'},
        {"t", 'T'},
        {"u", 'U'},
        {"2", 0},
        {"Test", 0},
        {"", 0},
    };
    for (const auto& [name, command] : names) EXPECT_EQ(zorvad::cli::commandOfName(name), command) << name;
}


TEST(ClientOptions, WhatCheckTakes) {
    ClientOptions o;
    ASSERT_FALSE(parse({"check"}, o));
    EXPECT_EQ(o.subcommand, Subcommand::Check);
    // 50 tests is the default; the dose has none and stays empty.
    EXPECT_EQ(o.tests, 50);
    EXPECT_FALSE(o.dose.has_value());
    EXPECT_EQ(o.addresses.size(), 16u);
    ASSERT_FALSE(parse({"check", "2,4", "--tests", "7", "--dose", "2,5", "--measured", "4=2,507", "--measured", "2=0.5",
                        "--report", "r.html", "--station", "АЗС №7", "--operator", "Иванов"},
                       o));
    EXPECT_EQ(o.tests, 7);
    EXPECT_EQ(o.dose, 2500);
    // Asserted rather than expected, because the lines below index both entries.
    ASSERT_EQ(o.measured.size(), 2u);
    // Measurements stay in command-line order, so address 4 comes before 2, and each accepts a
    // comma or a point.
    EXPECT_EQ(o.measured[0].first, 4);
    EXPECT_DOUBLE_EQ(o.measured[0].second, 2.507);
    EXPECT_DOUBLE_EQ(o.measured[1].second, 0.5);
    EXPECT_EQ(o.reportFile, "r.html");
    EXPECT_EQ(o.station, "АЗС №7");
    EXPECT_EQ(o.operatorName, "Иванов");
    // --report and --station belong to run as well, though scan refuses --report above.
    ASSERT_FALSE(parse({"run", "--report", "burn.html", "--station", "7"}, o));
    EXPECT_EQ(o.reportFile, "burn.html");
}

}  // namespace
