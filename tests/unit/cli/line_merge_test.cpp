// Several lines' output as one: each line named, the run summaries together at the end, the worst exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/LineChildren.h"
#include "cli/LineMerge.h"

namespace {

using zorvad::cli::LineMerge;

// A JSON object gets the device as its first member, any other text gets it as a prefix.
TEST(LineMerge, EachOutputLineCarriesItsLine) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // "{}" has no member to follow, so no comma may be added. The row starting with "[" is watch's
    // time stamp, not JSON, and an empty line is still named.
    const Case cases[] = {
        {R"({"type":"watch","address":3})", R"({"line":"/dev/ttyUSB3","type":"watch","address":3})"},
        {"{}", R"({"line":"/dev/ttyUSB3"})"},
        {"[   0.057]   1 есть  Сброс (дозы нет)", "/dev/ttyUSB3: [   0.057]   1 есть  Сброс (дозы нет)"},
        {"", "/dev/ttyUSB3: "},
    };
    for (const Case& c : cases) EXPECT_EQ(zorvad::cli::tagLine("/dev/ttyUSB3", c.text), c.shown) << c.text;
    // A device name is a JSON string like any other.
    EXPECT_EQ(zorvad::cli::tagLine("/tmp/a\"b", "{}"), R"({"line":"/tmp/a\"b"})");
}

// feed returns what to print at once, or an empty string for a line it keeps until summary().
TEST(LineMerge, RunSummariesOfEveryLineComeTogetherAtTheEnd) {
    LineMerge text;
    EXPECT_EQ(text.feed("A", "цикл"), "A: цикл\n");
    // The table's heading starts A's summary: from here A's rows are held back, though nothing in
    // a row itself marks it.
    EXPECT_EQ(text.feed("A", "Адр Циклы Шаг дозы Ошибки Состояние"), "");
    EXPECT_EQ(text.feed("B", "цикл"), "B: цикл\n") << "another line's events go on while one ends";
    EXPECT_EQ(text.feed("A", "  1     2    10 мл      0 Сброс"), "");
    EXPECT_EQ(text.feed("B", "Адр Циклы Шаг дозы Ошибки Состояние"), "");
    EXPECT_EQ(text.feed("B", "  1     0     нет      1 Нет связи"), "");
    // Both lines sent the heading, but it is shown once, with a column for the line's name; the
    // rows follow grouped by line.
    EXPECT_EQ(text.summary(),
              "Линия: Адр Циклы Шаг дозы Ошибки Состояние\n"
              "A:   1     2    10 мл      0 Сброс\n"
              "B:   1     0     нет      1 Нет связи\n");

    // In JSON each object's own type decides, so no heading is needed to start the summary.
    LineMerge json;
    EXPECT_EQ(json.feed("A", R"({"type":"cycle","cycle":1})"), "{\"line\":\"A\",\"type\":\"cycle\",\"cycle\":1}\n");
    EXPECT_EQ(json.feed("A", R"({"type":"summary","address":1})"), "");
    EXPECT_EQ(json.feed("B", R"({"type":"summary","address":1})"), "");
    EXPECT_EQ(json.summary(),
              "{\"line\":\"A\",\"type\":\"summary\",\"address\":1}\n"
              "{\"line\":\"B\",\"type\":\"summary\",\"address\":1}\n");
    EXPECT_EQ(LineMerge().summary(), "") << "watch and scan end with nothing more";
}

TEST(LineMerge, TheExitCodeIsTheWorstLines) {
    struct Case {
        std::vector<int> codes;
        int worst;
    };
    // The largest code wins wherever it stands, so {10, 0, 3} gives 10, and no lines at all give
    // 0.
    const Case cases[] = {{{0, 0, 0}, 0}, {{0, 3, 0}, 3}, {{10, 0, 3}, 10}, {{130, 3}, 130}, {{}, 0}};
    for (const Case& c : cases) EXPECT_EQ(zorvad::cli::worstExit(c.codes), c.worst);
}

// A line that ends badly is named with its code or its signal; one that ended well is not.
TEST(LineChildren, ALineThatEndsBadlyIsNamed) {
    using zorvad::cli::lineEndText;
    EXPECT_EQ(lineEndText("/dev/ttyUSB0", 0, ""), "");
    EXPECT_EQ(lineEndText("/dev/ttyUSB0", 3, ""), "zorvad-cli: линия /dev/ttyUSB0 завершилась с кодом 3\n");
    EXPECT_EQ(lineEndText("A", 137, "SIGKILL"), "zorvad-cli: линия A прервана сигналом SIGKILL\n");
}

// Each child gets its own device first and none of the device options, the rest as given.
TEST(LineChildren, EachLineGetsItsDeviceAndTheRestOfTheCommandLine) {
    const char* argv[] = {"zorvad-cli", "--devices", "A,B", "--json", "--device=C", "watch",
                          "--device",   "D",         "1",   "--",     "--device"};
    const auto line = zorvad::cli::oneLineArguments(11, const_cast<char**>(argv), "B");
    EXPECT_EQ(line,
              (std::vector<std::string>{"zorvad-cli", "--device", "B", "--json", "watch", "1", "--", "--device"}));
}

}  // namespace
