// One controller on the line: its configuration, its dispenser, and how it answers a request.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/Dispenser.h"
#include "sim/Frame.h"
#include "sim/Simulator.h"

namespace sim {

// How much later than its turnaround a controller with the "late" fault answers.
inline constexpr Nanoseconds kLateExtraNs = 500'000'000;

class Controller {
public:
    explicit Controller(const ControllerConfig& config);

    const ControllerConfig& config() const { return config_; }
    Dispenser& dispenser() { return dispenser_; }
    const Dispenser& dispenser() const { return dispenser_; }
    const std::array<std::uint8_t, 4>& params() const { return params_; }
    void setFault(Fault fault);
    void setCircuits(char circuits) { config_.circuits = circuits; }
    // Reply byte 19 of "T" now: the configured circuits at rest; while dispensing, as a real
    // controller's, the start signal and the valve on and the counting-pulse circuit following the
    // flowmeter's pulses.
    char circuitsNow() const;

    // Acts on a request with a good check byte; the reply, or nullopt when this kind keeps quiet.
    std::optional<Frame> handle(const Frame& request);
    // The answer to a request whose check byte is wrong: status "3", nothing done.
    Frame checkError(const Frame& request) const;

    // The reply as it goes on the wire, with the controller's fault applied (empty: nothing sent).
    std::vector<std::uint8_t> wireBytes(const Frame& reply) const;
    // From the request's last byte to the reply's first.
    Nanoseconds replyDelay() const;

    // Command handlers: fill `reply` (prepared as a status reply with "0"); false = no answer.
    bool cmdTest(const Frame& request, Frame& reply);
    bool cmdExtendedTest(const Frame& request, Frame& reply);
    bool cmdQueryParams(const Frame& request, Frame& reply);
    bool cmdQueryVersion(const Frame& request, Frame& reply);
    bool cmdDose(const Frame& request, Frame& reply);
    bool cmdFullTank(const Frame& request, Frame& reply);
    bool cmdStart(const Frame& request, Frame& reply);
    bool cmdStop(const Frame& request, Frame& reply);
    bool cmdReset(const Frame& request, Frame& reply);
    bool cmdSetup(const Frame& request, Frame& reply);

private:
    Frame statusReply(const Frame& request, std::uint8_t status) const;
    // A command this kind does not know: status "2", or silence for plain-silent-t.
    bool refuseExtended(Frame& reply) const;

    ControllerConfig config_;
    Dispenser dispenser_;
    std::array<std::uint8_t, 4> params_{};
};

// The flowmeter gives a pulse each this many millilitres: the circuit is open for half of it.
inline constexpr int kMlPerPulse = 10;

// Reply byte 18 values.
inline constexpr std::uint8_t kAccepted = '0';
inline constexpr std::uint8_t kNotAllowed = '2';
inline constexpr std::uint8_t kBadCheck = '3';

// "1.0" → '0','1','0'; "12.3" → '1','2','3'; anything else '0','0','0'.
std::array<std::uint8_t, 3> versionDigits(const std::string& version);

}  // namespace sim
