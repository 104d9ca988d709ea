/*
 * Plays the controller side of the frame protocol, including faults set in its configuration.
 * handle prepares a status reply, lets the handler for the command byte edit or replace it, and
 * seals it with the check byte last. wireBytes and replyDelay then turn a finished reply into the
 * bytes to send and the wait before them, and several of the faults act only there. Handlers that
 * act on dispenser_ do so before they build their reply, so the reply shows the state after the
 * command.
 */
#include "sim/Controller.h"

#include <algorithm>
#include <string_view>

#include "sim/KindTable.h"

namespace sim {

namespace {

using Handler = bool (Controller::*)(const Frame&, Frame&);

// A handler returns true when its reply is to be sent and false when the controller stays silent.
struct CommandEntry {
    std::uint8_t command;
    Handler handler;
};

constexpr CommandEntry kCommands[] = {
    {'4', &Controller::cmdTest},         {'T', &Controller::cmdExtendedTest}, {'8', &Controller::cmdQueryParams},
    {'U', &Controller::cmdQueryVersion}, {'1', &Controller::cmdDose},         {'9', &Controller::cmdFullTank},
    {'5', &Controller::cmdStart},        {'6', &Controller::cmdStop},         {'7', &Controller::cmdReset},
    {'3', &Controller::cmdSetup},
};

// Bytes a "noise" controller puts before its start byte.
constexpr std::uint8_t kNoise[] = {0x00, 0xFF, 0x00};

std::uint8_t status(bool accepted) { return accepted ? kAccepted : kNotAllowed; }

// The address character one hexadecimal digit further on, so it never matches the original.
std::uint8_t nextHexDigit(std::uint8_t c) {
    // '9' gives 'A' and 'F' wraps round to '0'; a character outside this upper-case set gives '0'.
    constexpr std::string_view kHex = "0123456789ABCDEF";
    const std::size_t at = kHex.find(static_cast<char>(c));
    return static_cast<std::uint8_t>(kHex[at == std::string_view::npos ? 0 : (at + 1) % kHex.size()]);
}

// Has to follow the last change to a frame, because the check byte is computed from the contents.
void seal(Frame& frame) { frame[kCheckAt] = checkByte(frame); }

}  // namespace

// "1.2" gives 0, 1, 2 and "12.3" gives 1, 2, 3; a text of another shape gives three zeros.
std::array<std::uint8_t, 3> versionDigits(const std::string& version) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (version.size() == 3 && digit(version[0]) && version[1] == '.' && digit(version[2]))
        return {'0', static_cast<std::uint8_t>(version[0]), static_cast<std::uint8_t>(version[2])};
    if (version.size() == 4 && digit(version[0]) && digit(version[1]) && version[2] == '.' && digit(version[3]))
        return {static_cast<std::uint8_t>(version[0]), static_cast<std::uint8_t>(version[1]),
                static_cast<std::uint8_t>(version[3])};
    return {'0', '0', '0'};
}

Controller::Controller(const ControllerConfig& config)
    : config_(config), dispenser_(config.stepMl, config.flowLpm, config.state) {
    dispenser_.setStopsShort(config.fault == Fault::ShortDose);
    // A configured text that is too short is filled up with '0', and characters beyond the array
    // are ignored.
    for (std::size_t i = 0; i < params_.size(); ++i)
        params_[i] = i < config.params.size() ? static_cast<std::uint8_t>(config.params[i]) : '0';
}

// Leaves the check byte unset; handle and checkError seal the reply once its fields are final.
Frame Controller::statusReply(const Frame& request, std::uint8_t statusDigit) const {
    Frame reply{};
    reply[0] = kStart;
    const auto address = encodeAddress(config_.address);
    reply[kAddressAt] = address[0];
    reply[kAddressAt + 1] = address[1];
    reply[kCommandAt] = request[kCommandAt];
    reply[kTextStartAt] = kTextStart;
    std::copy_n(request.begin() + kNumber1At, 6, reply.begin() + kNumber1At);  // the price comes back
    writeNumber(reply, kNumber2At, dispenser_.reported());
    reply[kParamsAt] = '0';
    reply[kParamsAt + 1] = statusDigit;
    reply[kParamsAt + 2] = '0';
    reply[kParamsAt + 3] = static_cast<std::uint8_t>('0' + dispenser_.state());
    reply[kTextEndAt] = kTextEnd;
    return reply;
}

