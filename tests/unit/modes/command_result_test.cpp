// The result window's lines as data: a command sent to a scripted controller, and what it shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "modes/CommandResult.h"
#include "modes/ExecuteCommand.h"
#include "pc/Cp866.h"
#include "tests/unit/link/ScriptedController.h"
#include "tests/unit/link/ScriptedLine.h"

namespace {

using namespace zorvad;
using linktest::replyTo;

// A Test request to controller 3 as hex: address 03, command 4, first number 000800, then zeros
// for the second number and the parameters. The last byte, 3E, equals the XOR of bytes 1 to 21.
const std::string request3 = ">01,30,33,34,02,30,30,30,38,30,30,30,30,30,30,30,30,30,30,30,30,03,3E";

// "row|text" in UTF-8, one a line, blank rows included.
std::vector<std::string> shown(const std::vector<ResultLine>& lines) {
    std::vector<std::string> out;
    // The row stays in the string so that one comparison checks both wording and placement; the
    // text turns from CP866 to UTF-8 to match the literals here.
    for (const ResultLine& line : lines) out.push_back(std::to_string(line.row) + "|" + pc::cp866ToUtf8(line.text));
    return out;
}

// Only the lines that are not frames, with their rows.
std::vector<std::string> words(const std::vector<ResultLine>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : shown(lines)) {
        // Cutting at the first bar drops the row number whatever its width. A blank row leaves an
        // empty text and is kept, as "13|".
        const std::string text = line.substr(line.find('|') + 1);
        if (!text.empty() && (text[0] == '>' || text[0] == '<')) continue;
        out.push_back(line);
    }
    return out;
}

// The leads of the frame lines in order: ">" request, "<" reply, each twice.
std::string frameLeads(const std::vector<ResultLine>& lines) {
    // One answered exchange reads ">><<", a request without an answer ">>", and a pre-check
    // followed by its command ">><<>><<".
    std::string leads;
    for (const ResultLine& line : lines)
        if (!line.text.empty() && (line.text[0] == '>' || line.text[0] == '<')) leads += line.text[0];
    return leads;
}

// A reply frame with bytes 5..20 given as text.
Frame replyWith(char command, const std::string& body) {
    // This request exists just to give replyTo something to answer: address 03, the command and
    // the fixed bytes around them. Its bytes 5 to 20 and its check byte stay zero.
    Frame request{};
    request[0] = 1;
    request[1] = '0';
    request[2] = '3';
    request[3] = static_cast<std::uint8_t>(command);
    request[4] = 2;
    request[21] = 3;
    const std::vector<std::uint8_t> bytes = replyTo(request, '0', '1', body);
    Frame reply{};
    // std::copy does no bounds check, so replyTo must not return more than the 23 bytes a Frame
    // holds.
    std::copy(bytes.begin(), bytes.end(), reply.begin());
    return reply;
}

// An outcome as if the command was answered without a pre-check; the request and the result keep
// their defaults. Four frame lines come first, so the decoded text starts on row 11.
CommandOutcome answered(char command, const std::string& body) {
    CommandOutcome o;
    o.command = command;
    o.precheckEnabled = 1;
    o.reply = replyWith(command, body);
    return o;
}

// Commands sent to a scripted controller on COM1.
class CommandRunTest : public linktest::ScriptedControllerTest {
protected:
    // The base fixture is set up first, then the command defaults are put back, so that a dose or
    // parameters left by one test do not reach the next.
    void SetUp() override {
        ScriptedControllerTest::SetUp();
        resetCommandDefaults();
    }

    // The outcome is filled while the port is open and handed back after it closes. A non-zero
    // result of withOpenPort is recorded as a failure, but the caller still gets the outcome.
    CommandOutcome run(int address, char command, int dose = 0, const char* params = "0000") {
        CommandOutcome o;
        EXPECT_EQ(withOpenPort([&] { o = performCommand(address, command, dose, params); }), 0);
        return o;
    }
};

