// Arbitrary command lines (arguments split at zero bytes): every switch ends in range, the help
// switch stops the scan, and the same line always gives the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "core/CommandLine.h"
#include "fuzz/FuzzSupport.h"
#include "modes/SystemReset.h"

namespace {

using fuzzsupport::require;

bool isHelp(const std::string& a) {
    return a.size() >= 2 && (a[0] == '-' || a[0] == '/') && (a[1] == '?' || a[1] == 'h' || a[1] == 'H');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvad;
    std::vector<std::string> arguments = {"zorvad"};
    std::string current;
    for (std::size_t i = 0; i < size && arguments.size() < 64; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());

    resetSystemState();
    const int result = processCommandLine(argc, argv.data());
    require(result == 0 || result == 1);
    bool help = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) help = help || isHelp(arguments[i]);
    require((result == 1) == help);
    require(settings.port >= 0 && settings.port <= 1);
    require(settings.speedCode >= 0 && settings.speedCode <= 3);
    require(settings.monochrome == 0 || settings.monochrome == 1);
    require(showAboutAtStart == 0 || showAboutAtStart == 1);
    // The switches never touch what only the file and the Setup mode set.
    const Settings first = settings;
    require(first.price == 800 && first.extensionsEnabled == 1 && first.precheckEnabled == 1 &&
            first.extraCommandsEnabled == 1);
    resetSystemState();
    require(processCommandLine(argc, argv.data()) == result);
    require(settings.port == first.port && settings.speedCode == first.speedCode &&
            settings.monochrome == first.monochrome);
    resetSystemState();
    return 0;
}
