// zorvad-sim's end of the wire on Windows: a COM port (one of a null-modem or virtual pair), raw 8N1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc::host {

// Monotonic time in nanoseconds, the simulator's clock in zorvad-sim.
std::int64_t steadyNow();

// Ctrl-C, Ctrl-Break and closing the console end the program cleanly: they only set a flag that
// wait() sees.
void catchStopSignals();
bool stopRequested();

class SimPort {
public:
    // Windows has no ptys: refused, with the reason in `error`.
    static std::unique_ptr<SimPort> createPty(const std::string& linkPath, int baud, std::string& error);
    // A COM port (COM8, \\.\COM12), opened for exclusive use.
    static std::unique_ptr<SimPort> openDevice(const std::string& device, int baud, std::string& error);
    ~SimPort();
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    const std::string& path() const { return path_; }

    enum class Wait { Input, Timeout, Stop, Failed };
    // Waits until bytes arrive (appended to `input`), steadyNow() reaches `deadline`, or a stop
    // comes. Failed: the port is gone (see problem()).
    Wait wait(std::int64_t deadline, std::vector<std::uint8_t>& input);
    // Writes all of `bytes`; false when the other side cannot take them (they are dropped).
    bool write(const std::vector<std::uint8_t>& bytes);
    // Writes what the other side takes at once and drops the rest (a tap nobody reads).
    bool offer(const std::vector<std::uint8_t>& bytes);
    const std::string& problem() const { return problem_; }

private:
    struct Handles;
    SimPort();
    // Writes `bytes`, waiting up to `stallMs` for the other side to take them.
    bool send(const std::vector<std::uint8_t>& bytes, unsigned long stallMs);
    std::unique_ptr<Handles> handles_;
    std::string path_;
    std::string problem_;
};

}  // namespace pc::host
