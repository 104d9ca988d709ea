// The command execution window: its frame and name, the input windows, the result lines on screen
// and the screen put back.
#include <gtest/gtest.h>

#include <string>

#include "base/Settings.h"
#include "modes/ExecuteCommand.h"
#include "tests/unit/modes/CommandsRig.h"

namespace {

using namespace commandstest;
using zorvad::executeCommand;

// Runs the command window over a patterned screen and compares the screen before and after. The
// window holds control until it closes, so snapshots, keys and presses must be queued before
// execute is called.
class ExecuteCommandTest : public CommandsRig {
protected:
    // Every cell gets a character and colour of its own, so that a stray write or a bad restore shows.
    static void fillPattern() {
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                std::uint8_t* cell = pc::videoMemory() + ((row - 1) * 80 + column - 1) * 2;
                // The character moves by 1 per column and by 7 per row, so text put back one cell
                // off does not match its neighbours. Cell (1, 1) gets 'a' + 8, an 'i'.
                cell[0] = static_cast<std::uint8_t>('a' + (row * 7 + column) % 26);
                cell[1] = 0x5E;
            }
    }
    // Starts at -1, which differs from the 0 and 1 the tests expect, so a run that did not reach
    // executeCommand shows.
    int result = -1;
    std::string screenBefore, screenAfter;
    void execute(int address, char command) {
        withPort([&] {
            fillPattern();
            screenBefore = screenBytes();
            result = executeCommand(address, command);
            screenAfter = screenBytes();
        });
    }
    // The window of `command` to `address` as it stands two seconds after it opened; Esc closes it.
    Snapshot openForTwoSeconds(int address, char command) {
        // The snapshot is filled in by the script during execute, so `open` must outlive that call
        // and is returned after it.
        Snapshot open;
        snapshot(open, 2 * kSecond);
        press(ch(kEsc));
        execute(address, command);
        return open;
    }
    // `text` typed into the open field, then `end` (Enter or Esc) pressed, `delay` after the step before.
    void typeThen(const std::string& text, std::uint8_t end, Nanoseconds delay = 300 * kMillisecond) {
        then(
            [this, text, end] {
                // Text and end key are entered in one step with no reading in between, so together
                // they must fit the 15 keys of the keyboard buffer.
                m.typeText(text);
                m.key(end);
            },
            delay);
    }
    static std::string screenBytes() {
        // The length is given because screen memory is raw bytes and a zero among them must not
        // end the string.
        return std::string(reinterpret_cast<const char*>(pc::videoMemory()), pc::kScreenBytes);
    }
};

// The window spans rows 5 to 19 and columns 6 to 78. A 69-character frame line from column 8 ends
// at 76, which leaves a blank before the border.
TEST_F(ExecuteCommandTest, TestToControllerThreeShowsTheWorkedExampleAndRestoresTheScreen) {
    const Snapshot open = openForTwoSeconds(3, '4');
    ASSERT_TRUE(open.taken);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(screenAfter, screenBefore) << "the screen is back exactly";

    EXPECT_EQ(open.at(5, 6, 25), "╒═ Команда КУ ТРК 3 ═════");
    EXPECT_EQ(open.at(5, 54, 6), " Тест ");
    EXPECT_EQ(open.at(5, 78, 1), "╕");
    EXPECT_EQ(open.at(19, 6, 1), "╘");
    EXPECT_EQ(open.attribute(5, 54), attr(15, 1));
    EXPECT_EQ(open.at(7, 8, 69), ">01,30,33,34,02,30,30,30,38,30,30,30,30,30,30,30,30,30,30,30,30,03,3E");
    EXPECT_EQ(open.at(8, 8, 69), ">  , 0, 3, 4,  , 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  , >");
    EXPECT_EQ(open.at(9, 8, 12), "<01,30,33,34");
    EXPECT_EQ(open.at(11, 8, 33), "Состояние ТРК: Готовность к пуску");
    EXPECT_EQ(open.at(12, 8, 6), "Доза: ");
    EXPECT_EQ(open.at(13, 8, 69), std::string(69, ' '));
    for (int column = 8; column <= 76; ++column) {
        EXPECT_EQ(open.attribute(7, column), attr(14, 1)) << column;
        EXPECT_EQ(open.attribute(8, column), attr(14, 1)) << column;
        EXPECT_EQ(open.attribute(9, column), attr(15, 1)) << column;
        EXPECT_EQ(open.attribute(10, column), attr(15, 1)) << column;
    }
    EXPECT_EQ(open.at(7, 77, 1), " ") << "the line ends at column 76";
    // The row under the bottom border had attribute 0x5E from the pattern; the shadow changes it
    // to 0x07.
    EXPECT_EQ(open.attribute(20, 7), 0x07) << "the shadow";
}

