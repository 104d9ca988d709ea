// zorvad-sim's end of the wire: a serial device (a COM port on Windows, one of a null-modem or
// virtual pair) or, on POSIX, a new pty optionally linked from a path; raw 8N1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pc::host {

// Monotonic time in nanoseconds, the simulator's clock in zorvad-sim.
std::int64_t steadyNow();

// The stop signals (SIGINT, SIGTERM, SIGHUP and SIGQUIT; on Windows Ctrl-C, Ctrl-Break and closing
// the console) end the program cleanly: they only set a flag that wait() sees.
void catchStopSignals();
bool stopRequested();

class SimPort {
public:
    // Asked once the path is this instance's (no other live one serves it): "" when what is there
    // may be replaced by the link, else why not.
    using LinkRefusal = std::function<std::string()>;
    // A new pty at `baud`; `linkPath` (may be empty) becomes a symbolic link to it until the port
    // is destroyed. What is there is replaced only when `refusal` gives ""; a path another live
    // instance serves, or this one already (--pty and --tap the same), is refused. Windows has no
    // ptys: refused there, with the reason in `error`.
    static std::unique_ptr<SimPort> createPty(const std::string& linkPath, int baud, std::string& error,
                                              const LinkRefusal& refusal);
    // A serial device (on Windows COM8, \\.\COM12), opened for exclusive use: on POSIX locked as
    // zorvad and zorvad-cli lock it, so that not even root serves a device another program holds.
    static std::unique_ptr<SimPort> openDevice(const std::string& device, int baud, std::string& error);
    ~SimPort();
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    // The pty's slave device, or the serial device.
    const std::string& path() const { return path_; }

    enum class Wait { Input, Timeout, Stop, Failed };
    // Waits until bytes arrive (appended to `input`), steadyNow() reaches `deadline`, or a stop
    // signal comes. Failed: the device is gone (see problem()).
    Wait wait(std::int64_t deadline, std::vector<std::uint8_t>& input);
    // Writes all of `bytes`; false when the other side cannot take them (they are dropped).
    bool write(const std::vector<std::uint8_t>& bytes);
    // Writes what the other side takes at once and drops the rest (a tap nobody reads).
    bool offer(const std::vector<std::uint8_t>& bytes);
    const std::string& problem() const { return problem_; }

private:
    struct Handles;  // the platform's own
    SimPort();
    std::unique_ptr<Handles> handles_;
    std::string path_;
    std::string problem_;
};

}  // namespace pc::host
