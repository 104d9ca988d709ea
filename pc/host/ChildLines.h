// Several lines, one child process each: started together, their output passed on line by line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pc::host {

// A line of output from child `child`: from its standard error when `error`; no line end.
using ChildOutput = std::function<void(std::size_t child, bool error, const std::string& text)>;

// Starts this program once for each argument list (argv[0] included), waits for all of them and
// returns their exit codes (128 + the signal for one killed by a signal, 127 for one that did not
// start). A stop signal sent to this process alone (kill) goes on to every child; one from the
// terminal has reached them already. On Windows the children share the console, which gives each
// its Ctrl-C and Ctrl-Break; a status of the system's there is 130 for the console's Ctrl-C, 255
// for any other (a crash).
std::vector<int> runChildLines(const std::vector<std::vector<std::string>>& arguments, const ChildOutput& output);

}  // namespace pc::host