// The name starts at column 54, and its 23 characters with the two of the border end exactly at
// column 78. No controller answers at 16, so the error stands on row 9.
TEST_F(ExecuteCommandTest, TitleTakesTwoDigitsAndTheLongestNameFitsTheBorder) {
    const Snapshot open = openForTwoSeconds(16, '8');
    EXPECT_EQ(open.at(5, 6, 21), "╒═ Команда КУ ТРК 16 ");
    EXPECT_EQ(open.at(5, 54, 25), " Запрос параметров ТРК ═╕");
    EXPECT_EQ(open.at(9, 8, 12), "Ошибка: Нет ") << "nothing at 16";
}

// No Esc is queued: a bad address or command must return by itself, without opening a window that
// waits for a key.
TEST_F(ExecuteCommandTest, AddressOutsideTheRangeDrawsAndSendsNothing) {
    for (int address : {0, 17, -3}) {
        execute(address, '4');
        EXPECT_EQ(result, 1);
        EXPECT_EQ(screenAfter, screenBefore);
    }
    execute(3, 'Q');
    EXPECT_EQ(result, 1);
    EXPECT_EQ(requests.size(), 0u);
}

TEST_F(ExecuteCommandTest, WindowClosesOnAPressOrByItselfAfterThirtyThousandTicks) {
    withMouse();
    Snapshot open;
    snapshot(open, 2 * kSecond);
    click(40, 12);
    execute(3, '4');
    EXPECT_EQ(open.at(5, 54, 6), " Тест ");
    EXPECT_EQ(screenAfter, screenBefore);
    EXPECT_LT(m.now(), 3 * kSecond);

    // No key, no press: the window stays about 27.5 minutes.
    time = m.now();
    // The second run goes on from the machine's current time, so both the script and the measured
    // span start here.
    const pc::Nanoseconds start = m.now();
    Snapshot late;
    snapshot(late, 27 * 60 * kSecond);
    execute(3, '4');
    EXPECT_EQ(late.at(5, 54, 6), " Тест ");
    // The timer ticks about 18.2 times a second, so 30000 ticks are about 1648 seconds, or 27.5
    // minutes. The snapshot at 27 minutes shows the window still open shortly before that.
    const double minutes = static_cast<double>(m.now() - start) / (60.0 * kSecond);
    EXPECT_GT(minutes, 27.3);
    EXPECT_LT(minutes, 27.6);
}

