/*
 * Turns one call naming several devices into one command line per device, hands them all to the
 * platform to run, and merges what comes back. Error text passes straight through with its device
 * in front, while ordinary output goes through one LineMerge shared by all children, whose summary
 * is printed after the platform returns.
 */
#include "cli/LineChildren.h"

#include <algorithm>
#include <string_view>

#include "cli/LineMerge.h"
#include "cli/gateway/GatewayOptions.h"

namespace zorvad::cli {

std::vector<std::string> oneLineArguments(int argc, char** argv, const std::string& device) {
    std::vector<std::string> arguments{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // From here on nothing is an option, so the rest is copied as it stands, even a word that
        // looks like --device.
        if (a == "--") {
            arguments.insert(arguments.end(), argv + i, argv + argc);
            break;
        }
        if (a == "--device" || a == "--devices") {
            ++i;
            continue;
        }
        if (a.starts_with("--device=") || a.starts_with("--devices=")) continue;
        arguments.emplace_back(a);
    }
    // Right after the program name, so ahead of any "--": `prog run --devices=A,B -- x` becomes
    // `prog --device A run -- x` for A.
    arguments.insert(arguments.begin() + 1, {"--device", device});
    return arguments;
}

std::string lineEndText(const std::string& device, int code, const std::string& signal) {
    if (!signal.empty()) return "zorvad-cli: линия " + device + " прервана сигналом " + signal + "\n";
    if (code != 0) return "zorvad-cli: линия " + device + " завершилась с кодом " + std::to_string(code) + "\n";
    return {};
}

int runLines(int argc, char** argv, const ClientOptions& options, const ClientPlatform& platform) {
    std::vector<std::vector<std::string>> arguments;
    for (std::size_t k = 0; k < options.devices.size(); ++k) {
        // Position k here is the child number the callbacks get, so both lists must keep the same
        // order.
        arguments.push_back(oneLineArguments(argc, argv, options.devices[k]));
        // Each line's gateway publishes under a topic level of its own; the options go before a "--".
        const auto gateway = lineGatewayArguments(options.gateway, platform.hostname, options.devices, k);
        auto& line = arguments.back();
        const auto end = std::find(line.begin() + 1, line.end(), "--");
        line.insert(end, gateway.begin(), gateway.end());
    }
    LineMerge merge;
    bool outputLost = false;
    const auto output = [&](std::size_t child, bool error, const std::string& text) {
        const std::string& device = options.devices[child];
        if (error) {
            platform.write(true, tagLine(device, text) + "\n");
        } else if (const std::string line = merge.feed(device, text); !line.empty() && !outputLost) {
            // After one failed write nothing more is printed, the summary included, though the
            // merge is still fed and the children run on.
            outputLost = !platform.write(false, line);
        }
    };
    // A line that ends badly is named at once, while the others go on.
    const auto ended = [&](std::size_t child, int code, const std::string& signal) {
        if (const std::string text = lineEndText(options.devices[child], code, signal); !text.empty())
            platform.write(true, text);
    };
    const std::vector<int> codes = platform.runLines(arguments, output, ended);
    if (!outputLost) platform.write(false, merge.summary());
    return worstExit(codes);
}

}  // namespace zorvad::cli
