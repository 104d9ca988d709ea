// The command line of zorvad-sim: where it serves, at what speed, and which controllers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/ControllerOptions.h"
#include "sim/LineModel.h"

namespace sim {

struct SimOptions {
    std::string pty;     // a link to make to a new pty; "" none
    std::string device;  // a serial device to serve on; "" a pty
    std::string tap;     // a link to make to a second pty that mirrors the line; "" none
    int baud = 9600;
    // The master's adapter: replies handed over in chunks of up to `chunk` bytes, a partial one
    // after `latencyMs` of quiet; or a line with no pacing at all.
    int chunk = 1;
    int latencyMs = 16;
    bool pacing = true;
    bool verbose = false;
    bool echo = false;  // the line hands every request back, as an echoing RS-485 converter does
    bool help = false;
    bool version = false;
    std::vector<ControllerConfig> controllers;  // empty: the default line
    std::string replay;                         // --replay: a capture whose controllers answer; "" none
    std::optional<Kind> replayFallback;         // --replay-fallback: who answers what it never saw
};

// Parses argv into `options`. Returns what was wrong for bad usage, nothing when `options` is ready.
std::optional<std::string> parseSimOptions(int argc, const char* const* argv, SimOptions& options);

// The line the options describe.
LineModel lineModelOf(const SimOptions& options);
// The simulated controllers the options ask for: --controller's, else the default line; with
// --replay none, or one of the fallback kind on every address.
std::vector<ControllerConfig> lineOf(const SimOptions& options);

// The --help text, UTF-8.
std::string simUsage();

}  // namespace sim
