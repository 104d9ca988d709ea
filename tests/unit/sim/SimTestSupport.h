// Requests as a master builds them, and a simulator driven on a hand-kept clock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/Frame.h"
#include "sim/Simulator.h"

namespace simtest {

using sim::Frame;
using sim::Nanoseconds;

inline constexpr Nanoseconds kMs = 1'000'000;

inline Frame request(int address, char command, int number1 = 800, int number2 = 0, std::string_view params = "0000") {
    Frame f{};
    f[0] = 0x01;
    const auto a = sim::encodeAddress(address);
    f[1] = a[0];
    f[2] = a[1];
    f[3] = static_cast<std::uint8_t>(command);
    f[4] = 0x02;
    sim::writeNumber(f, 5, number1);
    sim::writeNumber(f, 11, number2);
    for (std::size_t i = 0; i < 4; ++i) f[17 + i] = static_cast<std::uint8_t>(params[i]);
    f[21] = 0x03;
    f[22] = sim::checkByte(f);
    return f;
}

inline std::string text(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count) {
    std::string s;
    for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) s += static_cast<char>(bytes[i]);
    return s;
}

inline Nanoseconds characterTime(int baud) { return 10LL * 1'000'000'000 / baud; }

// A master on a clock of its own: sends a frame paced at the line speed, then listens.
class Master {
public:
    explicit Master(sim::Simulator& simulator) : sim_(simulator) {}

    Nanoseconds now = 0;
    Nanoseconds lastSent = 0;  // the last request byte's time

    // Sends `bytes` one character time apart, from now on; now is then the last byte's time.
    void send(const std::vector<std::uint8_t>& bytes) {
        for (std::uint8_t b : bytes) {
            now += characterTime(sim_.baud());
            sim_.receive(b, now);
        }
        lastSent = now;
    }
    void send(const Frame& frame) { send(std::vector<std::uint8_t>(frame.begin(), frame.end())); }

    // Everything the simulator puts on the wire in the next `window`; now moves on by it.
    std::vector<sim::Simulator::TimedByte> listen(Nanoseconds window = 200 * kMs) {
        now += window;
        return sim_.takeOutput(now);
    }

    // One exchange: the reply bytes without their times.
    std::vector<std::uint8_t> exchange(const Frame& frame, Nanoseconds window = 200 * kMs) {
        send(frame);
        std::vector<std::uint8_t> bytes;
        for (const auto& t : listen(window)) bytes.push_back(t.byte);
        return bytes;
    }

    void wait(Nanoseconds duration) {
        now += duration;
        sim_.takeOutput(now);
    }

private:
    sim::Simulator& sim_;
};

inline Frame asFrame(const std::vector<std::uint8_t>& bytes) {
    Frame f{};
    for (std::size_t i = 0; i < f.size() && i < bytes.size(); ++i) f[i] = bytes[i];
    return f;
}

}  // namespace simtest
