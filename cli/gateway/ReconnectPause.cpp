// The pause between connection attempts to the broker: doubling from a second, at most half a minute,
// so that a broker back after an outage is found soon and one long away costs next to nothing. A
// session counts as a failed attempt unless it held for a minute: a broker that drops every
// connection at once is not answered by a storm.
#include "cli/gateway/ReconnectPause.h"

namespace zorvad::cli {

namespace {

constexpr int kFirstPauseSeconds = 1;
constexpr int kLongestPauseSeconds = 30;

}  // namespace

std::chrono::seconds reconnectPause(int failures) {
    int pause = kFirstPauseSeconds;
    for (int k = 1; k < failures && pause < kLongestPauseSeconds; ++k) pause *= 2;
    return std::chrono::seconds(pause < kLongestPauseSeconds ? pause : kLongestPauseSeconds);
}

int failuresAfter(int failures, bool connected, std::chrono::steady_clock::duration lasted) {
    if (connected && lasted >= kSessionHeld) return 1;
    return failures < kLongestPauseSeconds ? failures + 1 : failures;
}

}  // namespace zorvad::cli
