// Arbitrary zorvad-sim command lines and controller specs: a clear refusal or options that the
// simulator can run, never a crash or an exception.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "sim/SimOptions.h"
#include "sim/Simulator.h"

namespace {

using fuzzsupport::require;

void requireSane(const sim::ControllerConfig& c) {
    require(c.address >= 1 && c.address <= 16);
    require(c.state >= 1 && c.state <= 7);
    require(c.params.size() == 4);
    require(c.stepMl >= 1 && c.flowLpm >= 1 && c.turnaroundMs >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The whole input as one controller spec.
    std::string error;
    if (const auto config = sim::parseControllerSpec(text, error)) {
        requireSane(*config);
        sim::Simulator simulator({*config});  // it runs what it accepted
    } else {
        require(!error.empty());
    }

    // And as a command line, split at zero bytes.
    std::vector<std::string> parts = fuzzsupport::splitAtZeros(data, size, 63);
    parts.insert(parts.begin(), "zorvad-sim");
    std::vector<const char*> argv;
    for (const std::string& p : parts) argv.push_back(p.c_str());
    argv.push_back(nullptr);
    sim::SimOptions options;
    if (const auto usage = sim::parseSimOptions(static_cast<int>(parts.size()), argv.data(), options)) {
        require(!usage->empty());
        return 0;
    }
    require(options.baud == 2400 || options.baud == 4800 || options.baud == 9600 || options.baud == 19200);
    require(options.help || options.pty.empty() || options.device.empty());
    bool seen[17] = {};
    for (const sim::ControllerConfig& c : options.controllers) {
        requireSane(c);
        require(!seen[c.address]);
        seen[c.address] = true;
    }
    return 0;
}