// Fixes the layout of both line forms on one known frame: the lead, then 23 bytes of two
// characters with 22 commas between them, 1 + 46 + 22 = 69.
TEST(FrameLines, WorkedExampleTestToControllerThreeAtPriceEight) {
    Frame request{};
    // The literals are joined with + because a hex escape takes in all hex digits after it:
    // "\x01034" would be one oversized escape, not byte 01 and three digits. The string fills
    // bytes 0 to 21; the check byte follows separately.
    const std::string bytes = std::string("\x01") + "034\x02" + "000800" + "000000" + "0000" + "\x03";
    std::copy(bytes.begin(), bytes.end(), request.begin());
    request[22] = frameCheck(request);
    ASSERT_EQ(request[22], 0x3E);

    const std::string hex = frameHexLine('>', request);
    const std::string chars = frameCharLine('>', request);
    EXPECT_EQ(hex, request3);
    EXPECT_EQ(hex.size(), 69u);
    EXPECT_EQ(chars.size(), 69u);
    // Bytes 01, 02 and 03 show as blanks. The final ">" is not a lead but the check byte 3E as a
    // character.
    EXPECT_EQ(chars, ">  , 0, 3, 4,  , 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  , >");
    EXPECT_EQ(frameHexLine('<', request).substr(0, 4), "<01,");
}

// Both lines must keep their length whatever the bytes are, control codes and the upper half of
// the code page included.
TEST(FrameLines, EveryByteValueKeepsTheLineAtSixtyNineCharacters) {
    Frame frame{};
    for (int start : {0x00, 0x17, 0x2E, 0x45, 0x7F, 0xE9}) {
        // The cast wraps the sum to a byte: start 0xE9 with i = 3 gives 0x10A, stored as 0x0A, so
        // high starts reach control codes too.
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<std::uint8_t>(static_cast<std::size_t>(start) + i * 11);
        const std::string chars = frameCharLine('<', frame);
        ASSERT_EQ(frameHexLine('<', frame).size(), 69u);
        ASSERT_EQ(chars.size(), 69u);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            // After the lead each byte takes a blank, its character and a comma, so byte i stands
            // at 2 + 3 * i. The cast keeps bytes from 0x80 up from comparing as negative numbers
            // where char is signed.
            const auto shownByte = static_cast<std::uint8_t>(chars[2 + 3 * i]);
            EXPECT_EQ(shownByte, frame[i] < 0x20 ? ' ' : frame[i]) << "byte " << i;
        }
    }
    frame[5] = 0xAB;
    frame[6] = 0x0F;
    // In the hex line byte i starts at 1 + 3 * i, so byte 5 is at 16, and five characters cover
    // bytes 5 and 6.
    EXPECT_EQ(frameHexLine('<', frame).substr(16, 5), "AB,0F") << "upper case, with a leading zero";
}

// Result 2 is the one whose wording depends on the pre-check: without it the text also names the
// dispenser's state as a possible cause. Result 14, the pre-check's own refusal, names the state.
// Codes without a text, negative ones included, give "?".
TEST(ResultTexts, ErrorTextsByResultAndPrecheck) {
    struct Case {
        int result;
        int precheck;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, "Недопустимый номер ТРК"},
        {2, 1, "Недопустимая команда ТРК"},
        {2, 0, "Недопустимая команда ТРК при данном состоянии ТРК"},
        {3, 1, "Неправильная контрольная сумма"},
        {10, 1, "Нет связи"},
        {11, 0, "Неправильный формат команды"},
        {14, 1, "Недопустимая команда ТРК при данном состоянии ТРК"},
        {4, 1, "?"},
        {5, 0, "?"},
        {9, 1, "?"},
        {12, 1, "?"},
        {13, 1, "?"},
        {15, 1, "?"},
        {-1, 1, "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::cp866ToUtf8(resultErrorText(c.result, c.precheck)), c.text) << c.result << "/" << c.precheck;
}

// The state arrives as a character, '1' to '7'. The digits on either side, '0' and '8', and a zero
// byte must fall back to "?".
TEST(ResultTexts, StateTexts) {
    const char* expected[] = {"?",       "Готовность к пуску", "Остаток дозы", "Пуск",
                              "Останов", "Сброс (Дозы нет)",   "Авария",       "До полного бака останов",
                              "?"};
    for (int s = 0; s <= 8; ++s)
        EXPECT_EQ(pc::cp866ToUtf8(dispenserStateText(static_cast<char>('0' + s))), expected[s]) << s;
    EXPECT_EQ(std::string(dispenserStateText(0)), "?");
}

// The six digits are thousandths of a litre with a point after the third. Leading zeros turn to
// blanks except the one just before the point, so "000007" becomes "  0.007" and the width stays
// at seven.
TEST(DecodedReply, DoseDigitsShowAsLitres) {
    struct Case {
        const char* digits;
        const char* shown;
    };
    const Case cases[] = {{"001500", "  1.500"}, {"000000", "  0.000"}, {"010000", " 10.000"},
                          {"123456", "123.456"}, {"100005", "100.005"}, {"000007", "  0.007"}};
    for (const Case& c : cases) {
        const auto lines = words(commandResultLines(answered('5', std::string("000800") + c.digits)));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "11|Состояние ТРК: Готовность к пуску");
        EXPECT_EQ(lines[1], std::string("12|Доза: ") + c.shown) << c.digits;
        EXPECT_EQ(lines[2], "13|");
    }
}

