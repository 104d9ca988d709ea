// The status poll of one controller against a scripted far end, as tables of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/Random.h"
#include "base/Settings.h"
#include "link/Frame.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "modes/ControllerTable.h"
#include "modes/StatusPoll.h"
#include "modes/StatusTexts.h"
#include "pc/Cp866.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "tests/unit/link/LinkReset.h"
#include "tests/unit/link/ScriptedLine.h"

namespace {

using namespace zorvad;

// A reply to `request`: numbers 1 and 2 (six characters each) and bytes 17..20, check byte right.
std::vector<std::uint8_t> reply(const Frame& request, const std::string& number1, const std::string& number2,
                                const std::string& tail) {
    // Starting from a copy of the request keeps its leading bytes, among them the command at byte
    // 3, so the reply matches the request it answers.
    Frame r = request;
    const std::string body = number1 + number2 + tail;
    // number1 lands in bytes 5 to 10, number2 in 11 to 16 and the tail in 17 to 20. A longer body
    // is cut after byte 20; a shorter one leaves the request's own bytes in the rest.
    for (std::size_t i = 0; i < body.size() && 5 + i <= 20; ++i) r[5 + i] = static_cast<std::uint8_t>(body[i]);
    // Computed last, because the check has to be taken over the bytes just placed.
    r[kFrameCheck] = frameCheck(r);
    return {r.begin(), r.end()};
}

std::string cp(const char* utf8) { return pc::utf8ToCp866(utf8); }

// What the scripted controller answers to each command; a command it has no answer for gets silence.
struct Answer {
    // The defaults make an accepted reply: price 8.00, dose 0.000, status '0' and state '5'.
    std::string number1 = "000800";
    std::string number2 = "000000";
    std::string tail = "0005";  // byte 18 the status, 19 the circuit, 20 the state
    bool badCheck = false;
};

class StatusPollTest : public ::testing::Test {
protected:
    linktest::ScriptedLine line;
    pc::TestMachine tm;
    std::map<char, Answer> answers;

    void SetUp() override {
        // The link state and the controller table outlive a single test, so both are reset before
        // and after it. A slot left over from one test would otherwise steer the polls of the
        // next.
        linktest::resetLinkState();
        initControllerTable();
        pc::attachLine(pc::kCom1, &line);
        // The answer is looked up when the request arrives, so a test can change `answers` between
        // two polls without attaching the line again.
        line.script = [this](const Frame& request) -> std::vector<std::uint8_t> {
            auto it = answers.find(static_cast<char>(request[3]));
            if (it == answers.end()) return {};
            std::vector<std::uint8_t> bytes = reply(request, it->second.number1, it->second.number2, it->second.tail);
            // XOR with a non-zero value changes the byte whatever it was, so the check is sure to
            // be wrong.
            if (it->second.badCheck) bytes[kFrameCheck] ^= 0x55;
            return bytes;
        };
    }
    void TearDown() override {
        linktest::resetLinkState();
        resetControllerTable();
    }

    // A plain controller answering Test only, and a ВЕГУР one answering everything.
    void plain(const std::string& tail = "0005") { answers = {{'4', {"000800", "000000", tail}}}; }
    void vegur(const std::string& model = "030", const std::string& version = "012", char circuit = '5') {
        // The 'U' reply carries the model in bytes 5 to 7 and the version in bytes 8 to 10, which
        // is why both go into number1. The tails of '8' and 'U' are data, so byte 18 is no status
        // there.
        answers = {{'4', {"000800", "000000", "0005"}},
                   {'T', {"000800", "000000", std::string("00") + circuit + "5"}},
                   {'8', {"000000", "000000", "52C2"}},
                   {'U', {model + version, "000000", "\x5A\xA5\x3C"}}};
        // The leading '0' fills byte 17 and moves 5A, A5 and 3C to bytes 18, 19 and 20, where the
        // switch checks expect them.
        answers['U'].tail = std::string("0") + "\x5A\xA5\x3C";
    }

    // The address is the index itself, with no shift and no range check, so it is used here for 1
    // to 16. Addresses outside that go through poll() alone.
    ControllerSlot& slot(int address) { return controllerTable[static_cast<std::size_t>(address)]; }

