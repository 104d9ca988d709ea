// Several lines, one child process each: started together, their output passed on line by line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pc::host {

// A line of output from child `child`: from its standard error when `error`; no line end.
using ChildOutput = std::function<void(std::size_t child, bool error, const std::string& text)>;

// How a child ended, as soon as it has: its exit code, or the signal that killed it (then `code` is
// 128 + the signal and `signal` its name, "SIGKILL"; empty otherwise).
using ChildEnded = std::function<void(std::size_t child, int code, const std::string& signal)>;

// Starts this program once for each argument list (argv[0] included), waits for all of them, tells
// `ended` of each as it ends and returns their exit codes (128 + the signal for one killed by a
// signal, 127 for one that did not start). The children end with this process, however it ends
// (on Linux the parent-death signal, SIGTERM, so that each ends in order; on Windows a job object
// that kills them when its last handle, this process's, goes). A stop signal sent to this process
// alone (kill) goes on to every child; one from the terminal has reached them already. On Windows
// the children share the console, which gives each its Ctrl-C and Ctrl-Break; a status of the
// system's there is 130 for the console's Ctrl-C, 255 for any other (a crash).
std::vector<int> runChildLines(const std::vector<std::vector<std::string>>& arguments, const ChildOutput& output,
                               const ChildEnded& ended);

}  // namespace pc::host