// The circuit character is a hex digit used as four bits: 1 pulls the button circuit open, 2 the
// pulse circuit, 4 switches the start signal on, 8 the valve signal. '9' is 8 + 1: button open,
// valve on. Characters outside 0-9 and A-F, lower case included, read as both circuits open and
// both signals off.
TEST(DecodedReply, ExtendedTestCircuits) {
    struct Case {
        char circuit;
        const char* circuits;
        const char* signals;
    };
    const Case cases[] = {
        {'5', "разомкнута, цепь счетных импульсов замкнута", "включен, сигнал клапана выключен"},
        {'0', "замкнута, цепь счетных импульсов замкнута", "выключен, сигнал клапана выключен"},
        {'A', "замкнута, цепь счетных импульсов разомкнута", "выключен, сигнал клапана включен"},
        {'F', "разомкнута, цепь счетных импульсов разомкнута", "включен, сигнал клапана включен"},
        {'9', "разомкнута, цепь счетных импульсов замкнута", "выключен, сигнал клапана включен"},
        {'a', "разомкнута, цепь счетных импульсов разомкнута", "выключен, сигнал клапана выключен"},
        {'G', "разомкнута, цепь счетных импульсов разомкнута", "выключен, сигнал клапана выключен"},
        {'/', "разомкнута, цепь счетных импульсов разомкнута", "выключен, сигнал клапана выключен"},
    };
    for (const Case& c : cases) {
        // The last four characters land in bytes 17 to 20: the circuit digit in byte 19 and the
        // state in byte 20, where '3' gives the state text on row 11.
        const auto lines = words(
            commandResultLines(answered('T', std::string("000800000000") + "0" + "0" + c.circuit + "3")));
        ASSERT_EQ(lines.size(), 5u) << c.circuit;
        EXPECT_EQ(lines[0], "11|Состояние ТРК: Пуск");
        EXPECT_EQ(lines[3], std::string("14|Цепь кнопки ПУСК/СТОП ") + c.circuits) << c.circuit;
        EXPECT_EQ(lines[4], std::string("15|Сигнал ПУСК КОЛОНКИ ") + c.signals) << c.circuit;
    }
}

TEST(DecodedReply, VersionModelAndDipLines) {
    struct Case {
        const char* body;  // bytes 5..20
        const char* model;
        const char* dip;
    };
    const Case cases[] = {
        {"302012000000\x30\x30\x30\x30", "ВЕГУР-30.2  версия  1.2", "DIP:0000 1100 0000 1100 0000 1100"},
        {"030012000000\x30\x30\x30\x30", "ВЕГУР версия  1.2", "DIP:0000 1100 0000 1100"},
        {"302123000000\x30\x81\x18\xF0", "ВЕГУР-30.2  версия 12.3", "DIP:0000 1111 0001 1000 1000 0001"},
        {"301123000000\x30\x81\x18\xF0", "ВЕГУР-30.1  версия 12.3", "DIP:0000 1111 0001 1000"},
        {"034100000000\x30\x30\x30\x01", "ВЕГУР-34  версия 10.0", "DIP:1000 0000 0000 1100"},
        {"040010000000\x30\x30\x08\x30", "ВЕГУР-40  версия  1.0", "DIP:0000 1100 0001 0000"},
        {"042020000000\x30\x30\x30\x30", "ВЕГУР-42  версия  2.0", "DIP:0000 1100 0000 1100"},
        {"060020000000\x30\x30\x30\x30", "ВЕГУР-60  версия  2.0", "DIP:0000 1100 0000 1100"},
        {"150031000000\x30\x30\x30\x30", "ВЕГУР-150  версия  3.1", "DIP:0000 1100 0000 1100"},
        {"999031000000\x30\x30\x30\x30", "ВЕГУР версия  3.1", "DIP:0000 1100 0000 1100"},
    };
    for (const Case& c : cases) {
        const std::string body(c.body, 16);
        const auto lines = words(commandResultLines(answered('U', body)));
        ASSERT_EQ(lines.size(), 6u) << c.model;
        // Row 11 stays blank instead of showing a state, since byte 20 carries DIP bits in this
        // reply.
        EXPECT_EQ(lines[0], "11|");
        EXPECT_EQ(lines[1], "12|Отпущенная доза:   0.000");
        EXPECT_EQ(lines[2], "13|");
        EXPECT_EQ(lines[3], std::string("14|") + c.model);
        EXPECT_EQ(lines[4], "15|");
        EXPECT_EQ(lines[5], std::string("16|") + c.dip);
    }
}

