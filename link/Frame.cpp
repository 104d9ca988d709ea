#include "link/Frame.h"

#include <cstring>

#include "base/LineAddresses.h"

namespace zorvad {

Frame requestFrame{};
Frame replyFrame{};
char requestParams[4] = {'0', '0', '0', '0'};

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kMaxNumber = 999999;
constexpr std::uint8_t kStart = 0x01, kText = 0x02, kEnd = 0x03;

bool addressChars(int addressIndex, char out[2]) {
    if (addressIndex < 0 || addressIndex > kControllers) return false;
    out[0] = kHexDigits[addressIndex / 16];
    out[1] = kHexDigits[addressIndex % 16];
    return true;
}

void putNumber(Frame& frame, std::size_t at, int number) {
    int n = number < 0 ? 0 : number > kMaxNumber ? kMaxNumber : number;
    for (std::size_t k = 6; k-- > 0;) {
        frame[at + k] = static_cast<std::uint8_t>('0' + n % 10);
        n /= 10;
    }
}

// A reply's address character against the request's: a hexadecimal letter may come in either case.
bool sameAddressCharacter(std::uint8_t got, char expected) {
    if (got == static_cast<std::uint8_t>(expected)) return true;
    return expected >= 'A' && expected <= 'F' && got == static_cast<std::uint8_t>(expected - 'A' + 'a');
}

// Commands whose reply byte 18 carries data rather than a status.
bool statusIsData(char command) { return command == 'U' || command == '8'; }

}  // namespace

void setRequestParams(const char* four) { std::memcpy(requestParams, four, sizeof requestParams); }

void storeReplyByte(std::size_t index, std::uint8_t byte) {
    if (index < kFrameSize) replyFrame[index] = byte;
}

std::uint8_t frameCheck(const Frame& frame) {
    std::uint8_t x = 0;
    for (std::size_t i = kFrameAddress; i <= kFrameEnd; ++i) x ^= frame[i];
    return x;
}

bool buildRequest(int addressIndex, char command, int number1, int number2) {
    char address[2];
    if (!addressChars(addressIndex, address)) return false;
    requestFrame[kFrameStart] = kStart;
    requestFrame[kFrameAddress] = static_cast<std::uint8_t>(address[0]);
    requestFrame[kFrameAddress + 1] = static_cast<std::uint8_t>(address[1]);
    requestFrame[kFrameCommand] = static_cast<std::uint8_t>(command);
    requestFrame[kFrameCommand + 1] = kText;
    putNumber(requestFrame, kFrameNumber1, number1);
    putNumber(requestFrame, kFrameNumber2, number2);
    for (std::size_t k = 0; k < 4; ++k) requestFrame[kFrameParams + k] = static_cast<std::uint8_t>(requestParams[k]);
    requestFrame[kFrameEnd] = kEnd;
    requestFrame[kFrameCheck] = frameCheck(requestFrame);
    return true;
}

ExchangeResult checkReply(int addressIndex, char command, const Frame& reply) {
    char address[2];
    if (!addressChars(addressIndex, address)) return exchangeBadReply;
    if (reply[kFrameCheck] != frameCheck(reply)) return exchangeBadReply;
    if (reply[kFrameStart] != kStart) return exchangeBadReply;
    // Both characters: no controller answers with another's address, so a reply that matches in one
    // of them is a late reply of a neighbour, or noise.
    if (!sameAddressCharacter(reply[kFrameAddress], address[0]) ||
        !sameAddressCharacter(reply[kFrameAddress + 1], address[1]))
        return exchangeBadReply;
    if (statusIsData(command)) return exchangeOk;
    std::uint8_t status = reply[kFrameStatus];
    // A status that is no digit would pass for another result (no link, out of range, a
    // negative number): the reply is malformed.
    if (status < '0' || status > '9') return exchangeBadReply;
    return status - '0';
}

void resetFrames() {
    requestFrame.fill(0);
    replyFrame.fill(0);
    std::memcpy(requestParams, "0000", sizeof requestParams);
}

}  // namespace zorvad
