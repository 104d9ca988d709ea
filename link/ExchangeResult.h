// The result codes that exchanges, commands and the status poll return.
#pragma once

namespace zorvad {

using ExchangeResult = int;

inline constexpr ExchangeResult exchangeOk = 0;
// 1..9: the controller's status digit.
inline constexpr ExchangeResult exchangeWrongNumber = 1;
inline constexpr ExchangeResult exchangeWrongCommand = 2;
inline constexpr ExchangeResult exchangeWrongCheck = 3;
inline constexpr ExchangeResult exchangeNoLink = 10;
inline constexpr ExchangeResult exchangeBadReply = 11;
inline constexpr ExchangeResult exchangeOutOfRange = 12;
inline constexpr ExchangeResult exchangeNotAllowed = 14;
inline constexpr ExchangeResult exchangeSkipped = 15;

// The controller answered: exchangeOk, or its status digit 1..9; the others are the link's own.
constexpr bool controllerAnswered(ExchangeResult result) { return result >= exchangeOk && result <= 9; }

}  // namespace zorvad