// The last four characters are the parameters here, so no state is read from them and the dose
// moves up to row 11. Indexes start at 4 because two request and two reply lines come first.
TEST(DecodedReply, ParamsWithoutAStateLine) {
    const auto lines = shown(commandResultLines(answered('8',
                                                         "000800001500"
                                                         "1A2B")));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], "11|Доза:   1.500");
    EXPECT_EQ(lines[5], "12|");
    EXPECT_EQ(lines[6], "13|Параметры ТРК: 1A2B");
}

// Bytes below 0x20 become blanks in both the dose and the parameters, while 0x7F passes through
// unchanged. The explicit lengths 12 and 4 are needed because the literals contain zero bytes,
// which would otherwise end the string.
TEST(DecodedReply, ControlBytesOfAReplyShowAsBlanks) {
    const auto lines = words(commandResultLines(
        answered('8', std::string("000800\x00\x00\x00\x01\x02\x03", 12) + std::string("\x00z\x1f\x7f", 4))));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string("11|Доза: ") + "   .   ");
    EXPECT_EQ(lines[2], "13|Параметры ТРК:  z \x7f");
}

// Colour goes by the kind of line, not by its row: 14 for both lines of a request, 15 for replies,
// decoded text and blank rows.
TEST(ResultColours, RequestLinesYellowEverythingElseWhite) {
    CommandOutcome o = answered('4',
                                "000800000000"
                                "0001");
    o.request = replyWith('4',
                          "000800000000"
                          "0000");
    for (const ResultLine& line : commandResultLines(o)) {
        const bool request = !line.text.empty() && line.text[0] == '>';
        EXPECT_EQ(line.textColour, request ? 14 : 15) << line.row;
    }
    EXPECT_EQ(frameLeads(commandResultLines(o)), ">><<");
}

// Runs the full path from sending to the decoded lines for states 1 to 8; 8 has no name and shows
// "?". The seven lines are four of frames, the state, the dose and a blank.
TEST_F(CommandRunTest, TestInEachStateShowsItsFramesAndItsState) {
    const char* names[] = {"Готовность к пуску",
                           "Остаток дозы",
                           "Пуск",
                           "Останов",
                           "Сброс (Дозы нет)",
                           "Авария",
                           "До полного бака останов",
                           "?"};
    for (int s = 1; s <= 8; ++s) {
        state = static_cast<char>('0' + s);
        const CommandOutcome o = run(3, '4');
        ASSERT_EQ(o.result, 0);
        const auto lines = commandResultLines(o);
        ASSERT_EQ(shown(lines).size(), 7u);
        EXPECT_EQ(pc::cp866ToUtf8(lines[0].text), request3);
        EXPECT_EQ(lines[2].text, frameHexLine('<', o.reply));
        EXPECT_EQ(shown(lines)[4], std::string("11|Состояние ТРК: ") + names[s - 1]);
        EXPECT_EQ(shown(lines)[5], "12|Доза:   0.000");
        EXPECT_EQ(commandsSent(), "4") << "a Test is never pre-checked";
    }
}

