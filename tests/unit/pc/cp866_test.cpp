// CP866 literals and the runtime conversions to and from UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "pc/Cp866.h"

namespace pc {
namespace {

static_assert("Да √"_cp.view() == std::string_view("\x84\xA0 \xFB"));
// A literal names one static text: pointers taken from it never dangle.
static_assert(&"Тест"_cp == &kCp866Literal<"Тест">);

TEST(Cp866, LiteralsSurviveTheirExpression) {
    const char* title = "Выход"_cp;
    std::string copy = "Выход"_cp.c_str();  // a std::string made from a literal
    EXPECT_STREQ(title, copy.c_str());
    EXPECT_EQ(cp866ToUtf8(title), "Выход");
}

TEST(Cp866, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::string utf8 = cp866ToUtf8(all);
    EXPECT_EQ(utf8ToCp866(utf8), all);
    EXPECT_EQ(utf8ToCp866("A€\xFFб"), "A??\xA1");  // no CP866 code, malformed byte
}

}  // namespace
}  // namespace pc
