// What the composition root gives the client: its two output streams.
#pragma once

#include <functional>
#include <string>

namespace zorvad::cli {

struct ClientIo {
    std::function<void(const std::string& utf8)> out;  // standard output
    std::function<void(const std::string& utf8)> err;  // standard error
    bool progress = false;                             // standard error is a terminal
    // Set by `out` when standard output's reader has gone away (`| head`): a normal end.
    bool outputLost = false;
};

// Exit codes beyond the send results.
inline constexpr int kExitBadUsage = 2;
inline constexpr int kExitCannotOpen = 3;
inline constexpr int kExitInterrupted = 130;

}  // namespace zorvad::cli
