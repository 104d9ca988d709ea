// Terminal bytes into DOS keystrokes and mouse events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/host/InputDecoder.h"
#include "tests/support/InputEvents.h"

namespace pc::host {
namespace {

using namespace pc::host::input_events;

Event move(int x, int y) { return {Event::Move, x, y}; }

// Drives one decoder on a clock that moves only when a test moves it, so the escape delay is
// exact. The decoder and its button state live through the whole test, which makes the order of
// calls matter.
class DecoderTest : public ::testing::Test {
protected:
    // Declared before `decoder`, because members are built in this order and the decoder is given
    // the sink.
    RecordingSink sink;
    InputDecoder decoder{sink};
    Nanoseconds now = 1000 * kMillisecond;

    // All bytes of one call carry the same time, as if they came in a single read.
    void feed(std::string_view bytes) {
        decoder.feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), now);
    }
    // Lets the escape delay run out.
    void settle() {
        // Exactly the delay is enough: a lone Esc is reported at its deadline, not one nanosecond
        // after it.
        now += kEscapeDelay;
        decoder.expire(now);
    }
    // Returns only the events of these bytes: old ones are cleared first, and the delay is run out
    // so that a held Esc or half sequence is settled before the next call. `now` stays advanced
    // afterwards.
    std::vector<Event> decode(std::string_view bytes) {
        sink.events.clear();
        feed(bytes);
        settle();
        EXPECT_FALSE(decoder.holding());
        return sink.events;
    }
};

// A `character` of 0 marks a key known by its scan code alone, such as F1 with 0 and 59. In the
// table, ESC followed by a digit is written as two literals, since a hex escape would otherwise
// swallow the digit.
struct KeyCase {
    const char* bytes;
    int character;
    int scan;
};

// Every key the program reacts to, in the encodings of xterm, vt220, rxvt and the Linux console.
const KeyCase kKeys[] = {
    {"\x7f", 8, 14},
    {"\x08", 8, 14},
    {"\t", 9, 15},
    {"\r", 13, 28},
    {"\n", 13, 28},
    {" ", 32, 57},
    {"0", '0', 11},
    {"9", '9', 10},
    {"Q", 'Q', 16},
    {"q", 'q', 16},
    {"~", '~', 41},
    {"\x01", 1, 30},
    {"\x1bOP", 0, 59},
    {"\x1bOQ", 0, 60},
    {"\x1bOR", 0, 61},
    {"\x1bOS", 0, 62},
    {"\x1b[11~", 0, 59},
    {"\x1b[12~", 0, 60},
    {"\x1b[13~", 0, 61},
    {"\x1b[14~", 0, 62},
    {"\x1b[[A", 0, 59},
    {"\x1b[[B", 0, 60},
    {"\x1b[[E", 0, 63},
    {"\x1b[15~", 0, 63},
    {"\x1b[17~", 0, 64},
    {"\x1b[18~", 0, 65},
    {"\x1b[19~", 0, 66},
    {"\x1b[20~", 0, 67},
    {"\x1b[21~", 0, 68},
    {"\x1b[A", 0, 72},
    {"\x1b[B", 0, 80},
    {"\x1b[C", 0, 77},
    {"\x1b[D", 0, 75},
    {"\x1bOA", 0, 72},
    {"\x1bOB", 0, 80},
    {"\x1bOC", 0, 77},
    {"\x1bOD", 0, 75},
    {"\x1b[H", 0, 71},
    {"\x1b[F", 0, 79},
    {"\x1bOH", 0, 71},
    {"\x1bOF", 0, 79},
    {"\x1b[1~", 0, 71},
    {"\x1b[7~", 0, 71},
    {"\x1b[4~", 0, 79},
    {"\x1b[8~", 0, 79},
    {"\x1b[5~", 0, 73},
    {"\x1b[6~", 0, 81},
    {"\x1b[2~", 0, 82},
    {"\x1b[3~", 0, 83},
    {"\x1b[Z", 0, 15},
    {"\x1b[1;5D", 0, 115},
    {"\x1b[1;5C", 0, 116},
    {"\x1bOd", 0, 115},
    {"\x1bOc", 0, 116},
    {"\x1b[1;3S", 0, 107},
    {"\x1b[1;2P", 0, 84},
    {"\x1b[21;5~", 0, 103},
    {"\x1b[3;5~", 0, 147},
    {"\x1b[5^", 0, 132},
    {"\x1b[a", 0, 72},
    {"\x1bOM", 13, 28},
    {"\x1b[1;2A", 0, 72},
    // Alt with a Latin key, by ESC or by the meta bit.
    {"\x1bx", 0, 45},
    {"\x1bX", 0, 45},
    {"\x1bl", 0, 38},
    {"\x1b,", 0, 51},
    {"\x1b<", 0, 51},
    {"\x1bq", 0, 16},
    {"\x1bm", 0, 50},
    {"\x1b"
     "1",
     0, 120},
    {"\x1b"
     "0",
     0, 129},
    {"\xf8", 0, 45},
    {"\xac", 0, 51},
    // Cyrillic letters: their CP866 codes, and with Alt their key's scan code.
    {"Д", 0x84, 38},
    {"д", 0xA4, 38},
    {"П", 0x8F, 34},
    {"щ", 0xE9, 24},
    {"ё", 0xF1, 41},
    {"№", 0xFC, 0},
    {"\x1bД", 0, 38},
    {"\x1bв", 0, 32},
    {"\x1bб", 0, 51},
    {"\x1bЩ", 0, 24},
    {"\x1bх", 0, 26},
    {"\x1bЖ", 0, 39},
};

