/*
 * Runs each dispenser command as an optional Test followed by the command's own exchange. A
 * constant rule for each command says in which states it may go out and how it treats
 * requestParams; runCommand applies the rule, and the public routines mostly just pick one. The
 * two steps share globals: cmdTest leaves the state in stateChar, which stateAllowed then reads,
 * and replies are picked out of replyFrame before another exchange overwrites it.
 */
#include "link/Commands.h"

#include <cstring>

#include "base/Settings.h"
#include "link/Exchange.h"

namespace zorvad {

int doseToSend = 0;
int deliveredDose = 0;
char stateChar = 0;
int precheckDone = 0;
Frame lastTestRequest{};
Frame lastTestReply{};

namespace {

// What a command needs beyond its exchange. States: the dispenser states in which the
// command may be sent after the Test; nullptr means any state.
struct CommandRule {
    char command;
    const char* strictStates;    // full conformance to protocol version 1.72
    const char* extendedStates;  // with the ВЕГУР extensions
    bool keepsParams;            // the request carries the caller's requestParams
    bool returnsParams;          // reply bytes 17..20 go back into requestParams
};

constexpr CommandRule kDose{'1', "5", "5", false, false};
// Each string is a set of states, so the order of its characters has no meaning.
constexpr CommandRule kStart{'5', "14", "1423", false, false};
constexpr CommandRule kStop{'6', "3", nullptr, false, false};
constexpr CommandRule kReset{'7', nullptr, nullptr, false, false};
constexpr CommandRule kFullTank{'9', "5", "5", false, false};
constexpr CommandRule kSetup{'3', "5", "5", true, false};
constexpr CommandRule kExtendedTest{'T', nullptr, nullptr, false, true};
constexpr CommandRule kQueryParams{'8', nullptr, nullptr, false, true};
constexpr CommandRule kQueryVersion{'U', nullptr, nullptr, false, false};

// The zero test matters because strchr also finds the terminating NUL, so an unset stateChar would
// match every list. For kStart, state '2' is refused by "14" but passes with "1423".
bool stateAllowed(const CommandRule& rule) {
    const char* allowed = settings.extensionsEnabled ? rule.extendedStates : rule.strictStates;
    return allowed == nullptr || (stateChar != 0 && std::strchr(allowed, stateChar) != nullptr);
}

// Most significant digit first: the characters 001250 give 1250.
int readSixDigits(const Frame& frame, std::size_t at) {
    int value = 0;
    for (std::size_t k = 0; k < 6; ++k) value = value * 10 + (frame[at + k] - '0');
    return value;
}

// `sent` tells whether the command's own exchange was reached.
ExchangeResult runCommand(const CommandRule& rule, int addressIndex, int precheck, int number2, bool& sent) {
    sent = false;
    precheckDone = 0;
    char userParams[4];
    // Saved first because cmdTest overwrites requestParams with "0000", which would lose the
    // parameters cmdSetup has to send.
    std::memcpy(userParams, requestParams, sizeof userParams);
    if (precheck == 1) {
        ExchangeResult test = cmdTest(addressIndex);
        if (test != exchangeOk) return test;
        // Set only after cmdTest returns, since cmdTest clears it. It stays 1 when the state then
        // forbids the command.
        precheckDone = 1;
        if (!stateAllowed(rule)) return exchangeNotAllowed;
    }
    setRequestParams(rule.keepsParams ? userParams : "0000");
    // Set before the call, so it is true even if exchange itself refuses to send; cmdDose then
    // zeroes deliveredDose.
    sent = true;
    ExchangeResult r = exchange(addressIndex, rule.command, settings.price, number2);
    // After a failed exchange requestParams keeps the "0000" that was sent.
    if (r == exchangeOk && rule.returnsParams) {
        char replied[4];
        for (std::size_t k = 0; k < 4; ++k) replied[k] = static_cast<char>(replyFrame[kFrameParams + k]);
        setRequestParams(replied);
    }
    return r;
}

ExchangeResult runCommand(const CommandRule& rule, int addressIndex, int precheck) {
    bool sent;
    return runCommand(rule, addressIndex, precheck, 0, sent);
}

}  // namespace

ExchangeResult cmdTest(int addressIndex) {
    precheckDone = 0;  // the Test itself is no pre-check
    setRequestParams("0000");
    ExchangeResult r = exchange(addressIndex, '4', settings.price, 0);
    // Copied before the result is checked, whereas stateChar and lastTestReply keep the values of
    // the last successful Test when this one fails.
    lastTestRequest = requestFrame;
    if (r != exchangeOk) return r;
    stateChar = static_cast<char>(replyFrame[kFrameState]);
    lastTestReply = replyFrame;
    return exchangeOk;
}

ExchangeResult cmdDose(int addressIndex, int precheck) {
    bool sent;
    ExchangeResult r = runCommand(kDose, addressIndex, precheck, doseToSend, sent);
    if (!sent) return r;  // refused before the exchange: the last dose stays
    deliveredDose = r == exchangeOk ? readSixDigits(replyFrame, kFrameNumber2) : 0;
    return r;
}

ExchangeResult cmdStart(int addressIndex, int precheck) { return runCommand(kStart, addressIndex, precheck); }
ExchangeResult cmdStop(int addressIndex, int precheck) { return runCommand(kStop, addressIndex, precheck); }
// Without a Test there is no state check, so a reset goes out whatever stateChar holds.
ExchangeResult cmdReset(int addressIndex) { return runCommand(kReset, addressIndex, 0); }
ExchangeResult cmdFullTank(int addressIndex, int precheck) { return runCommand(kFullTank, addressIndex, precheck); }
ExchangeResult cmdSetup(int addressIndex, int precheck) { return runCommand(kSetup, addressIndex, precheck); }
ExchangeResult cmdExtendedTest(int addressIndex) { return runCommand(kExtendedTest, addressIndex, 0); }
ExchangeResult cmdQueryParams(int addressIndex, int precheck) {
    return runCommand(kQueryParams, addressIndex, precheck);
}
ExchangeResult cmdQueryVersion(int addressIndex, int precheck) {
    return runCommand(kQueryVersion, addressIndex, precheck);
}

void setDoseToSend(int millilitres) { doseToSend = millilitres; }

// Leaves requestParams and the frame buffers alone; resetFrames restores those.
void resetCommandResults() {
    doseToSend = 0;
    deliveredDose = 0;
    stateChar = 0;
    precheckDone = 0;
    lastTestRequest.fill(0);
    lastTestReply.fill(0);
}

}  // namespace zorvad
