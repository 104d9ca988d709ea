// Arbitrary zorvad-cli arguments: a refusal with a message, or options whose every value lies in
// its range (addresses 1..16, each once; a dose 1..999999 ml; a price 0..999999; parameters four
// hexadecimal digits; a command the Commands mode knows).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/ClientOptions.h"
#include "fuzz/FuzzSupport.h"
#include "modes/CommandTable.h"

namespace {

using fuzzsupport::require;

bool hexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Zero bytes split the input: the variable ZORVAD_COM1 first, then the arguments.
    std::vector<std::string> parts = fuzzsupport::splitAtZeros(data, size);
    std::vector<const char*> argv = {"zorvad-cli"};
    for (std::size_t i = 1; i < parts.size(); ++i) argv.push_back(parts[i].c_str());

    zorvad::cli::ClientOptions options;
    const auto error = zorvad::cli::parseClientOptions(static_cast<int>(argv.size()), argv.data(), parts[0].c_str(),
                                                       options);
    if (error) {
        require(!error->empty());
        return 0;
    }
    if (options.help || options.version) return 0;
    require(!options.device.empty());
    require(options.subcommand != zorvad::cli::Subcommand::None);
    if (options.speedCode) require(*options.speedCode >= 0 && *options.speedCode <= 3);
    if (options.price) require(*options.price >= 0 && *options.price <= 999999);
    if (options.dose) require(*options.dose >= 1 && *options.dose <= 999999);
    require(std::all_of(options.params.begin(), options.params.end(), hexDigit));
    require(options.intervalTicks >= 0 && options.count >= 0 && options.cycles >= 0);
    if (options.subcommand == zorvad::cli::Subcommand::Send) {
        require(zorvad::findCommandSpec(options.command) != nullptr);
        require((options.address >= 1 && options.address <= 16) || (options.address == 0 && options.command == '0'));
        return 0;
    }
    // convert works on two files and fleet on the broker: neither has addresses.
    if (options.subcommand == zorvad::cli::Subcommand::Convert) {
        require(!options.convertIn.empty() && !options.convertOut.empty());
        return 0;
    }
    if (options.subcommand == zorvad::cli::Subcommand::Fleet) {
        require(options.gateway.enabled());
        return 0;
    }
    require(!options.addresses.empty() && options.addresses.size() <= 16);
    for (std::size_t k = 0; k < options.addresses.size(); ++k) {
        require(options.addresses[k] >= 1 && options.addresses[k] <= 16);
        require(std::count(options.addresses.begin(), options.addresses.end(), options.addresses[k]) == 1);
    }
    return 0;
}
