// The 23-byte Universal-protocol frame, the shared request and reply buffers, and the reply check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/ExchangeResult.h"

namespace zorvad {

inline constexpr std::size_t kFrameSize = 23;
using Frame = std::array<std::uint8_t, kFrameSize>;

// Byte positions in a frame.
inline constexpr std::size_t kFrameStart = 0;    // 01h
inline constexpr std::size_t kFrameAddress = 1;  // two hexadecimal digits
inline constexpr std::size_t kFrameCommand = 3;
inline constexpr std::size_t kFrameNumber1 = 5;   // six decimal digits
inline constexpr std::size_t kFrameNumber2 = 11;  // six decimal digits
inline constexpr std::size_t kFrameParams = 17;   // four characters
inline constexpr std::size_t kFrameStatus = 18;   // the controller's status digit in a reply
inline constexpr std::size_t kFrameState = 20;    // the dispenser state in a reply
inline constexpr std::size_t kFrameEnd = 21;      // 03h
inline constexpr std::size_t kFrameCheck = 22;    // XOR of bytes 1..21

extern Frame requestFrame;
extern Frame replyFrame;
// Request bytes 17..20; the callers set them before each exchange.
extern char requestParams[4];

void setRequestParams(const char* four);  // copies four characters
// Byte `index` (0..22) of replyFrame, as the serial driver receives it.
void storeReplyByte(std::size_t index, std::uint8_t byte);

// XOR of bytes 1..21.
std::uint8_t frameCheck(const Frame& frame);

// Fills requestFrame; false (nothing written) for an address index outside 0..16.
// Numbers outside 0..999999 are held to that range.
bool buildRequest(int addressIndex, char command, int number1, int number2);

// The checks of a received reply: check byte, start byte, address (both characters, a
// hexadecimal letter in either case), then the status digit. 0, 1..9, or 11.
ExchangeResult checkReply(int addressIndex, char command, const Frame& reply = replyFrame);

// Load-time state: both frames zero, requestParams "0000".
void resetFrames();

}  // namespace zorvad