// The pre-check finds a state that does not allow a Start, so the command is not sent and the
// result is 14. The window then shows the Test's own frames, and the state it found explains the
// error below.
TEST_F(CommandRunTest, StartRefusedInStateFiveShowsTheTestAndNoStartRequest) {
    state = '5';
    const CommandOutcome o = run(3, '5');
    EXPECT_EQ(o.result, 14);
    EXPECT_EQ(commandsSent(), "4");
    const auto lines = commandResultLines(o);
    EXPECT_EQ(frameLeads(lines), ">><<");
    EXPECT_EQ(pc::cp866ToUtf8(lines[0].text), request3);
    EXPECT_EQ(lines[2].text, frameHexLine('<', o.testReply));
    EXPECT_EQ(words(lines), (std::vector<std::string>{"11|Опрос состояния ТРК: Сброс (Дозы нет)",
                                                      "12|Ошибка: Недопустимая команда ТРК при данном состоянии ТРК"}));
}

// With no reply there are no reply lines, so the error moves up to row 9, right under the two
// request lines.
TEST_F(CommandRunTest, PrecheckTestWithoutAnswerShowsOnlyItsRequest) {
    testSilent = true;
    const CommandOutcome o = run(3, '5');
    EXPECT_EQ(o.result, 10);
    const auto lines = commandResultLines(o);
    EXPECT_EQ(frameLeads(lines), ">>");
    EXPECT_EQ(pc::cp866ToUtf8(lines[0].text), request3);
    EXPECT_EQ(words(lines), (std::vector<std::string>{"9|Ошибка: Нет связи"}));
}

// An error status in the Test's reply ends the run with that status as the result, and command 6
// is not sent.
TEST_F(CommandRunTest, PrecheckTestAnsweredWithAnErrorShowsThatReply) {
    testStatus = '3';
    const CommandOutcome o = run(3, '6');
    EXPECT_EQ(o.result, 3);
    EXPECT_EQ(commandsSent(), "4");
    const auto lines = commandResultLines(o);
    EXPECT_EQ(frameLeads(lines), ">><<");
    EXPECT_EQ(static_cast<char>(lines[2].text[56]), '3') << lines[2].text;
    EXPECT_EQ(words(lines), (std::vector<std::string>{"11|Ошибка: Неправильная контрольная сумма"}));
}

// The same refusal is worded by whether the state was checked beforehand: without a pre-check the
// state may be the cause, with one it has already passed.
TEST_F(CommandRunTest, StartAnsweredWithStatusTwoWithAndWithoutPrecheck) {
    commandStatus = '2';
    settings.precheckEnabled = 0;
    CommandOutcome o = run(3, '5');
    EXPECT_EQ(o.result, 2);
    EXPECT_EQ(commandsSent(), "5");
    EXPECT_EQ(frameLeads(commandResultLines(o)), ">><<");
    EXPECT_EQ(words(commandResultLines(o)),
              (std::vector<std::string>{"11|Ошибка: Недопустимая команда ТРК при данном состоянии ТРК"}));

    // The pre-check takes five rows, 7 to 11, so the command's frames fill 12 to 15 and its error
    // stands on row 16.
    settings.precheckEnabled = 1;
    o = run(3, '5');
    EXPECT_EQ(commandsSent(), "45");
    EXPECT_EQ(frameLeads(commandResultLines(o)), ">><<>><<");
    EXPECT_EQ(words(commandResultLines(o)), (std::vector<std::string>{"11|Опрос состояния ТРК: Готовность к пуску",
                                                                      "16|Ошибка: Недопустимая команда ТРК"}));
}

// Turning the extensions off forces the pre-check even though its setting is 0. The setting is 0
// again afterwards, while the outcome keeps the 1 that applied during the run, which the choice of
// error text depends on.
TEST_F(CommandRunTest, FullConformanceRunsTheTestAndPutsTheSettingBack) {
    settings.extensionsEnabled = 0;
    settings.precheckEnabled = 0;
    const CommandOutcome o = run(3, '5');
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(commandsSent(), "45");
    EXPECT_EQ(settings.precheckEnabled, 0);
    EXPECT_EQ(o.precheckEnabled, 1);
    const auto lines = words(commandResultLines(o));
    EXPECT_EQ(lines, (std::vector<std::string>{"11|Опрос состояния ТРК: Готовность к пуску",
                                               "16|Состояние ТРК: Готовность к пуску", "17|Доза:   0.000", "18|"}));
}