    // Runs polls of `address` with the port open; the commands sent, in order.
    std::string poll(int address, int extendedRequest, int* result = nullptr, int times = 1) {
        // Dropping the earlier requests makes the returned string cover this call alone.
        line.requests.clear();
        tm.run([&] {
            // The timer hook goes in before the port opens and comes out after it closes, so it is
            // in place for the whole exchange.
            hookTimer(1);
            openPort();
            for (int i = 0; i < times; ++i) {
                int r = pollController(address, extendedRequest);
                // With several turns the result of the last one remains. With `times` at 0 nothing
                // is sent and the result is left untouched.
                if (result != nullptr) *result = r;
            }
            closePort();
            hookTimer(0);
        });
        std::string sent;
        for (const Frame& f : line.requests) sent += static_cast<char>(f[3]);
        return sent;
    }
};

TEST_F(StatusPollTest, AddressOutOfRangeChangesNothing) {
    plain();
    for (int address : {0, 17, -1, 100}) {
        // -1 is not a result expected here, so a poll that reported nothing would show up.
        int r = -1;
        EXPECT_EQ(poll(address, 1, &r), "");
        EXPECT_EQ(r, 12);
    }
    for (int a = 1; a <= 16; ++a) EXPECT_EQ(slot(a).stateText[0], '\0');
}

TEST_F(StatusPollTest, ExcludedControllerIsNotAsked) {
    plain();
    // The slot is filled with leftovers of an extended controller first, so the checks below prove
    // that exclusion clears them. The extended request passed to the poll must not get a command
    // out either.
    slot(3).included = 0;
    slot(3).extended = 1;
    slot(3).modelCode = 30;
    std::strcpy(slot(3).priceText, "   8.00");
    int r = -1;
    EXPECT_EQ(poll(3, 1, &r), "");
    EXPECT_EQ(r, 15);
    EXPECT_EQ(std::string(slot(3).stateText), cp("Исключен из опроса      "));
    EXPECT_STREQ(slot(3).priceText, "       ");
    EXPECT_STREQ(slot(3).doseText, "       ");
    EXPECT_EQ(slot(3).modelCode, 0);
    EXPECT_EQ(slot(3).extended, 0);
}

// A controller that never answers: tried on the first turn, then skipped for
// skipLimit - 1 - start count turns before the next try.
TEST_F(StatusPollTest, AbsentControllerIsSkippedByItsLimit) {
    struct Case {
        int address;
        int startCount;
        int skipLimit;  // expected start-up limit
    };
    // In these cases the addresses divisible by 5 start with a limit of 9 and the others with 8.
    // The expected skips are limit - 1 - start count: address 1 gives 8 - 1 - 0 = 7, and address
    // 15 gives 9 - 1 - 5 = 3.
    const Case cases[] = {{1, 0, 8}, {4, 5, 8}, {16, 2, 8}, {5, 0, 9}, {10, 3, 9}, {15, 5, 9}};
    answers.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        ControllerSlot& s = slot(c.address);
        EXPECT_EQ(s.skipLimit, c.skipLimit);
        s.skipCount = c.startCount;
        int r = -1;
        // This first turn is sent whatever the count says, and its failure leaves the count as set
        // above. The number of skipped turns below depends on that.
        EXPECT_EQ(poll(c.address, 0, &r), "4");
        EXPECT_EQ(r, 10);
        EXPECT_EQ(s.linkOk, 0);
        const int skipped = c.skipLimit - 1 - c.startCount;
        for (int turn = 0; turn < skipped; ++turn) {
            EXPECT_EQ(poll(c.address, 1, &r), "") << "turn " << turn;
            // 15 tells a turn that sent nothing from 10, a try that got no answer.
            EXPECT_EQ(r, 15);
            EXPECT_EQ(std::string(s.stateText), cp("Нет связи               "));
        }
        EXPECT_EQ(poll(c.address, 1, &r), "T4");  // tried again; no answer to "T" costs two exchanges
        EXPECT_EQ(r, 10);
        // A failed retry starts the count afresh. The check allows the range 0 to 5 and no fixed
        // value, so the next wait may differ from the last; without the restart the count would
        // stand at the limit or above.
        EXPECT_GE(s.skipCount, 0);
        EXPECT_LE(s.skipCount, 5);
    }
}

