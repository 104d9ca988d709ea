// The price, dose and parameter parsers on typed texts, overlong ones included.
#include <gtest/gtest.h>

#include <string>

#include "screen/DecimalParsers.h"
#include "screen/ParamsParser.h"

namespace {

using namespace zorvad;

// Table-driven checks of parsePrice, parseDose and parseParams: each row pairs a typed text with
// the expected outcome, and one TEST_P body per parser compares them. Prices and doses share this
// row type, where the value is in hundredths or thousandths and a text without a separator is
// already in that unit. Parameter texts have their own row type, with four characters and a result
// code, and are split into a plain hexadecimal form and a form with separated fields.
struct NumberCase {
    std::string text;
    int value;
};

// Shows the typed text in failure messages; GoogleTest looks this up in the namespace of
// NumberCase.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class PriceCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PriceCases, Hundredths) { EXPECT_EQ(parsePrice(GetParam().text), GetParam().value); }

// "8" is 8 but "8," is 800. With a separator at most four whole digits are taken, so "12345.6"
// gives 0; seven digits without one give -1. Reading stops after two decimals, so "1.23x" is 123
// while "1.2x" is 0. The strings with a zero byte need an explicit length, and "8\0" is kept apart
// from "5" because "\05" would be a single octal escape.
INSTANTIATE_TEST_SUITE_P(Texts, PriceCases,
                         ::testing::Values(NumberCase{"8", 8}, NumberCase{"8,", 800}, NumberCase{"8.5", 850},
                                           NumberCase{"8.05", 805}, NumberCase{"8.057", 805}, NumberCase{",5", 50},
                                           NumberCase{"123456", 123456}, NumberCase{"1234567", -1},
                                           NumberCase{"9999.99", 999999}, NumberCase{"12345.6", 0}, NumberCase{"8a", 0},
                                           NumberCase{"1.2x", 0}, NumberCase{"1.23x", 123}, NumberCase{"8 9", 8},
                                           NumberCase{" 8", 0}, NumberCase{"", 0}, NumberCase{"1.2.3", 0},
                                           NumberCase{"1,,", 0}, NumberCase{"8.00", 800}, NumberCase{"0", 0},
                                           NumberCase{"999999", 999999}, NumberCase{"9999.", 999900},
                                           NumberCase{"1000000", -1},
                                           NumberCase{"99999999999999999999999999999999", -1},
                                           NumberCase{"99999999999999999999999999999999.5", 0},
                                           NumberCase{"12.34.", 1234}, NumberCase{"\x8F", 0}, NumberCase{"8-", 0},
                                           // The text ends at a terminator, as lineBuffer's does.
                                           NumberCase{std::string("8\0"
                                                                  "5",
                                                                  3),
                                                      8},
                                           NumberCase{std::string("8.\0x", 4), 800}));

// A fixture of its own, so that the dose table is not run through the price test.
class DoseCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DoseCases, Millilitres) { EXPECT_EQ(parseDose(GetParam().text), GetParam().value); }

// Works like the price table with three decimals and at most three whole digits: "12,3456" is cut
// to 12345 and "1000,0" gives 0. Unlike a price, an overlong number such as "1234567" gives 0, not
// -1. "1.234x" passes because reading ends after the third decimal, while "1.23x" meets the letter
// earlier and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, DoseCases,
    ::testing::Values(NumberCase{"100.", 100000}, NumberCase{"0,5", 500}, NumberCase{"999.999", 999999},
                      NumberCase{"5", 5}, NumberCase{"12,3456", 12345}, NumberCase{"1000,0", 0},
                      NumberCase{"1234567", 0}, NumberCase{"0", 0}, NumberCase{"0.0", 0}, NumberCase{"1.2", 1200},
                      NumberCase{"1.23", 1230}, NumberCase{"1.234x", 1234}, NumberCase{"1.23x", 0},
                      NumberCase{"999999", 999999}, NumberCase{"999.", 999000}, NumberCase{"100. ", 100000},
                      NumberCase{"", 0}, NumberCase{"x", 0}, NumberCase{"1..", 0},
                      NumberCase{"999999999999999999999999999999999999", 0}));

