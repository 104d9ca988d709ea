/*
 * Turns fixed byte positions of a reply frame into short display texts, and the circuit character
 * into a number. The functions read only the frame they are given and do not check which kind of
 * reply it is, so the caller must pick the one that fits the request sent. Characters pass through
 * shown(), while the DIP groups are built from raw bits.
 */
#include "modes/ReplyFields.h"

#include <cstdint>
#include <cstring>

namespace zorvad {

namespace {

// Byte 19 is the circuit character in one kind of reply and DIP switches in another.
constexpr std::size_t kModelCode = 5, kVersion = 8, kCircuit = 19, kDipLow = 20;
// The one model with a second DIP group.
constexpr const char* kTwoGroupModel = "302";

// A reply byte as shown in a decoded line: control codes would end or break the text.
char shown(std::uint8_t byte) { return byte < 0x20 ? ' ' : static_cast<char>(byte); }

// Lowest bit first: 0x0C gives "0011".
std::string nibbleGroup(unsigned nibble) {
    std::string group;
    for (int k = 0; k < 4; ++k) group += (nibble >> k & 1) != 0 ? '1' : '0';
    return group;
}

}  // namespace

std::string replyDoseText(const Frame& reply) {
    const std::size_t n = kFrameNumber2;
    // The second digit is blanked only behind a blanked first, the third never: 000005 gives "
    // 0.005".
    const bool zero0 = reply[n] == '0';
    const bool zero1 = zero0 && reply[n + 1] == '0';
    std::string text;
    text += zero0 ? ' ' : shown(reply[n]);
    text += zero1 ? ' ' : shown(reply[n + 1]);
    text += shown(reply[n + 2]);
    text += '.';
    for (std::size_t k = 3; k < 6; ++k) text += shown(reply[n + k]);
    return text;
}

int replyCircuitBits(const Frame& reply) {
    const std::uint8_t c = reply[kCircuit];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string replyModelCode(const Frame& reply) {
    std::string code;
    for (std::size_t k = 0; k < 3; ++k) code += shown(reply[kModelCode + k]);
    return code;
}

std::string replyVersionText(const Frame& reply) {
    std::string text;
    text += reply[kVersion] == '0' ? ' ' : shown(reply[kVersion]);
    text += shown(reply[kVersion + 1]);
    text += '.';
    text += shown(reply[kVersion + 2]);
    return text;
}

std::string replyDipGroups(const Frame& reply) {
    const int groups = std::memcmp(&reply[kModelCode], kTwoGroupModel, 3) == 0 ? 6 : 4;
    std::string line;
    for (int g = 0; g < groups; ++g) {
        // Two groups a byte, going down from byte 20: groups 2 and 3 come from byte 19.
        const unsigned byte = reply[static_cast<std::size_t>(kDipLow) - static_cast<std::size_t>(g / 2)];
        if (g > 0) line += ' ';
        line += nibbleGroup(g % 2 == 0 ? byte & 0x0F : byte >> 4);
    }
    return line;
}

std::string replyParams(const Frame& reply) {
    std::string params;
    for (std::size_t k = 0; k < 4; ++k) params += shown(reply[kFrameParams + k]);
    return params;
}

}  // namespace zorvad
