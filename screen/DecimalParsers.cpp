// Price and dose: an integer part, a "," or "." and a fixed number of fraction digits.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "screen/DecimalParsers.h"

namespace zorvad {
namespace {

struct DecimalRule {
    int fractionDigits;
    std::int64_t largestIntegerAtSeparator;  // a larger integer part before the separator is malformed
    int tooLarge;                            // the result for a value above kLargestValue
};

constexpr std::int64_t kLargestValue = 999999;
// The integer part saturates here: far above every limit, far below overflow.
constexpr std::int64_t kIntegerCeiling = 1'000'000'000;

constexpr DecimalRule kPriceRule{2, 9999, -1};
constexpr DecimalRule kDoseRule{3, 999, 0};

constexpr std::int64_t power10(int n) { return n == 0 ? 1 : 10 * power10(n - 1); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int parseDecimal(const DecimalRule& rule, std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::int64_t integer = 0;
    std::int64_t fraction = 0;
    int state = 0;  // 0 no separator yet, 1 separator seen, then one more for each fraction digit
    for (char c : text) {
        if (isDigit(c)) {
            if (state == 0) {
                integer = std::min(integer * 10 + (c - '0'), kIntegerCeiling);
            } else {
                fraction = fraction * 10 + (c - '0');
                if (++state == rule.fractionDigits + 1) break;  // the rest is ignored
            }
        } else if (c == ',' || c == '.') {
            if (integer > rule.largestIntegerAtSeparator || state != 0) return 0;
            state = 1;
        } else if (c == ' ') {
            break;
        } else {
            return 0;
        }
    }
    // A separator without digits means whole units; missing fraction digits count as zeros.
    const int digitsRead = state == 0 ? 0 : state - 1;
    const std::int64_t value = state == 0 ? integer
                                          : integer * power10(rule.fractionDigits) +
                                                fraction * power10(rule.fractionDigits - digitsRead);
    if (value > kLargestValue) return rule.tooLarge;
    return static_cast<int>(value);
}

}  // namespace

int parsePrice(std::string_view text) { return parseDecimal(kPriceRule, text); }

int parseDose(std::string_view text) { return parseDecimal(kDoseRule, text); }

}  // namespace zorvad