std::optional<Frame> Controller::handle(const Frame& request) {
    Frame reply = statusReply(request, kAccepted);
    const auto entry = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandEntry& e) { return e.command == request[kCommandAt]; });
    // An unknown command still gets an answer, with the refusal digit in it.
    if (entry == std::end(kCommands)) {
        reply[kParamsAt + 1] = kNotAllowed;
    } else if (!(this->*(entry->handler))(request, reply)) {
        return std::nullopt;
    }
    seal(reply);
    return reply;
}

// No handler runs, so a damaged request cannot change the dispenser; the second number is 0 in
// place of the reported amount.
Frame Controller::checkError(const Frame& request) const {
    Frame reply = statusReply(request, kBadCheck);
    writeNumber(reply, kNumber2At, 0);
    seal(reply);
    return reply;
}

// The result is passed on as the handler's own: false suppresses the reply, true sends the
// refusal.
bool Controller::refuseExtended(Frame& reply) const {
    if (kindInfo(config_.kind).silentExtended) return false;
    reply[kParamsAt + 1] = kNotAllowed;
    return true;
}

// The short dose happens inside the dispenser, so it has to be told as well; a change to config_
// alone would leave it on its earlier setting.
void Controller::setFault(Fault fault) {
    config_.fault = fault;
    dispenser_.setStopsShort(fault == Fault::ShortDose);
}

// Outside state 3 the configured character goes out as it stands. In state 3 it is read as four
// bits, with the start signal and valve forced on and the pulse bit following the delivered
// amount: '1' becomes 'D' with the pulse bit clear and 'F' with it set.
char Controller::circuitsNow() const {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    if (dispenser_.state() != 3) return config_.circuits;
    const char given = config_.circuits;
    const std::size_t at = kHex.find(given >= 'a' && given <= 'f' ? static_cast<char>(given - 'a' + 'A') : given);
    // A character that is not a hexadecimal digit counts as no bits set.
    unsigned bits = at == std::string_view::npos ? 0 : static_cast<unsigned>(at);
    constexpr unsigned kPulses = 2, kStartSignal = 4, kValve = 8;
    bits |= kStartSignal | kValve;
    // The pulse bit is clear in the first half of each kMlPerPulse and set in the second.
    const bool pulseOpen = dispenser_.delivered() % kMlPerPulse >= kMlPerPulse / 2;
    bits = pulseOpen ? bits | kPulses : bits & ~kPulses;
    return kHex[bits];
}

bool Controller::cmdTest(const Frame&, Frame&) { return true; }

bool Controller::cmdExtendedTest(const Frame&, Frame& reply) {
    if (!kindInfo(config_.kind).vegur) return refuseExtended(reply);
    reply[kParamsAt + 2] = static_cast<std::uint8_t>(circuitsNow());
    return true;
}

bool Controller::cmdQueryParams(const Frame&, Frame& reply) {
    if (!kindInfo(config_.kind).vegur) return refuseExtended(reply);
    std::copy(params_.begin(), params_.end(), reply.begin() + kParamsAt);
    return true;
}