TEST_F(CommandRunTest, CommandsWithoutPrecheckNeverSendATest) {
    for (char c : {'7', 'T', '8', 'U', '4'}) {
        const CommandOutcome o = run(3, c);
        EXPECT_EQ(commandsSent(), std::string(1, c == '4' ? '4' : c)) << c;
        EXPECT_EQ(o.precheckUsed, 0) << c;
    }
    for (char c : {'1', '3', '5', '6', '9'}) {
        // The pre-check has to pass for the command to go out, so the state is chosen to suit it:
        // 3 for command 6, 1 for command 5, and 5 for 1, 3 and 9.
        state = c == '5' || c == '6' ? '3' : '5';
        if (c == '5') state = '1';
        const CommandOutcome o = run(3, c);
        EXPECT_EQ(commandsSent(), std::string("4") + c) << c;
        EXPECT_EQ(o.precheckUsed, 1) << c;
    }
}

// Command '0' goes out as command 7 to address 00, whatever controller was given. The absence of a
// reply is not shown as an error, so the two request lines are all there is.
TEST_F(CommandRunTest, GeneralStopShowsItsRequestOnlyEvenWithNothingConnected) {
    line.isPresent = false;
    commandSilent = true;
    const CommandOutcome o = run(7, '0');
    const auto lines = commandResultLines(o);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(pc::cp866ToUtf8(lines[0].text).substr(0, 12), ">01,30,30,37") << "address 00, command 7";
    EXPECT_EQ(lines[0].textColour, 14);
}

// The dose fills bytes 11 to 16 as six digits and the parameters bytes 17 to 20. The pre-check's
// own request keeps zeros there.
TEST_F(CommandRunTest, DoseAndParamsGoIntoTheirRequests) {
    state = '5';
    CommandOutcome o = run(3, '1', 2500);
    EXPECT_EQ(std::string(o.request.begin() + 11, o.request.begin() + 17), "002500");
    o = run(3, '1', 0);
    EXPECT_EQ(std::string(o.request.begin() + 11, o.request.begin() + 17), "000000");
    o = run(3, '3', 0, "1A2B");
    EXPECT_EQ(std::string(o.request.begin() + 17, o.request.begin() + 21), "1A2B");
    EXPECT_EQ(std::string(o.testRequest.begin() + 17, o.testRequest.begin() + 21), "0000");
    // A Start takes neither value, so both fields stay zero. Its request is filled in even though
    // state 5 makes the pre-check refuse it.
    o = run(3, '5', 2500, "1A2B");
    EXPECT_EQ(std::string(o.request.begin() + 11, o.request.begin() + 21), "0000000000");
}

// An answered query shows the dose and parameters without a state line; an unanswered one has just
// its request and the error on row 9.
TEST_F(CommandRunTest, QueryParamsAnsweredAndUnanswered) {
    commandBody =
        "000800000000"
        "0210";
    CommandOutcome o = run(3, '8');
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(words(commandResultLines(o)),
              (std::vector<std::string>{"11|Доза:   0.000", "12|", "13|Параметры ТРК: 0210"}));
    commandSilent = true;
    o = run(3, '8');
    EXPECT_EQ(frameLeads(commandResultLines(o)), ">>");
    EXPECT_EQ(words(commandResultLines(o)), (std::vector<std::string>{"9|Ошибка: Нет связи"}));
}

// The status digit of a reply becomes the result as it is, so a status without a text still shows
// an error line, with "?".
TEST_F(CommandRunTest, ResetAnsweredWithStatusFiveShowsAQuestionMark) {
    commandStatus = '5';
    const CommandOutcome o = run(3, '7');
    EXPECT_EQ(o.result, 5);
    EXPECT_EQ(words(commandResultLines(o)), (std::vector<std::string>{"11|Ошибка: ?"}));
}

// Addresses run from 1 to 16. A bad address and an unknown command both give result 1 before
// anything goes on the line.
TEST_F(CommandRunTest, BadAddressOrCommandSendsNothing) {
    for (int address : {0, 17, -1}) EXPECT_EQ(run(address, '4').result, 1);
    EXPECT_EQ(run(3, 'X').result, 1);
    EXPECT_EQ(commandsSent(), "");
}

}  // namespace
