// Arbitrary bytes as a reply to arbitrary requests: the checks never read out of bounds,
// always give a defined result, and accept only what a controller could have meant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "link/Frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvad;
    if (size < 2) return 0;
    // The first two bytes choose the address index (also outside 0..16) and the command.
    int addressIndex = static_cast<int>(static_cast<std::int8_t>(data[0]));
    char command = static_cast<char>(data[1]);
    data += 2;
    size -= 2;
    Frame reply{};
    for (std::size_t i = 0; i < kFrameSize; ++i) reply[i] = i < size ? data[i] : 0;

    ExchangeResult r = checkReply(addressIndex, command, reply);
    if (!(r == exchangeBadReply || (r >= 0 && r <= 9))) std::abort();
    if (r != exchangeBadReply) {
        // Accepted: right start and check byte, an address index on the line, at least one
        // matching address character, and a digit status unless the command carries data.
        if (addressIndex < 0 || addressIndex > 16) std::abort();
        if (reply[kFrameStart] != 0x01 || reply[kFrameCheck] != frameCheck(reply)) std::abort();
        const char* hex = "0123456789ABCDEF";
        if (reply[1] != hex[addressIndex / 16] && reply[2] != hex[addressIndex % 16]) std::abort();
        bool carriesData = command == 'U' || command == '8';
        if (!carriesData && (reply[kFrameStatus] < '0' || reply[kFrameStatus] > '9')) std::abort();
        if (carriesData && r != 0) std::abort();
    }
    // The request side on the same input: built only for indexes on the line.
    setRequestParams(reinterpret_cast<const char*>(reply.data() + 17));
    // Any two numbers, the extremes included.
    auto number = [&](std::size_t at) {
        return static_cast<int>(static_cast<std::uint32_t>(reply[at]) | static_cast<std::uint32_t>(reply[at + 1]) << 8 |
                                static_cast<std::uint32_t>(reply[at + 2]) << 16 |
                                static_cast<std::uint32_t>(reply[at + 3]) << 24);
    };
    bool built = buildRequest(addressIndex, command, number(5), number(9));
    if (built != (addressIndex >= 0 && addressIndex <= 16)) std::abort();
    if (built) {
        for (std::size_t i = kFrameNumber1; i < kFrameParams; ++i)
            if (requestFrame[i] < '0' || requestFrame[i] > '9') std::abort();
        if (requestFrame[kFrameCheck] != frameCheck(requestFrame)) std::abort();
    }
    return 0;
}
