// The command line of zorvad-cli: the device, the line, the subcommand and its arguments.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/gateway/GatewayOptions.h"

namespace zorvad::cli {

enum class Subcommand { None, Scan, Send, Watch, Run, Monitor, Check, Convert, Fleet };

// The order of check's dose steps unless --dose says otherwise: one litre.
inline constexpr int kCheckDose = 1000;

struct ClientOptions {
    bool help = false;
    bool version = false;
    std::string device;                // a device path or "sim": the first of `devices`
    std::vector<std::string> devices;  // every --device and --devices entry, in order, each once
    std::optional<int> speedCode;      // Settings.speedCode; unset: the settings file's, else 9600
    std::optional<int> price;          // hundredths; unset: the settings file's, else 8.00
    bool json = false;
    bool fast = false;
    std::string logFile;    // "" no log
    std::string traceFile;  // "" no trace
    std::string pcapFile;   // "" no pcap file
    bool stats = false;     // monitor, watch, run: the statistics at the end
    // --echo: auto, on or off
    std::string echo = "auto";
    Subcommand subcommand = Subcommand::None;
    std::vector<int> addresses;  // scan, watch, run, monitor: 1..16 unless given
    bool addressesGiven = false;
    // send
    int address = 0;
    char command = 0;
    std::optional<int> dose;  // millilitres (send dose, run)
    std::array<char, 4> params = {'0', '0', '0', '0'};
    bool paramsGiven = false;
    std::optional<bool> precheck;  // --precheck / --no-precheck; unset: the settings file's
    // watch
    int intervalTicks = 0;
    long count = 0;              // 0: until Ctrl-C
    GatewayOptions gateway;      // --mqtt and its company
    long polls = 0;              // passes over the addresses; 0: until Ctrl-C
    double durationSeconds = 0;  // watch, monitor: seconds, fractions too; 0: until Ctrl-C
    // fleet
    bool watch = false;  // keep the view current until Ctrl-C
    // monitor
    int replyWindowMs = 150;  // a reply starts this soon after its request's last byte
    std::string readFile;     // --read: a capture instead of the line; "" the line
    // convert IN OUT
    std::string convertIn, convertOut;
    std::string convertFrom, convertTo;  // --from, --to: pcap, trace, log; "" by the file's ending
    // run
    long cycles = 0;  // 0: until Ctrl-C
    // check, and run's report
    int tests = 50;                                // Tests of the link step
    std::vector<std::pair<int, double>> measured;  // --measured ADDR=LITRES, each address once
    std::string reportFile;                        // "" no report
    std::string station;                           // UTF-8
    std::string operatorName;
};

// Parses argv; `environmentDevice` is ZORVAD_COM1 (nullptr or empty: the host's COM1,
// pc::defaultComDevice). Returns an error
// message (Russian, UTF-8) for bad usage, nothing when `options` is ready.
std::optional<std::string> parseClientOptions(int argc, const char* const* argv, const char* environmentDevice,
                                              ClientOptions& options);

// The usage text (UTF-8).
std::string clientUsage();

// The command character of a name such as "test" or "full-tank", or of a command character; 0 if none.
char commandOfName(const std::string& name);

}  // namespace zorvad::cli
