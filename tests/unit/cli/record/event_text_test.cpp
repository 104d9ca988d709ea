// The monitor's events as lines of text and JSON objects: the fields each kind carries, and every
// byte the line may bring shown so that neither the terminal nor a strict JSON reader is misled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/record/EventText.h"
#include "pc/Cp866.h"
#include "tests/unit/cli/MiniJson.h"
#include "tests/unit/cli/MonitorLine.h"

namespace clitest {
namespace {

using zorvad::cli::EventType;
using zorvad::cli::FrameFault;
using zorvad::cli::MonitorEvent;

// Strict UTF-8: no stray continuation, no overlong form, no surrogate, nothing past U+10FFFF.
bool validUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow. The value 4 marks a byte that
        // cannot lead: a stray continuation (80 to BF) or F8 and above.
        const std::size_t more = b < 0x80             ? 0
                                 : (b & 0xE0) == 0xC0 ? 1
                                 : (b & 0xF0) == 0xE0 ? 2
                                 : (b & 0xF8) == 0xF0 ? 3
                                                      : 4;
        // The last continuation byte must lie inside the text. With one byte left and more = 1, i
        // + more equals the size and the text is rejected; with two left it passes. The loop
        // condition keeps size() - 1 from wrapping on an empty text.
        if (more == 4 || i + more >= text.size() + (more == 0 ? 1 : 0) || i + more > text.size() - 1) return false;
        // The masks strip the length marker and leave 7, 5, 4 or 3 bits of the character.
        char32_t c = more == 0 ? b : more == 1 ? (b & 0x1Fu) : more == 2 ? (b & 0x0Fu) : (b & 0x07u);
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation adds six bits: D0 9A gives 10 hex, shifted to 400, plus 1A, which
            // is U+041A.
            c = c << 6 | (next & 0x3Fu);
        }
        // The smallest character that needs this many continuation bytes. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong.
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

// The input must not be longer than a Frame; bytes it does not fill stay zero.
zorvad::Frame asFrame(const std::vector<std::uint8_t>& bytes) {
    zorvad::Frame f{};
    std::copy(bytes.begin(), bytes.end(), f.begin());
    return f;
}

// Builds a finished exchange by hand, with no line or pairing involved. The address is fixed at 3,
// so callers pass frames made for "03".
MonitorEvent exchange(const std::vector<std::uint8_t>& request, const std::vector<std::uint8_t>& reply,
                      int result = 0) {
    MonitorEvent e;
    e.type = EventType::Exchange;
    e.address = 3;
    e.request = {asFrame(request), 0, 22 * kCharacter};
    // The request ends at character 22 and the reply starts at 25, so the delay is three
    // characters.
    e.reply = {asFrame(reply), 25 * kCharacter, 47 * kCharacter};
    e.result = result;
    // Byte 3 is the command; a reply that carries another one sets the flag.
    e.otherCommand = request[3] != reply[3];
    e.at = e.reply.last;
    return e;
}

// The same four reply bytes are read according to the command. Under '4', 0205 is status 2 and
// state 5, with no circuits reported. Under 'T', 00A5 adds circuits A, binary 1010, which JSON
// gives lowest bit first as 0101. Under '8', 52C2 is passed on whole as parameters.
TEST(EventText, WhatEachReplyCarries) {
    const zorvad::cli::EventClock clock;
    const struct {
        const char* name;
        char command;
        const char* params;  // bytes 17..20 of the reply: byte 18 status, 19 circuits, 20 state
        // Parts that the text line must contain, and parts that it must not.
        std::vector<std::string> textHas, textHasNot;
        std::vector<std::pair<std::string, std::string>> json;
        // Keys that must be absent altogether, not merely empty.
        std::vector<std::string> jsonHasNot;
    } cases[] = {
        {"test, status 2",
         '4',
         "0205",
         {"КУ 3 4 ", ", статус 2, "},
         {"параметры", "цепи"},
         {{"status", "2"}, {"state", "5"}, {"command", "4"}},
         {"circuits", "params", "model"}},
        {"status 0", '4', "0005", {", статус 0, "}, {}, {{"status", "0"}}, {}},
        {"status 9", '4', "0905", {", статус 9, "}, {}, {{"status", "9"}}, {}},
        // The circuit digit's bits, lowest first in JSON, as the digit in the text.
        {"circuits 1", 'T', "0015", {", цепи 1"}, {}, {{"circuits", "1000"}}, {}},
        {"circuits A", 'T', "00A5", {", цепи A"}, {}, {{"circuits", "0101"}}, {}},
        {"circuits 8", 'T', "0085", {", цепи 8"}, {}, {{"circuits", "0001"}}, {}},
        {"circuits 0", 'T', "0005", {", цепи 0"}, {}, {{"circuits", "0000"}}, {}},
        // The replies whose byte 18 is data, not a status: no state either.
        {"parameters",
         '8',
         "52C2",
         {", параметры 52C2"},
         {"статус", "доза"},
         {{"params", "52C2"}},
         {"status", "state", "dose"}},
        {"version", 'U', "0000", {", модель ", ", версия "}, {"статус"}, {}, {"status", "state"}},
    };
    for (const auto& c : cases) {
        const auto request = frameBytes("03", c.command);
        const auto reply = frameBytes("03", c.command, "000800", "000000", c.params);
        const MonitorEvent e = exchange(request, reply);
        const std::string text = zorvad::cli::eventText(e, clock);
        for (const std::string& part : c.textHas)
            EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << text;
        for (const std::string& part : c.textHasNot)
            EXPECT_EQ(text.find(part), std::string::npos) << c.name << ": " << text;
        // Goes through the parser instead of comparing strings, so the order of the keys does not
        // matter.
        const Json json = parseJson(zorvad::cli::eventJson(e, clock).line());
        for (const auto& [key, value] : c.json) EXPECT_EQ(json[key].text, value) << c.name << " " << key;
        for (const std::string& key : c.jsonHasNot) EXPECT_FALSE(json.has(key)) << c.name << " " << key;
        EXPECT_EQ(json["type"].text, "exchange") << c.name;
        EXPECT_EQ(json["address"].number, 3) << c.name;
        // Times are in nanoseconds, hence the division by 1e6 to get milliseconds.
        EXPECT_NEAR(json["delayMs"].number, 3 * kCharacter / 1e6, 1e-3) << c.name;
    }
}

TEST(EventText, AnUnansweredRequestHasNoReplyFields) {
    const zorvad::cli::EventClock clock;
    MonitorEvent e;
    e.type = EventType::Unanswered;
    // The frame carries the address as the hex digits 10; the event and both outputs have it in
    // decimal, 16.
    e.address = 16;
    // The clock counts from when it was made: other tests have moved the machine's time on.
    const pc::Nanoseconds base = pc::machineTime();
    // The request starts two characters after the base, so requestMs must come out as two
    // characters and not as an absolute machine time.
    e.request = {asFrame(frameBytes("10", '7')), base + 2 * kCharacter, base + 24 * kCharacter};
    e.at = e.request.last + 384 * pc::kMillisecond;
    const Json json = parseJson(zorvad::cli::eventJson(e, clock).line());
    EXPECT_EQ(json["type"].text, "unanswered");
    EXPECT_EQ(json["address"].number, 16);
    EXPECT_EQ(json["command"].text, "7");
    EXPECT_FALSE(json["name"].text.empty());
    EXPECT_NEAR(json["requestMs"].number, 2 * kCharacter / 1e6, 1e-3);
    EXPECT_TRUE(json.has("requestTime"));
    EXPECT_EQ(json["request"].text, zorvad::cli::logHex(e.request.bytes));
    // With no reply, its fields are left out rather than written as null or zero.
    for (const char* key : {"reply", "replyMs", "replyTime", "delayMs", "result", "status", "otherCommand"})
        EXPECT_FALSE(json.has(key)) << key;
    const std::string text = zorvad::cli::eventText(e, clock);
    EXPECT_NE(text.find("КУ 16 7 "), std::string::npos) << text;
    // The newline in the search text proves that nothing follows these words on the line.
    EXPECT_NE(text.find(": нет ответа\n"), std::string::npos) << text;
}

TEST(EventText, BadFramesAndNoise) {
    const zorvad::cli::EventClock clock;
    MonitorEvent e;
    e.type = EventType::BadFrame;
    e.fault = FrameFault::Check;
    e.direction = zorvad::cli::Direction::Reply;
    e.bytes = frameBytes("02", '4');
    // Kept before byte 22 is overwritten. The event is given no expected value, so the output has
    // to work it out from the frame's other bytes.
    const std::uint8_t expected = e.bytes[22];
    e.bytes[22] = 0x5A;
    e.address = 2;
    Json json = parseJson(zorvad::cli::eventJson(e, clock).line());
    EXPECT_EQ(json["kind"].text, "check");
    EXPECT_EQ(json["direction"].text, "reply");
    EXPECT_EQ(json["checkSeen"].text, "5A");
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", expected);
    EXPECT_EQ(json["checkExpected"].text, hex);
    EXPECT_NE(zorvad::cli::eventText(e, clock).find("(ответ): неверный контрольный байт 5A, ожидался " +
                                                    std::string(hex)),
              std::string::npos);

    // The same event is turned into a cut frame, so each field that differs has to be reset here.
    // The two bytes left are 01 and 30, the latter being the first address digit '0'.
    e.fault = FrameFault::CutShort;
    e.direction = zorvad::cli::Direction::Unknown;
    e.bytes.resize(2);
    // A negative address means that none is known, and the JSON then has no address key.
    e.address = -1;
    json = parseJson(zorvad::cli::eventJson(e, clock).line());
    EXPECT_EQ(json["kind"].text, "cut-short");
    EXPECT_FALSE(json.has("address"));
    EXPECT_EQ(json["bytes"].text, "01 30");
    // With an unknown direction the text drops the bracketed word that stood before the colon
    // above.
    EXPECT_NE(zorvad::cli::eventText(e, clock).find("плохой кадр: оборван паузой: 01 30\n"), std::string::npos);
}

// Any byte as the command, the reply's command, its status and a dose digit: valid UTF-8 JSON that reads back
// as the byte's CP866 character (a control code by JSON's escape), and text with no control code
// but its line end.
TEST(EventText, EveryByteFromTheLineIsShownSafely) {
    const zorvad::cli::EventClock clock;
    for (int b = 0; b < 256; ++b) {
        auto request = frameBytes("03", '4');
        auto reply = frameBytes("03", '4', "000800", "000000", "0005");
        // Both frames get the byte as their command. The check byte is not recomputed, which does
        // not matter here because the event is put together by hand.
        request[3] = reply[3] = static_cast<std::uint8_t>(b);
        reply[18] = static_cast<std::uint8_t>(b);
        reply[13] = static_cast<std::uint8_t>(b);  // a digit of the dose
        // The digits '0' to '9' become results 0 to 9, in step with the status byte; other bytes
        // have no number and get 0.
        MonitorEvent answered = exchange(request, reply, b == '0' ? 0 : b >= '0' && b <= '9' ? b - '0' : 0);
        // Set by hand, since the two commands are equal and exchange() left it false. Without it
        // the replyCommand field would not be called for.
        answered.otherCommand = true;
        MonitorEvent unanswered = answered;
        // Only the type changes. The reply's bytes are still in the event, but the checks on reply
        // fields below are skipped for it.
        unanswered.type = EventType::Unanswered;
        for (const MonitorEvent& e : {answered, unanswered}) {
            const std::string line = zorvad::cli::eventJson(e, clock).line();
            ASSERT_TRUE(validUtf8(line)) << b;
            const Json json = parseJson(line);
            const std::string shown = pc::cp866ToUtf8(std::string(1, static_cast<char>(b)));
            EXPECT_EQ(json["command"].text, shown) << b;
            if (e.type == EventType::Exchange) {
                EXPECT_EQ(json["replyCommand"].text, shown) << b;
                // For these two commands byte 18 is data, so there is no status to compare.
                if (b != 'U' && b != '8') {
                    EXPECT_EQ(json["status"].text, shown) << b;
                }
            }
            const std::string text = zorvad::cli::eventText(e, clock);
            ASSERT_TRUE(validUtf8(text)) << b;
            ASSERT_EQ(text.back(), '\n');
            // Stops before the final newline, the one control code allowed. Bytes of multi-byte
            // characters are 0x80 or higher and pass the check.
            for (std::size_t k = 0; k + 1 < text.size(); ++k) {
                const auto c = static_cast<unsigned char>(text[k]);
                ASSERT_TRUE(c >= 0x20 && c != 0x7F) << b << ": " << text;
            }
            if (b < 0x20 || b == 0x7F) {
                char escape[8];
                // Byte 7, for example, must appear as a backslash, x and 07, four visible
                // characters.
                std::snprintf(escape, sizeof escape, "\\x%02X", b);
                // The spaces on both sides tie the match to the command's place, as in "КУ 3 4 ";
                // a status is followed by a comma instead.
                EXPECT_NE(text.find(std::string(" ") + escape + " "), std::string::npos) << b << ": " << text;
            } else {
                EXPECT_NE(text.find(" " + shown + " "), std::string::npos) << b << ": " << text;
            }
        }
    }
}

}  // namespace
}  // namespace clitest
