// The help texts as data: line counts, lengths and lines whose blanks and quotes matter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/Cp866.h"
#include "screen/HelpTexts.h"

namespace {

using namespace zorvad;

// Takes line numbers counted from 1, while helpLine counts from 0, so number 85 reads index 84.
// The CP866 text is turned into UTF-8 because the expected literals below are UTF-8.
std::string line(int topic, int number) { return pc::cp866ToUtf8(helpLine(topic, number - 1)); }

TEST(HelpTexts, CountsAndLengths) {
    // One entry per topic, indexed by the loop below, so a new help topic needs its count added
    // here as well.
    const int counts[] = {85, 12, 15, 21, 17};
    std::size_t longest = 0;
    for (int topic = 0; topic < kHelpTopicCount; ++topic) {
        EXPECT_EQ(helpLineCount(topic), counts[topic]) << topic;
        for (int i = 0; i < helpLineCount(topic); ++i) {
            const std::size_t length = std::strlen(helpLine(topic, i));
            // Lines that look empty still hold at least one blank. A zero-length string can
            // therefore stand for a position outside the text.
            EXPECT_GT(length, 0u) << topic << ":" << i;
            longest = std::max(longest, length);
            EXPECT_EQ(std::string(helpLine(topic, i)).find("<END>"), std::string::npos);
        }
        // The index just past the last line must give an empty string rather than fail, since a
        // page near the end of a text asks for lines beyond it.
        EXPECT_STREQ(helpLine(topic, counts[topic]), "") << "beyond the text";
        EXPECT_STREQ(helpLine(topic, -1), "");
    }
    // The longest line fits the viewer's text area of 76 cells, columns 3 to 78, with one to
    // spare.
    EXPECT_EQ(longest, 75u);
    EXPECT_EQ(helpLineCount(5), 0);
    EXPECT_EQ(helpLineCount(-1), 0);
    EXPECT_STREQ(helpLine(7, 0), "");
}

// The topic counts from 0 and the line number from 1, as line() expects.
struct LineCase {
    int topic;
    int number;
    const char* text;
};

class HelpLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(HelpLines, Exact) { EXPECT_EQ(line(GetParam().topic, GetParam().number), GetParam().text); }

// Trailing blanks belong to the expected texts: the comparison is exact, so a line of one blank
// and a line of two are different cases.
INSTANTIATE_TEST_SUITE_P(
    Texts, HelpLines,
    ::testing::Values(LineCase{0, 1, "  Программа zorvad.exe предназначена для проверки работы контроллеров"},
                      LineCase{0, 6, "  "}, LineCase{0, 9, "    2 ──────────── 3 ────────...────── 3"},
                      LineCase{0, 19, "    7 ──────────── 5 ────────...────── 5"},
                      LineCase{0, 55, "  Помощь - в главном меню - это то, что Вы сейчас читаете. В каждом режиме "},
                      LineCase{0, 64, "наподобие Home, End, PageUp,PageDown и т.д."},
                      LineCase{0, 65, "  Если подключена мышь, одинарный щелчок левой кнопкой - выбор, двойной - "},
                      LineCase{0, 69, "файл конфигурации zorvad.cfg. Он может быть удален, тогда конфигурация  "},
                      LineCase{0, 74, "  -19200, -9600, -4800 или -2400 - скорость обмена,"},
                      LineCase{0, 85, "ТРК прекращается. "}, LineCase{1, 12, "  Для выхода из программы нажмите F10."},
                      LineCase{2, 13, "переведены в состояние Сброс (дозы нет). Если это не требуется - "},
                      LineCase{3, 1, "  Режим Команды предназначен для передачи отдельных команд Универсального"},
                      LineCase{3, 20, "Esc (но не F9) переведет программу обратно в исходный режим."},
                      LineCase{4, 2, "  Группа \"Параметры последовательного порта\" устанавливают номер порта"},
                      LineCase{4, 3, "и скорость обмена. "}, LineCase{4, 12, " "}, LineCase{4, 15, "  "},
                      LineCase{4, 17, "  Для выхода из программы нажмите F10."}));

}  // namespace
