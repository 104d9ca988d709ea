// The command line of zorvad-sim: where it serves, at what speed, and which controllers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/ControllerOptions.h"

namespace sim {

struct SimOptions {
    std::string pty;     // a link to make to a new pty; "" none
    std::string device;  // a serial device to serve on; "" a pty
    std::string tap;     // a link to make to a second pty that mirrors the line; "" none
    int baud = 9600;
    bool verbose = false;
    bool echo = false;  // the line hands every request back, as an echoing RS-485 converter does
    bool help = false;
    bool version = false;
    std::vector<ControllerConfig> controllers;  // empty: the default line
};

// Parses argv into `options`. Returns what was wrong for bad usage, nothing when `options` is ready.
std::optional<std::string> parseSimOptions(int argc, const char* const* argv, SimOptions& options);

// The --help text, UTF-8.
std::string simUsage();

}  // namespace sim