// result is 0 for an accepted text and 1 for a refused one; the refused rows expect params to be
// "0000".
struct ParamsCase {
    std::string text;
    std::string params;
    int result;
};

void PrintTo(const ParamsCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class ParamsCases : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(ParamsCases, FourCharacters) {
    const ParsedParams parsed = parseParams(GetParam().text);
    EXPECT_EQ(parsed.result, GetParam().result);
    // Builds the string from the whole range, so the length is compared along with the characters.
    EXPECT_EQ(std::string(parsed.params.begin(), parsed.params.end()), GetParam().params);
}

// Without separators the text is one hexadecimal number, right-aligned and in capitals: "1a"
// becomes "001A", and of "12345" the last four digits remain. The first character that is not a
// hexadecimal digit ends the number without an error, so "12G4" gives "0012" and "0x1A" only its
// leading zero.
INSTANTIATE_TEST_SUITE_P(HexForm, ParamsCases,
                         ::testing::Values(ParamsCase{"0000", "0000", 0}, ParamsCase{"1a", "001A", 0},
                                           ParamsCase{"12345", "2345", 0}, ParamsCase{"1Ah", "001A", 0},
                                           ParamsCase{"12G4", "0012", 0}, ParamsCase{"0x1A", "0000", 0},
                                           ParamsCase{"fFeE", "FFEE", 0}, ParamsCase{"", "0000", 0},
                                           ParamsCase{" 12", "0000", 0}, ParamsCase{"abcdef0123456789", "6789", 0},
                                           ParamsCase{std::string("1a\0"
                                                                  "b",
                                                                  4),
                                                      "001A", 0}));

// Separators switch to up to four fields, filled from the left, each a decimal number 0..15 or one
// hexadecimal letter: "15.0.10." gives F, 0, A and a zero for the absent fourth. An empty field
// counts as 0, and the last one needs no separator after it. A value of 16, a digit mixed with a
// letter as in "A5,", or a fifth field refuses the whole text. "1,2#" is refused too, but a zero
// byte before the # ends the text first, so that row is accepted.
INSTANTIATE_TEST_SUITE_P(FieldForm, ParamsCases,
                         ::testing::Values(ParamsCase{"1,2,3,4,", "1234", 0}, ParamsCase{"15.0.10.", "F0A0", 0},
                                           ParamsCase{"1;2;3;4;", "1234", 0}, ParamsCase{"0A,", "A000", 0},
                                           ParamsCase{"h1,x2,", "1200", 0}, ParamsCase{"1,,3,", "1030", 0},
                                           ParamsCase{"-5,", "0500", 0}, ParamsCase{"1:2", "1200", 0},
                                           ParamsCase{"a-B-c-D", "ABCD", 0}, ParamsCase{"1,2,3,4", "1234", 0},
                                           ParamsCase{"1, 2, 3, 4,  ", "1234", 0}, ParamsCase{"1,2,3,15", "123F", 0},
                                           ParamsCase{"16,", "0000", 1}, ParamsCase{"A5,", "0000", 1},
                                           ParamsCase{"5A,", "0000", 1}, ParamsCase{"1,2,3,4,5,", "0000", 1},
                                           ParamsCase{"1,2#", "0000", 1}, ParamsCase{"1,2,3,4,5", "0000", 1},
                                           ParamsCase{"1,2,3,16", "0000", 1}, ParamsCase{"1,G,", "0000", 1},
                                           ParamsCase{"99999999999999999999999,", "0000", 1},
                                           ParamsCase{"1,99999999999999999999999", "0000", 1},
                                           ParamsCase{std::string("1,2\0#", 5), "1200", 0}));

}  // namespace
