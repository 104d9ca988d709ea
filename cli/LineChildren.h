// Several lines: the client once for each device, each a child process of its own, so that each is
// polled at its own pace and a fault on one never holds up another; their output merged here.
#pragma once

#include <string>
#include <vector>

#include "cli/ClientOptions.h"
#include "cli/ClientPlatform.h"

namespace zorvad::cli {

// The command line for one of several lines: every device option left out, that line's put in.
std::vector<std::string> oneLineArguments(int argc, char** argv, const std::string& device);

// What is said of a line that ended with `code` (killed by `signal` when not empty): nothing for
// a line that ended well.
std::string lineEndText(const std::string& device, int code, const std::string& signal);

// Runs every line of `options.devices`; the worst line's exit code.
int runLines(int argc, char** argv, const ClientOptions& options, const ClientPlatform& platform);

}  // namespace zorvad::cli
