// What the composition root gives the client of its platform: the host's machine and child
// processes, its name and the broker library, so that nothing of the client picks a platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/gateway/BrokerLink.h"
#include "cli/gateway/BrokerSubscriber.h"

namespace zorvad::cli {

// Several lines' child processes (pc::host::runChildLines): the output a line at a time, each end
// as it comes (the exit code, and the signal's name when a signal killed the child); their codes.
using ChildLineOutput = std::function<void(std::size_t child, bool error, const std::string& text)>;
using ChildLineEnded = std::function<void(std::size_t child, int code, const std::string& signal)>;
using ChildLineRunner = std::function<std::vector<int>(const std::vector<std::vector<std::string>>& arguments,
                                                       const ChildLineOutput& output, const ChildLineEnded& ended)>;

// Runs `body` on the host's machine with COM1 on `device` (a path or the built-in simulator),
// waking at least every `wakeQuantum` ns when it is not 0; the body's exit code, or the one a
// stop asked for.
using MachineRunner =
    std::function<int(const std::string& device, std::int64_t wakeQuantum, const std::function<int()>& body)>;

struct ClientPlatform {
    std::function<const char*(const char*)> environment;             // a variable's value (UTF-8), nullptr when unset
    std::string hostname;                                            // the gateway's default topic prefix
    BrokerSubscriberMaker brokerSubscriber;                          // fleet's reader of the broker, empty likewise
    BrokerLinkMaker brokerLink;                                      // empty: built without a broker library
    bool windows = false;                                            // the gateway is not made for this platform at all
    std::function<bool(bool error, const std::string& utf8)> write;  // standard output or error
    std::function<bool()> errorIsTerminal;
    ChildLineRunner runLines;
    MachineRunner runMachine;
};

}  // namespace zorvad::cli
