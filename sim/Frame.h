// The 23-byte frame of the line, as the controller sees it: layout, address characters, check byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace sim {

inline constexpr std::size_t kFrameSize = 23;
using Frame = std::array<std::uint8_t, kFrameSize>;

inline constexpr std::uint8_t kStart = 0x01;      // byte 0
inline constexpr std::uint8_t kTextStart = 0x02;  // byte 4
inline constexpr std::uint8_t kTextEnd = 0x03;    // byte 21

inline constexpr std::size_t kAddressAt = 1;
inline constexpr std::size_t kCommandAt = 3;
inline constexpr std::size_t kTextStartAt = 4;
inline constexpr std::size_t kNumber1At = 5;
inline constexpr std::size_t kNumber2At = 11;
inline constexpr std::size_t kParamsAt = 17;
inline constexpr std::size_t kTextEndAt = 21;
inline constexpr std::size_t kCheckAt = 22;

inline constexpr int kBroadcast = 0;
inline constexpr int kMaxAddress = 16;
inline constexpr int kMaxNumber = 999999;

// XOR of bytes 1..21.
std::uint8_t checkByte(const Frame& frame);
bool checkByteValid(const Frame& frame);

// "00".."10" in upper-case hexadecimal; nullopt for anything else.
std::optional<int> decodeAddress(std::uint8_t high, std::uint8_t low);
// The two characters of an address 0..16.
std::array<std::uint8_t, 2> encodeAddress(int address);

// Six ASCII digits at `at`; nullopt when one of them is not a digit.
std::optional<int> readNumber(const Frame& frame, std::size_t at);
// `value` (0..999999, clamped) as six ASCII digits at `at`.
void writeNumber(Frame& frame, std::size_t at, int value);

}  // namespace sim