TEST_F(StatusPollTest, AnAnswerSetsTheLimitToFourForGood) {
    plain();
    EXPECT_EQ(poll(7, 0), "4");
    EXPECT_EQ(slot(7).skipLimit, 4);
    answers.clear();
    struct Case {
        int startCount;
        int skipped;
    };
    // With a limit of 4 the skips are 4 - 1 - start count, and none once that drops below one: 0
    // gives 3, 2 gives 1, while 3 and 5 both lead to a try on the very next turn.
    for (Case c : {Case{0, 3}, Case{2, 1}, Case{3, 0}, Case{5, 0}}) {
        SCOPED_TRACE(c.startCount);
        // Marking the link as up makes the next silent poll a fresh loss of link, which is sent
        // regardless of the count.
        slot(7).linkOk = 1;
        slot(7).skipCount = c.startCount;
        EXPECT_EQ(poll(7, 0), "4");
        EXPECT_EQ(poll(7, 0, nullptr, c.skipped), "");
        EXPECT_EQ(poll(7, 0), "4");
        EXPECT_EQ(slot(7).skipLimit, 4);
    }
}

TEST_F(StatusPollTest, PriceAndDoseTexts) {
    struct Case {
        const char* number1;
        const char* number2;
        const char* price;
        const char* dose;
    };
    // The price has its point before the last two digits and the dose before the last three, each
    // in 7 characters. Leading zeros turn into blanks up to the last digit before the point, so
    // "000123" gives "   1.23". Blanking stops at the first character that is not '0', even a NUL,
    // hence " 00.000" in the last case.
    const Case cases[] = {
        {"000123", "001500", "   1.23", "  1.500"},
        {"000000", "000000", "   0.00", "  0.000"},
        {"010000", "100000", " 100.00", "100.000"},
        {"001000", "010000", "  10.00", " 10.000"},
        {"123456", "000001", "1234.56", "  0.001"},
        {"000003", "000010", "   0.03", "  0.010"},
        {"100000", "099999", "1000.00", " 99.999"},
        {"0A0000", "0x0000", " A00.00", " x0.000"},  // wrong digits are shown as they come
        {"00\x00"
         "100",
         "\x00"
         "00000",
         "   1.00", " 00.000"},  // a NUL is a blank, never an end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        // The explicit length of 6 carries an embedded NUL into the reply; building from the bare
        // pointer would stop at it.
        answers = {{'4', {std::string(c.number1, 6), std::string(c.number2, 6), "0001"}}};
        int r = -1;
        poll(2, 0, &r);
        EXPECT_EQ(r, 0);
        // The slot's text is read up to its terminator, so a NUL let through into it would make it
        // too short and fail here.
        EXPECT_EQ(std::string(slot(2).priceText), std::string(c.price, 7));
        EXPECT_EQ(std::string(slot(2).doseText), std::string(c.dose, 7));
    }
}

