// The main of a benchmark program: one option of its own, "--NAME=NUMBER" (a number above 0; any
// other keeps the default), and every other argument for Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace benchmain {

inline int run(int argc, char** argv, std::string_view option, double& value, double fallback) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], option.data(), option.size()) == 0) {
            value = std::atof(argv[i] + option.size());
            if (value <= 0) value = fallback;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchmain
