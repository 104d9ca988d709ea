/*
 * Checks, reads and writes the fields of one frame held in a caller's array. The readers return
 * nullopt for characters they do not accept, while the writers clamp their value first and so
 * produce valid digits. checkByte covers the bytes between the start byte and itself, so it has to
 * be computed after the other fields are in place.
 */
#include "sim/Frame.h"

#include <algorithm>

namespace sim {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::optional<int> hexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;  // the address is upper case on this line
}

}  // namespace

std::uint8_t checkByte(const Frame& frame) {
    std::uint8_t x = 0;
    for (std::size_t i = 1; i <= kTextEndAt; ++i) x ^= frame[i];
    return x;
}

bool checkByteValid(const Frame& frame) { return frame[kCheckAt] == checkByte(frame); }

std::optional<int> decodeAddress(std::uint8_t high, std::uint8_t low) {
    const auto h = hexValue(high);
    const auto l = hexValue(low);
    if (!h || !l) return std::nullopt;
    // "10" gives 1 * 16 + 0 = 16, the highest address let through; "11" gives 17 and is refused.
    const int address = *h * 16 + *l;
    if (address > kMaxAddress) return std::nullopt;
    return address;
}

std::array<std::uint8_t, 2> encodeAddress(int address) {
    address = std::clamp(address, 0, 255);
    return {static_cast<std::uint8_t>(kHexDigits[address / 16 % 16]),
            static_cast<std::uint8_t>(kHexDigits[address % 16])};
}

std::optional<int> readNumber(const Frame& frame, std::size_t at) {
    int value = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::uint8_t c = frame[at + i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

void writeNumber(Frame& frame, std::size_t at, int value) {
    value = std::clamp(value, 0, kMaxNumber);
    // Digits are filled from the last place back, so 12340 becomes "012340".
    for (std::size_t i = 6; i-- > 0;) {
        frame[at + i] = static_cast<std::uint8_t>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace sim