TEST_F(DecoderTest, EveryKeyOfTheTable) {
    for (const KeyCase& c : kKeys) {
        // Comparing whole lists also catches a key that yields an extra event, such as an Esc
        // reported ahead of its sequence.
        std::vector<Event> want = {key(c.character, c.scan)};
        EXPECT_EQ(decode(c.bytes), want) << "bytes " << ::testing::PrintToString(std::string(c.bytes));
    }
}

TEST_F(DecoderTest, EscAloneOnlyAfterTheDelay) {
    feed("\x1b");
    EXPECT_TRUE(sink.events.empty());
    // The caller can sleep until this time; once nothing is held the deadline becomes INT64_MAX,
    // so there is nothing to wake for.
    EXPECT_EQ(decoder.deadline(), now + kEscapeDelay);
    decoder.expire(now + kEscapeDelay - 1);
    EXPECT_TRUE(sink.events.empty());
    decoder.expire(now + kEscapeDelay);
    EXPECT_EQ(sink.events, std::vector<Event>{key(27, 1)});
    EXPECT_EQ(decoder.deadline(), INT64_MAX);
}

// Neither Esc nor a control byte can be an Alt key, so the first Esc is settled by the byte after
// it. In the first case the second Esc then waits for the delay.
TEST_F(DecoderTest, EscFollowedByEscOrControlIsEscEachTime) {
    EXPECT_EQ(decode("\x1b\x1b"), (std::vector<Event>{key(27, 1), key(27, 1)}));
    EXPECT_EQ(decode("\x1b\r"), (std::vector<Event>{key(27, 1), key(13, 28)}));
}

// The uncut input gives the reference, then the same bytes are cut after the first, the second and
// so on, also inside the two-byte "Щ". The mouse press is repeated with no release between, and
// still has to be reported each time.
TEST_F(DecoderTest, SequencesSplitAcrossReadsAtEveryPoint) {
    const std::string inputs[] = {"\x1b[1;5D", "\x1b[21~", "\x1bOP", "\x1b[<0;12;5M", "Щ", "\x1bД", "\x1b[[A"};
    for (const std::string& input : inputs) {
        sink.events.clear();
        feed(input);
        settle();
        std::vector<Event> whole = sink.events;
        // Without this, an input that decodes to nothing would match itself at any cut.
        ASSERT_FALSE(whole.empty()) << input;
        for (std::size_t cut = 1; cut < input.size(); ++cut) {
            sink.events.clear();
            feed(input.substr(0, cut));
            // The clock is moved and `expire` called between the halves, to show that a look
            // before the deadline does not settle the first half early.
            now += kEscapeDelay / 2;  // the rest comes within the delay
            decoder.expire(now);
            feed(input.substr(cut));
            settle();
            EXPECT_EQ(sink.events, whole) << "split at " << cut << " of " << ::testing::PrintToString(input);
        }
    }
}