bool Controller::cmdQueryVersion(const Frame&, Frame& reply) {
    const KindInfo& kind = kindInfo(config_.kind);
    if (!kind.vegur) return refuseExtended(reply);
    const int model = kind.modelCode;
    // The model and version digits together overwrite the six price characters that statusReply
    // copied. Only the last three digits of the model fit: 42 goes out as 042, 1234 as 234.
    reply[kNumber1At] = static_cast<std::uint8_t>('0' + model / 100 % 10);
    reply[kNumber1At + 1] = static_cast<std::uint8_t>('0' + model / 10 % 10);
    reply[kNumber1At + 2] = static_cast<std::uint8_t>('0' + model % 10);
    const auto version = versionDigits(config_.version);
    std::copy(version.begin(), version.end(), reply.begin() + kNumber1At + 3);
    writeNumber(reply, kNumber2At, 0);
    reply[kParamsAt] = '0';
    std::copy(std::begin(config_.dip), std::end(config_.dip), reply.begin() + kParamsAt + 1);
    return true;
}

bool Controller::cmdDose(const Frame& request, Frame& reply) {
    const auto requested = readNumber(request, kNumber2At);
    // An unreadable amount is refused without calling the dispenser. An accepted amount of 0 means
    // refusal, and the reply carries the accepted amount, not the requested one.
    const int accepted = requested ? dispenser_.order(*requested) : 0;
    reply = statusReply(request, status(accepted != 0));
    writeNumber(reply, kNumber2At, accepted);
    return true;
}

bool Controller::cmdFullTank(const Frame& request, Frame& reply) {
    const bool accepted = dispenser_.orderFullTank();
    reply = statusReply(request, status(accepted));
    return true;
}

bool Controller::cmdStart(const Frame& request, Frame& reply) {
    // With the NoStart fault the dispenser's start is not even called, so its state stays as it
    // was while the reply refuses.
    const bool accepted = config_.fault != Fault::NoStart && dispenser_.start();
    reply = statusReply(request, status(accepted));
    return true;
}

bool Controller::cmdStop(const Frame& request, Frame& reply) {
    const bool accepted = dispenser_.stop();
    reply = statusReply(request, status(accepted));
    return true;
}

bool Controller::cmdReset(const Frame& request, Frame& reply) {
    dispenser_.reset();
    reply = statusReply(request, kAccepted);
    return true;
}

bool Controller::cmdSetup(const Frame& request, Frame& reply) {
    const bool accepted = dispenser_.setupAllowed();
    // A refused setup leaves the old parameters in place for cmdQueryParams to report.
    if (accepted) std::copy_n(request.begin() + kParamsAt, params_.size(), params_.begin());
    reply = statusReply(request, status(accepted));
    return true;
}

// Works on a copy, so the caller's reply stays intact. An empty result means that nothing goes on
// the wire.
std::vector<std::uint8_t> Controller::wireBytes(const Frame& reply) const {
    Frame frame = reply;
    std::vector<std::uint8_t> bytes;
    switch (config_.fault) {
        case Fault::Silent: return bytes;
        // Inverting all the bits guarantees a value different from the sealed one.
        case Fault::BadCheck: frame[kCheckAt] = static_cast<std::uint8_t>(~frame[kCheckAt]); break;
        case Fault::Foreign:
            frame[kAddressAt] = nextHexDigit(frame[kAddressAt]);
            frame[kAddressAt + 1] = nextHexDigit(frame[kAddressAt + 1]);
            seal(frame);  // only the address gives it away
            break;
        case Fault::Noise: bytes.assign(std::begin(kNoise), std::end(kNoise)); break;
        case Fault::None:
        case Fault::Late:
        case Fault::Short:
        case Fault::NoStart:
        case Fault::ShortDose: break;
    }
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    // Drops the frame's last byte, after the whole frame has been appended.
    if (config_.fault == Fault::Short) bytes.pop_back();
    return bytes;
}

Nanoseconds Controller::replyDelay() const {
    // A negative turnaround counts as 0. The cast comes before the multiplication because 3000 ms
    // is already 3,000,000,000 ns, more than a 32-bit int holds.
    const Nanoseconds turnaround = static_cast<Nanoseconds>(std::max(config_.turnaroundMs, 0)) * 1'000'000;
    return config_.fault == Fault::Late ? turnaround + kLateExtraNs : turnaround;
}

}  // namespace sim
