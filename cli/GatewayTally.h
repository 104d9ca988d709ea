// The line's own counts for the gateway's statistics: requests, answers and silences per address.
#pragma once

#include <array>
#include <string>

namespace zorvad::cli {

class GatewayTally {
public:
    // One poll of `address` with its exchange result.
    void record(int address, int result);
    // {"addresses":[{"address":1,"requests":..,"answered":..,"unanswered":..},...]} for the polled ones.
    std::string json() const;

private:
    struct Counts {
        long requests = 0;
        long answered = 0;
        long unanswered = 0;
    };
    std::array<Counts, 17> counts_{};
};

}  // namespace zorvad::cli