TEST_F(DecoderTest, HalfSequencesAreSettledOrDroppedWithoutHanging) {
    struct Case {
        const char* bytes;
        std::vector<Event> events;
    };
    // The lone byte 0xD0 loses its top bit and becomes 0x50, "P", hence scan code 25. In the last
    // two cases the interrupting byte is not lost: ESC begins a new sequence with no modifier left
    // from "1;5", and the carriage return counts as Enter.
    const Case cases[] = {
        {"\x1b[", {ext(26)}},           // Alt-[
        {"\x1bO", {ext(24)}},           // Alt-O, the command letter of "Общий останов"
        {"\x1b[1;", {}},                // cut off
        {"\x1b[<0;5", {}},              // half a mouse report
        {"\x1b[M!", {}},                // half an X10 report
        {"\xd0", {ext(25)}},            // a lone UTF-8 lead byte is a key with the meta bit: Alt-P
        {"\x1b[99~x", {key('x', 45)}},  // an unknown key, then a letter
        {"\x1b[?1;2c", {}},             // a terminal's answer, not a key
        {"\x1b[1;5\x1b[A", {ext(72)}},  // broken off by the next sequence
        {"\x1b[12\rq", {key(13, 28), key('q', 16)}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << ::testing::PrintToString(std::string(c.bytes));
}

// Which keys the hundred digits turn into is left open; they only may not become mouse or break
// events. The second input has a number too big for an int, which must not wrap round into the
// number of a known key.
TEST_F(DecoderTest, OverlongSequencesAndGarbageEndWithoutHolding) {
    std::string endless = "\x1b[" + std::string(100, '1');
    feed(endless);
    settle();
    EXPECT_FALSE(decoder.holding());
    for (const Event& e : sink.events) EXPECT_EQ(e.kind, Event::Key);
    EXPECT_EQ(decode("\x1b[9999999999999999999~"), std::vector<Event>{});
}

TEST_F(DecoderTest, BytesThatAreNoUtf8AreKeysWithTheMetaBit) {
    // 0xE1 announces a three-byte character, but "x" cannot continue it. So 0xE1 alone becomes
    // 0x61, Alt-A with scan code 30, and "x" is read afresh as its own key.
    EXPECT_EQ(decode("\xe1x"), (std::vector<Event>{ext(30), key('x', 45)}));
    // Overlong forms and surrogates are no characters.
    EXPECT_EQ(decode("\xc1\x81"), (std::vector<Event>{ext(30)}));
    // Only the lead byte counts: 0xED without its top bit is 0x6D, "m", scan code 50. The two
    // bytes after it give no keys of their own.
    EXPECT_EQ(decode("\xed\xa0\x80"), (std::vector<Event>{ext(50)}));
}

TEST_F(DecoderTest, CtrlCIsCtrlBreak) {
    // The break replaces the key for byte 3 and keeps its place between the letters around it.
    EXPECT_EQ(decode("a\x03z"), (std::vector<Event>{key('a', 30), {Event::Break}, key('z', 44)}));
}

TEST_F(DecoderTest, NonCp866CharactersAreIgnoredAndPastedTextBecomesKeys) {
    EXPECT_EQ(decode("€☺é"), std::vector<Event>{});
    EXPECT_EQ(decode("Тест 1\r"), (std::vector<Event>{key(0x92, 49), key(0xA5, 20), key(0xE1, 46), key(0xE2, 49),
                                                      key(' ', 57), key('1', 2), key(13, 28)}));
    // CP866 has these box characters but they carry no scan code, so it is 0.
    EXPECT_EQ(decode("╔═╗"), (std::vector<Event>{key(0xC9, 0), key(0xCD, 0), key(0xBB, 0)}));
}

// Reports count cells from 1, events count pixels from 0 at 8 to a cell: column 80, row 25 gives
// 79 * 8 = 632 and 24 * 8 = 192. A final "M" is a press and "m" a release. Report button 2 comes
// out as 1 and report button 1 as 2.
TEST_F(DecoderTest, SgrMouseReportsPressReleaseDragAndWheel) {
    EXPECT_EQ(decode("\x1b[<0;1;1M"), (std::vector<Event>{move(0, 0), button(0, true)}));
    // 32 is the motion flag added to button 0, so the pointer moves and no second press is
    // reported.
    EXPECT_EQ(decode("\x1b[<32;80;25M"), (std::vector<Event>{move(632, 192)}));  // drag
    EXPECT_EQ(decode("\x1b[<0;80;25m"), (std::vector<Event>{move(632, 192), button(0, false)}));
    EXPECT_EQ(decode("\x1b[<2;10;3M\x1b[<2;10;3m"),
              (std::vector<Event>{move(72, 16), button(1, true), move(72, 16), button(1, false)}));
    EXPECT_EQ(decode("\x1b[<1;4;4M"), (std::vector<Event>{move(24, 24), button(2, true)}));
    EXPECT_EQ(decode("\x1b[<64;5;5M"), std::vector<Event>{});  // wheel
    // Beyond 80×25 the pointer stays at the edge and a press there is no press.
    EXPECT_EQ(decode("\x1b[<0;120;40M"), (std::vector<Event>{move(632, 192)}));
    // The press outside was not reported, so its release yields only the move to the edge.
    EXPECT_EQ(decode("\x1b[<0;120;40m"), (std::vector<Event>{move(632, 192)}));
}

// The three bytes after "M" hold their values plus 32: a space is button 0, "#" is 35 - 32 = 3 and
// the quote is 34 - 32 = 2. Column 3, row 2 then gives (3 - 1) * 8 = 16 and (2 - 1) * 8 = 8.
TEST_F(DecoderTest, X10MouseReports) {
    // Press left at column 3, row 2; release (button 3 releases whatever is down).
    EXPECT_EQ(decode("\x1b[M #\""), (std::vector<Event>{move(16, 8), button(0, true)}));
    EXPECT_EQ(decode("\x1b[M##\""), (std::vector<Event>{move(16, 8), button(0, false)}));
    // The same bytes again: the button is already up, so only the move is left. This relies on the
    // two calls before it.
    EXPECT_EQ(decode("\x1b[M##\""), (std::vector<Event>{move(16, 8)}));
}

}  // namespace
}  // namespace pc::host