// The field opens with the last dose, "100.", which has to be erased first. A comma works as the
// decimal point, so "2,5" is 2500 thousandths.
TEST_F(ExecuteCommandTest, DoseWindowOffersTheLastDoseAndSendsWhatWasTyped) {
    Snapshot editing, result1;
    snapshot(editing, 1 * kSecond);
    then([this] {
        for (int i = 0; i < 4; ++i) m.key(8);  // Backspace over "100."
        m.typeText("2,5");
        m.key(kEnter);
    });
    snapshot(result1, 2 * kSecond);
    press(ch(kEsc));
    execute(1, '1');
    EXPECT_EQ(editing.at(5, 54, 6), " Доза ");
    EXPECT_EQ(editing.at(6, 8, 14), "╒═ Ввод дозы ═");
    EXPECT_EQ(editing.at(8, 10, 19), "Введите дозу:  100.");
    EXPECT_EQ(editing.attribute(8, 25), attr(15, 0)) << "the field";
    EXPECT_EQ(zorvad::doseEditText, "2,5");
    EXPECT_EQ(zorvad::commandDose, 2500);
    EXPECT_EQ(commandsTo(1), "41");
    EXPECT_EQ(result1.at(17, 8, 6), "Доза: ");
    EXPECT_EQ(result1.at(16, 8, 15), "Состояние ТРК: ");
    // The pre-check fills rows 7 to 11, so the Dose request is on row 12. The 51 characters cover
    // bytes 0 to 16 and end with the dose digits 002500.
    EXPECT_EQ(result1.at(12, 8, 69).substr(0, 51), ">01,30,31,31,02,30,30,30,38,30,30,30,30,32,35,30,30");
    EXPECT_EQ(m.bellCount(), 0);
}

// Esc drops the typed "99" but does not cancel the command: the earlier dose goes out. The second
// Esc closes the result window.
TEST_F(ExecuteCommandTest, EscInTheDoseEditorSendsThePreviousDoseAgain) {
    zorvad::doseEditText = "7.25";
    zorvad::commandDose = 7250;
    typeThen("99", kEsc, 1 * kSecond);
    press(ch(kEsc), 2 * kSecond);
    execute(1, '1');
    EXPECT_EQ(zorvad::doseEditText, "7.25");
    EXPECT_EQ(zorvad::commandDose, 7250);
    ASSERT_EQ(requests.size(), 2u);
    // Request 0 is the pre-check Test, so the command itself is request 1.
    EXPECT_EQ(std::string(requests[1].begin() + 11, requests[1].begin() + 17), "007250");
}

// A rejected dose is replaced by 0 and the command is still sent, while the typed text stays for
// the next time. 1000 litres would be 1000000 thousandths, seven digits for a field of six.
TEST_F(ExecuteCommandTest, ZeroOrLetterInTheDoseGivesTheMessageTheBeepAndDoseZero) {
    for (const char* typed : {"0", "1a", "1000,0", ""}) {
        requests.clear();
        time = m.now();
        const int bells = m.bellCount();
        Snapshot message;
        zorvad::doseEditText.clear();  // the keyboard buffer holds 15 keys: no room for Backspaces
        typeThen(typed, kEnter, 1 * kSecond);
        snapshot(message, 500 * kMillisecond);
        press(ch(kEsc), 5 * kSecond);
        execute(1, '1');
        EXPECT_EQ(message.at(10, 10, 37), "Введена нулевая или неправильная доза") << typed;
        EXPECT_EQ(m.bellCount(), bells + 1) << typed;
        EXPECT_EQ(zorvad::commandDose, 0) << typed;
        EXPECT_EQ(zorvad::doseEditText, typed);
        ASSERT_EQ(requests.size(), 2u) << typed;
        EXPECT_EQ(std::string(requests[1].begin() + 11, requests[1].begin() + 17), "000000") << typed;
    }
}

