// The client's command line as a test writes it (without the program's name), and the check of a
// table of argument lists the client must refuse, each with its reason.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/ClientOptions.h"

namespace clitest {

// `args` after "zorvad-cli", with `environmentDevice` as ZORVAD_COM1; the error, if refused.
inline std::optional<std::string> parseArguments(std::vector<const char*> args, zorvad::cli::ClientOptions& options,
                                                 const char* environmentDevice) {
    args.insert(args.begin(), "zorvad-cli");
    return zorvad::cli::parseClientOptions(static_cast<int>(args.size()), args.data(), environmentDevice, options);
}

// An argument list the client refuses, and a part of the reason it must give.
struct Refusal {
    std::vector<const char*> args;
    std::string reasonHas;
};

inline void expectRefused(std::span<const Refusal> refusals, const char* environmentDevice) {
    for (const Refusal& r : refusals) {
        zorvad::cli::ClientOptions options;
        const auto error = parseArguments(r.args, options, environmentDevice);
        std::string label;
        for (const char* a : r.args) label += std::string(a) + " ";
        ASSERT_TRUE(error.has_value()) << label;
        EXPECT_NE(error->find(r.reasonHas), std::string::npos) << label << ": " << *error;
    }
}

}  // namespace clitest