TEST_F(StatusPollTest, StateTexts) {
    struct Case {
        char state;
        const char* text;
    };
    const Case cases[] = {
        {'1', "Готовность              "},    {'2', "Остаток дозы            "}, {'3', "Пуск                    "},
        {'4', "Останов                 "},    {'5', "Сброс (дозы нет)        "}, {'6', "Авария                  "},
        {'7', "До полного бака останов "},    {'0', "Состояние неизвестно    "}, {'8', "Состояние неизвестно    "},
        {'\xC0', "Состояние неизвестно    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The three zeros put '0' at byte 18, an accepted status, and leave the state under test
        // at byte 20.
        plain(std::string("000") + c.state);
        poll(9, 0);
        // The raw character is kept even when its text is the unknown state.
        EXPECT_EQ(slot(9).stateDigit, c.state);
        EXPECT_EQ(std::string(slot(9).stateText), cp(c.text));
    }
}

// An error reply changes only the text; the numbers and the link stay.
TEST_F(StatusPollTest, ErrorRepliesChangeOnlyTheText) {
    struct Case {
        char status;
        bool badCheck;
        int result;
        const char* text;
    };
    // A digit from '1' to '9' comes back as its own value, so '4' and '9' share a text but not a
    // result. A wrong check byte outweighs an accepted status and gives 11, as does a status that
    // is no digit.
    const Case cases[] = {
        {'1', false, 1, "Ошибочный номер ТРК     "},  {'2', false, 2, "Ошибочная команда       "},
        {'3', false, 3, "Ошибка контрольной суммы"},  {'4', false, 4, "Неизвестная ошибка      "},
        {'9', false, 9, "Неизвестная ошибка      "},  {'0', true, 11, "Ошибка формата команды  "},
        {'Z', false, 11, "Ошибка формата команды  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // Each case starts from an accepted reply with price 8.00. The error reply then carries
        // 000999, which would show as 9.99 and 0.999 if its numbers were taken over.
        plain("0003");
        poll(6, 0);
        ASSERT_EQ(slot(6).linkOk, 1);
        answers['4'] = {"000999", "000999", std::string("0") + c.status + "01", c.badCheck};
        int r = -1;
        EXPECT_EQ(poll(6, 0, &r), "4");
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(std::string(slot(6).stateText), cp(c.text));
        EXPECT_STREQ(slot(6).priceText, "   8.00");
        EXPECT_STREQ(slot(6).doseText, "  0.000");
        EXPECT_EQ(slot(6).linkOk, 1);
        EXPECT_EQ(slot(6).refresh, 0);
    }
    // An error while the link is down keeps it down.
    answers.clear();
    // This silent poll takes the link down. The count of 100 set below is far past the limit of 4,
    // so the next turn is a try and the error reply really arrives.
    poll(6, 0);
    answers['4'] = {"000999", "000999", "0201"};
    slot(6).skipCount = 100;
    int r = -1;
    poll(6, 0, &r);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(slot(6).linkOk, 0);
}

TEST_F(StatusPollTest, CircuitCharacters) {
    struct Case {
        char circuit;
        std::uint8_t expected[4];
    };
    // The character is an upper-case hex digit whose bits fill the circuits from the lowest up:
    // '5' is 0101 and gives 1, 0, 1, 0, while '8' is 1000 and gives 0, 0, 0, 1. For anything else,
    // lower-case 'a' included, all four become 2, the value for unknown.
    const Case cases[] = {
        {'5', {1, 0, 1, 0}}, {'a', {2, 2, 2, 2}}, {'0', {0, 0, 0, 0}}, {'F', {1, 1, 1, 1}},
        {'A', {0, 1, 0, 1}}, {'8', {0, 0, 0, 1}}, {'G', {2, 2, 2, 2}}, {'\xB5', {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.circuit);
        vegur("030", "012", c.circuit);
        // Cleared before each case so that a mark found afterwards comes from this poll.
        // Neighbouring cases use different characters for the same reason.
        slot(3).refresh = 0;
        int r = -1;
        EXPECT_EQ(poll(3, 1, &r), "T8U");
        EXPECT_EQ(r, 0);
        EXPECT_EQ(slot(3).circuitChar, c.circuit);
        EXPECT_EQ(slot(3).refresh, 1);  // a new circuit character
        for (int k = 0; k < 4; ++k) EXPECT_EQ(slot(3).circuits[k], c.expected[k]) << k;
        poll(3, 0);
        EXPECT_EQ(slot(3).refresh, 1);  // unchanged character: the mark stays as the mode left it
    }
    slot(3).refresh = 0;
    poll(3, 0);
    EXPECT_EQ(slot(3).refresh, 0);
}

TEST_F(StatusPollTest, ExtendedPollReadsParametersVersionAndSwitches) {
    struct Case {
        const char* model;
        const char* version;
        int modelCode;
        const char* versionText;
        int dipGroups;
        const char* designation;
    };
    // Model digits are summed without a check: 'A' - '0' is 17, so "0A0" gives 17 * 10 = 170. The
    // version takes a point before its last character, with a leading zero blanked and a NUL shown
    // as a blank.
    const Case cases[] = {
        {"302", "125", 302, "12.5", 2, "-30.2"},
        {"030", "012", 30, " 1.2", 1, "-30"},
        {"150", "015", 150, " 1.5", 1, "-150"},
        {"301", "301", 301, "30.1", 1, "-30.1"},
        {"077", "100", 77, "10.0", 1, "-77"},
        {"0A0",
         "1\x00"
         "3",
         170, "1 .3", 1, "-170"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        vegur(std::string(c.model, 3), std::string(c.version, 3));
        int r = -1;
        EXPECT_EQ(poll(11, 1, &r), "T8U");
        EXPECT_EQ(r, 0);
        const ControllerSlot& s = slot(11);
        EXPECT_EQ(s.extended, 1);
        EXPECT_EQ(s.modelCode, c.modelCode);
        EXPECT_EQ(std::string(s.versionText), std::string(c.versionText, 4));
        EXPECT_EQ(std::string(s.paramChars, 4), "52C2");
        EXPECT_EQ(s.dipGroups, c.dipGroups);
        const std::uint8_t nibbles[6] = {0xC, 0x3, 0x5, 0xA, 0xA, 0x5};  // bytes 20, 19, 18 = 3C, A5, 5A
        // The low half of each byte comes first, starting from byte 20: 3C gives C, 3. One group
        // covers 2 * 1 + 2 = 4 nibbles from bytes 20 and 19; two groups cover 6 and bring in byte
        // 18.
        for (int k = 0; k < 2 * c.dipGroups + 2; ++k) EXPECT_EQ(s.dipNibbles[k], nibbles[k]) << k;
        EXPECT_EQ(modelDesignation(s.modelCode), c.designation);
    }
}

TEST_F(StatusPollTest, ModelOneFiftyGetsTheExtendedTestOnlyWhenAsked) {
    vegur("150", "015", '3');
    EXPECT_EQ(poll(10, 1), "T8U");
    EXPECT_EQ(slot(10).modelCode, 150);
    // Ordinary turns are plain Tests that keep what the extended poll found, circuits aside.
    for (int turn = 0; turn < 3; ++turn) {
        // The plain reply has no circuit data to offer, so the circuits go back to unknown while
        // the model, version and parameters stay.
        EXPECT_EQ(poll(10, 0), "4");
        const ControllerSlot& s = slot(10);
        EXPECT_EQ(s.modelCode, 150);
        EXPECT_EQ(s.extended, 1);
        EXPECT_STREQ(s.versionText, " 1.5");
        EXPECT_EQ(std::string(s.paramChars, 4), "52C2");
        EXPECT_EQ(s.dipGroups, 1);
        EXPECT_EQ(s.circuitChar, 0);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(s.circuits[k], 2);
    }
    EXPECT_EQ(poll(10, 1), "T8U");
    EXPECT_EQ(slot(10).circuitChar, '3');

    // A refused extended test asked for by the mode clears them as for any controller.
    answers['T'].tail = "0235";
    EXPECT_EQ(poll(10, 1), "T4");
    EXPECT_EQ(slot(10).modelCode, 0);
    EXPECT_EQ(slot(10).dipGroups, 0);
    answers['T'].tail = "0035";
    EXPECT_EQ(poll(10, 0), "T8U");  // model 0 is no longer spared

    // For contrast, model 30 gets the extended test on ordinary turns too.
    vegur("030", "012");
    poll(10, 1);
    EXPECT_EQ(poll(10, 0), "T8U");
    EXPECT_EQ(slot(10).modelCode, 30);
}

TEST_F(StatusPollTest, RefusedExtendedTestFallsBackToTestAndClearsTheExtras) {
    vegur("302", "125", '5');
    poll(12, 1);
    ASSERT_EQ(slot(12).dipGroups, 2);
    answers['T'].tail = "0255";  // "command not allowed"
    answers['4'].tail = "0003";
    int r = -1;
    EXPECT_EQ(poll(12, 0, &r), "T4");
    // The poll counts as good because the fallback Test was accepted; its state '3' is the one
    // shown, not the '5' of the refused reply.
    EXPECT_EQ(r, 0);
    const ControllerSlot& s = slot(12);
    EXPECT_EQ(std::string(s.stateText), cp("Пуск                    "));
    EXPECT_EQ(s.circuitChar, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s.circuits[k], 2);
    EXPECT_EQ(std::string(s.paramChars, 4), std::string(4, '\0'));
    EXPECT_EQ(s.dipGroups, 0);
    EXPECT_EQ(s.modelCode, 0);
    // A refusal leaves the controller marked as extended, unlike a loss of link, which clears the
    // mark.
    EXPECT_EQ(s.extended, 1);
}

// Data of the version and parameter requests only from a well-formed reply: a failed one leaves
// the fields cleared, not filled from what the buffer last held.
TEST_F(StatusPollTest, FailedVersionOrParameterRequestLeavesTheFieldsCleared) {
    struct Case {
        const char* name;
        char command;
        bool silent;
        bool badCheck;
    };
    const Case cases[] = {
        {"silent U", 'U', true, false},
        {"U with a bad check byte", 'U', false, true},
        {"silent 8", '8', true, false},
        {"8 with a bad check byte", '8', false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A complete poll first fills the fields with model 302, so values that were merely left
        // in place would be noticed.
        vegur("302", "125");
        poll(8, 1);
        ASSERT_EQ(slot(8).modelCode, 302);
        // A reply to the next request that looks like a version reply of another model.
        answers['8'] = {"150015", "000000", "0\x11\x22\x33"};
        if (c.silent) answers.erase(c.command);
        if (c.badCheck) answers[c.command].badCheck = true;
        int r = -1;
        poll(8, 1, &r);
        // These requests only add detail, so their failure does not turn an accepted test into a
        // failed poll.
        EXPECT_EQ(r, 0);
        const ControllerSlot& s = slot(8);
        EXPECT_EQ(s.extended, 1);
        if (c.command == 'U') {
            EXPECT_EQ(s.modelCode, 0);
            EXPECT_STREQ(s.versionText, "");
            EXPECT_EQ(s.dipGroups, 0);
        } else {
            EXPECT_EQ(std::string(s.paramChars, 4), std::string(4, '\0'));
            // A failed '8' does not stop 'U' from being sent and used.
            EXPECT_EQ(s.modelCode, 302);
        }
    }
}

TEST_F(StatusPollTest, UnpluggingAndPluggingBackMarkARefresh) {
    plain("0001");
    EXPECT_EQ(poll(1, 0), "4");
    EXPECT_EQ(slot(1).refresh, 0);
    // Copied because clearing the map destroys the original, and the same answer is needed to plug
    // the controller back in.
    const Answer kept = answers['4'];
    answers.clear();
    int r = -1;
    poll(1, 0, &r);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(slot(1).refresh, 1);
    EXPECT_EQ(slot(1).linkOk, 0);
    EXPECT_EQ(std::string(slot(1).stateText), cp("Нет связи               "));
    EXPECT_STREQ(slot(1).priceText, "       ");
    EXPECT_STREQ(slot(1).doseText, "       ");

    slot(1).refresh = 0;  // the mode has seen it
    poll(1, 0, &r);       // still no link: no new mark
    EXPECT_EQ(slot(1).refresh, 0);

    answers['4'] = kept;
    // The first answer set the limit to 4, and a count of 3 has no skips left: 4 - 1 - 3 = 0.
    slot(1).skipCount = 3;  // its next turn is a try
    poll(1, 0, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(slot(1).refresh, 1);
    EXPECT_EQ(slot(1).linkOk, 1);
    EXPECT_EQ(std::string(slot(1).stateText), cp("Готовность              "));
}

TEST_F(StatusPollTest, NoLinkClearsTheVegurData) {
    vegur("030", "012");
    poll(5, 1);
    ASSERT_EQ(slot(5).extended, 1);
    answers.clear();
    int r = -1;
    // Both the extended test and its fallback go unanswered before the link is given up.
    EXPECT_EQ(poll(5, 0, &r), "T4");
    EXPECT_EQ(r, 10);
    EXPECT_EQ(slot(5).extended, 0);
    EXPECT_EQ(slot(5).modelCode, 0);
}

// Replies of any content: every text keeps its width and ends where it should.
TEST_F(StatusPollTest, GarbageRepliesKeepTheTextsWhole) {
    for (int fill : {0x00, 0x7F, 0x80, 0xFF, 0x39}) {
        SCOPED_TRACE(fill);
        const std::string six(6, static_cast<char>(fill));
        const char f = static_cast<char>(fill);
        // With byte 18 held at '0' the reply is accepted, so the fill reaches the number, circuit
        // and state handling and is not turned away as an error.
        const std::string status = std::string(1, f) + '0' + f + f;  // byte 18 "accepted"
        answers = {{'4', {six, six, status}},
                   {'T', {six, six, status}},
                   {'8', {six, six, std::string(4, static_cast<char>(fill))}},
                   {'U', {six, six, std::string(4, static_cast<char>(fill))}}};
        int r = -1;
        poll(13, 1, &r);
        EXPECT_EQ(r, 0);
        const ControllerSlot& s = slot(13);
        // Measuring the length catches both faults: a NUL copied into the text makes it shorter,
        // and a missing terminator lets it run on.
        EXPECT_EQ(std::strlen(s.priceText), 7u);
        EXPECT_EQ(std::strlen(s.doseText), 7u);
        EXPECT_EQ(std::strlen(s.stateText), 24u);
        EXPECT_EQ(std::strlen(s.versionText), 4u);
        for (int k = 0; k < 4; ++k) EXPECT_LE(s.circuits[k], 2);
        EXPECT_FALSE(modelDesignation(s.modelCode).empty());
    }
}

}  // namespace