// Rejected parameters go out as "0000" after a message and one beep; accepted ones go out without
// either.
TEST_F(ExecuteCommandTest, ParamsWindowSendsParsedParamsOrZerosAfterTheMessage) {
    struct Case {
        const char* typed;
        const char* sent;
        bool rejected;
    };
    // Short input is padded with zeros on the left and put in upper case, so "1a" becomes 001A. Of
    // longer input the last four digits are sent. Fourteen sevens and Enter fill the 15-key buffer
    // exactly.
    const Case cases[] = {{"1a", "001A", false},
                          {"1,2,3,4,", "1234", false},
                          {"16,", "0000", true},
                          {"1,2#", "0000", true},
                          {"77777777777777", "7777", false}};
    for (const Case& c : cases) {
        requests.clear();
        time = m.now();
        const int bells = m.bellCount();
        const std::string typed = c.typed;
        Snapshot editing, message;
        snapshot(editing, 1 * kSecond);
        zorvad::paramsEditText.clear();
        typeThen(typed, kEnter);
        snapshot(message, 500 * kMillisecond);
        press(ch(kEsc), 5 * kSecond);
        execute(1, '3');
        EXPECT_EQ(editing.at(6, 8, 24), "╒═ Ввод параметров ТРК ═");
        EXPECT_EQ(editing.at(8, 10, 23), "Введите параметры ТРК: ");
        const std::string shown = message.at(10, 10, 58);
        // Comparing against the flag checks both ways: the message must appear for rejected input
        // and be missing for accepted input.
        EXPECT_EQ(shown == "Введены неправильные параметры ТРК, будут заменены \"0000\" ", c.rejected) << shown;
        EXPECT_EQ(m.bellCount(), bells + (c.rejected ? 1 : 0));
        ASSERT_EQ(requests.size(), 2u) << typed;
        EXPECT_EQ(std::string(requests[1].begin() + 17, requests[1].begin() + 21), c.sent) << typed;
    }
}

// Fourteen characters are already in the field, so the two typed ones bring it to its full
// sixteen. The last four, 001A, are sent.
TEST_F(ExecuteCommandTest, ParamsFieldHoldsSixteenCharacters) {
    zorvad::paramsEditText = "00000000000000";
    typeThen("1A", kEnter, 1 * kSecond);
    press(ch(kEsc), 3 * kSecond);
    execute(1, '3');
    EXPECT_EQ(zorvad::paramsEditText,
              "00000000000000"
              "1A");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(std::string(requests[1].begin() + 17, requests[1].begin() + 21), "001A");
}

// Eleven characters plus one fill the field. Without a point or comma the number counts
// thousandths, so the dose is 12 and not 12000.
TEST_F(ExecuteCommandTest, DoseFieldHoldsTwelveCharacters) {
    zorvad::doseEditText = "00000000001";
    typeThen("2", kEnter, 1 * kSecond);
    press(ch(kEsc), 3 * kSecond);
    execute(1, '1');
    EXPECT_EQ(zorvad::doseEditText, "000000000012");
    EXPECT_EQ(zorvad::commandDose, 12);
}

// With the extensions off the Test is sent first despite the setting. Its frames and state take
// rows 7 to 11, and the Start's frames follow from row 12.
TEST_F(ExecuteCommandTest, FullConformanceShowsThePrecheckTestAndPutsTheSettingBack) {
    zorvad::settings.extensionsEnabled = 0;
    zorvad::settings.precheckEnabled = 0;
    const Snapshot open = openForTwoSeconds(3, '5');
    EXPECT_EQ(commandsTo(3), "45");
    EXPECT_EQ(zorvad::settings.precheckEnabled, 0);
    EXPECT_EQ(open.at(7, 8, 12), ">01,30,33,34");
    EXPECT_EQ(open.at(11, 8, 39), "Опрос состояния ТРК: Готовность к пуску");
    EXPECT_EQ(open.at(12, 8, 12), ">01,30,33,35");
    EXPECT_EQ(open.at(16, 8, 20), "Состояние ТРК: Пуск ");
    EXPECT_EQ(open.at(17, 8, 6), "Доза: ");
}

// The stop goes to address 00 as command 7, not to controller 5. No answer is expected, so row 9
// stays blank where another command would show its error.
TEST_F(ExecuteCommandTest, GeneralStopWithNothingConnectedShowsTwoLines) {
    pc::attachLine(pc::kCom1, nullptr);
    const Snapshot open = openForTwoSeconds(5, '0');
    EXPECT_EQ(open.at(5, 54, 15), " Общий останов ");
    EXPECT_EQ(open.at(7, 8, 12), ">01,30,30,37");
    EXPECT_EQ(open.at(8, 8, 6), ">  , 0");
    EXPECT_EQ(open.at(9, 8, 69), std::string(69, ' ')) << "no error line";
}

}  // namespace
