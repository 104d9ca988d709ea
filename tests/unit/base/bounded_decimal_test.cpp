/*
 * Checks a decimal parser that takes text with a digit count and a range, and gives the number or
 * an empty optional. Refusals are compared with nullopt, so a refused text can't pass for the
 * value 0, which is itself a good result in some ranges.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string_view>

#include "base/BoundedDecimal.h"

namespace {

using zorvad::parseBoundedDecimal;

constexpr zorvad::DecimalBounds<long> kFourDigitsTo2000{.digits = 4, .lowest = 1, .highest = 2000};

TEST(BoundedDecimalTest, DigitsAloneWithinTheCountAndTheRange) {
    EXPECT_EQ(parseBoundedDecimal("1", kFourDigitsTo2000), 1);
    EXPECT_EQ(parseBoundedDecimal("2000", kFourDigitsTo2000), 2000);
    EXPECT_EQ(parseBoundedDecimal("0100", kFourDigitsTo2000), 100);
    // Out of the range, too many digits (leading zeros count), or not digits alone.
    for (std::string_view text : {"0", "2001", "9999", "00001", "", "+5", "-5", " 5", "5 ", "1.5", "1e3", "０"})
        EXPECT_EQ(parseBoundedDecimal(text, kFourDigitsTo2000), std::nullopt) << "«" << text << "»";
}

// Forty digits are allowed so that the range, not the count, has to refuse: LLONG_MAX passes and
// the number one above it fails. 9999999999 has the ten digits allowed for int but is past
// INT_MAX.
TEST(BoundedDecimalTest, TheLargestOfTheTypeAndNoOverflowPastIt) {
    const zorvad::DecimalBounds<long long> all{.digits = 40, .lowest = 0, .highest = LLONG_MAX};
    EXPECT_EQ(parseBoundedDecimal("9223372036854775807", all), LLONG_MAX);
    EXPECT_EQ(parseBoundedDecimal("9223372036854775808", all), std::nullopt);
    EXPECT_EQ(parseBoundedDecimal("99999999999999999999999999999999999999", all), std::nullopt);
    EXPECT_EQ(parseBoundedDecimal<int>("2147483647", {.digits = 10, .lowest = 0, .highest = INT_MAX}), INT_MAX);
    EXPECT_EQ(parseBoundedDecimal<int>("9999999999", {.digits = 10, .lowest = 0, .highest = INT_MAX}), std::nullopt);
}

// An overflow check written as value > (highest - digit) / 10 would let 8 through here, since (7 -
// 8) / 10 truncates to 0.
TEST(BoundedDecimalTest, ARangeBelowOneDigit) {
    // A highest under 9: the last digit alone may pass it.
    for (std::string_view text : {"8", "9", "10", "08"})
        EXPECT_EQ(parseBoundedDecimal<int>(text, {.digits = 2, .lowest = 0, .highest = 7}), std::nullopt) << text;
    EXPECT_EQ(parseBoundedDecimal<int>("7", {.digits = 2, .lowest = 0, .highest = 7}), 7);
    EXPECT_EQ(parseBoundedDecimal<int>("07", {.digits = 2, .lowest = 0, .highest = 7}), 7);
    EXPECT_EQ(parseBoundedDecimal<int>("00", {.digits = 2, .lowest = 0, .highest = 7}), 0);
}

}  // namespace
