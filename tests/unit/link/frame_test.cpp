/*
 * Pins down the 23-byte frames that go over the line in both directions, and the text line that
 * logs them. Requests are built into the shared requestFrame from an address index, a command, two
 * numbers and parameters set beforehand, then read back byte by byte. Replies are made by hand as
 * frames with a valid check byte, damaged one byte at a time where a case needs it, and handed to
 * checkReply. Its result is 0 for an accepted reply, the status digit if the controller refused,
 * or 11 for a malformed or foreign one. Both frames are global state, so the fixture resets them
 * around each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "link/ExchangeLog.h"
#include "link/Frame.h"

namespace {

using namespace zorvad;

// Precondition: from + count must not pass the end of the frame, as the iterators are not checked.
std::string text(const Frame& frame, std::size_t from, std::size_t count) {
    return std::string(frame.begin() + static_cast<long>(from), frame.begin() + static_cast<long>(from + count));
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { resetFrames(); }
    void TearDown() override { resetFrames(); }
};

struct RequestCase {
    int addressIndex;
    char command;
    int number1, number2;
    const char* params;
    const char* address;
    const char* digits1;
    const char* digits2;
    // Zero means that no literal value is given and only the recomputed check byte is compared.
    std::uint8_t check;
};

TEST_F(FrameTest, RequestLayout) {
    // The address goes out as two upper-case hex digits, so index 10 becomes "0A" and 16 becomes
    // "10". Numbers are held to six digits: 1000000 is sent as 999999 and -5 as 000000.
    const RequestCase cases[] = {
        {16, '4', 800, 0, "0000", "10", "000800", "000000", 0x3C},
        {1, '4', 800, 0, "0000", "01", "000800", "000000", 0x3C},
        {0, '7', 800, 0, "0000", "00", "000800", "000000", 0},
        {10, '1', 999999, 123456, "0000", "0A", "999999", "123456", 0},
        {15, '3', 0, 0, "1010", "0F", "000000", "000000", 0},
        {5, '1', 1000000, -5, "0000", "05", "999999", "000000", 0},  // held to the field's range
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.addressIndex);
        // The parameters are not an argument of buildRequest, so they must be set before it;
        // setting them for each row also keeps "1010" from leaking into the next one.
        setRequestParams(c.params);
        ASSERT_TRUE(buildRequest(c.addressIndex, c.command, c.number1, c.number2));
        EXPECT_EQ(requestFrame[0], 0x01);
        EXPECT_EQ(text(requestFrame, 1, 2), c.address);
        EXPECT_EQ(requestFrame[3], c.command);
        EXPECT_EQ(requestFrame[4], 0x02);
        EXPECT_EQ(text(requestFrame, 5, 6), c.digits1);
        EXPECT_EQ(text(requestFrame, 11, 6), c.digits2);
        EXPECT_EQ(text(requestFrame, 17, 4), c.params);
        EXPECT_EQ(requestFrame[21], 0x03);
        // The check byte is the XOR of bytes 1 to 21, leaving out the start byte. It is worked out
        // here without frameCheck, so a mistake there cannot hide itself. For the first row,
        // address and command give 35h, 02h makes it 37h, the single '8' among the zeros 3Fh, and
        // the closing 03h gives 3Ch.
        std::uint8_t x = 0;
        for (int i = 1; i <= 21; ++i) x ^= requestFrame[static_cast<std::size_t>(i)];
        EXPECT_EQ(requestFrame[22], x);
        if (c.check != 0) {
            EXPECT_EQ(requestFrame[22], c.check);
        }
    }
}

TEST_F(FrameTest, AddressOutsideTheLineBuildsNothing) {
    // A good request is built first, so that a refused index can be seen to leave the old bytes
    // untouched. Valid indexes end at 16.
    ASSERT_TRUE(buildRequest(3, '4', 800, 0));
    Frame before = requestFrame;
    for (int index : {17, -1, 255, -100000}) {
        EXPECT_FALSE(buildRequest(index, '4', 800, 0));
        EXPECT_EQ(requestFrame, before);
        EXPECT_EQ(checkReply(index, '4', before), 11);
    }
}

TEST_F(FrameTest, LogLineOfTheWorkedExample) {
    ASSERT_TRUE(buildRequest(16, '4', 800, 0));
    // Bytes are logged in lower-case hex without leading zeros, and the last one also has its
    // comma and space before the line end.
    EXPECT_EQ(formatLogLine('>', requestFrame),
              "> 1, 31, 30, 34, 2, 30, 30, 30, 38, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 3, 3c, \r\n");
    Frame bytes{};
    bytes[0] = 0xFF;
    bytes[1] = 0x3A;
    EXPECT_EQ(formatLogLine('<', bytes).substr(0, 14), "< ff, 3a, 0, 0");
}

// A reply as a controller at `address` ("03") would send it, with status and state.
Frame reply(const char* address, char command, char status, char state = '1') {
    Frame f{};
    f[0] = 0x01;
    f[1] = static_cast<std::uint8_t>(address[0]);
    f[2] = static_cast<std::uint8_t>(address[1]);
    f[3] = static_cast<std::uint8_t>(command);
    f[4] = 0x02;
    // The '0' filling covers bytes 18 and 20 too, so status and state must be written after it,
    // and the check byte last of all.
    for (int i = 5; i <= 20; ++i) f[static_cast<std::size_t>(i)] = '0';
    f[18] = static_cast<std::uint8_t>(status);
    f[20] = static_cast<std::uint8_t>(state);
    f[21] = 0x03;
    f[22] = frameCheck(f);
    return f;
}

struct ReplyCase {
    const char* what;
    int addressIndex;
    char command;
    Frame frame;
    ExchangeResult expected;
};

// Works on its own copy of the frame. With fixCheck the check byte matches again, so a rejection
// can only come from the changed byte; without it the mismatch itself is under test.
Frame withByte(Frame f, std::size_t at, std::uint8_t value, bool fixCheck) {
    f[at] = value;
    if (fixCheck) f[22] = frameCheck(f);
    return f;
}

TEST_F(FrameTest, ReplyChecks) {
    // The 11h row guards the case folding: 11h is '1' (31h) with bit 20h cleared, so a comparison
    // that ignored that bit for digits as well would accept it.
    const ReplyCase cases[] = {
        {"accepted", 5, '4', reply("05", '4', '0'), 0},
        {"first address character only", 5, '4', reply("03", '4', '0'), 11},
        {"neither matches", 5, '4', reply("13", '4', '0'), 11},
        {"16", 16, '4', reply("10", '4', '0'), 0},
        {"16, second only", 16, '4', reply("20", '4', '0'), 11},
        {"16, first only", 16, '4', reply("11", '4', '0'), 11},
        {"16, neither", 16, '4', reply("0A", '4', '0'), 11},
        {"letter address", 12, '4', reply("0C", '4', '0'), 0},
        {"letter address in lower case", 10, '4', reply("0a", '4', '0'), 0},
        {"the last letter in lower case", 15, '4', reply("0f", '4', '0'), 0},
        {"letter address, second only", 12, '4', reply("1C", '4', '0'), 11},
        {"letter address, neither", 12, '4', reply("1B", '4', '0'), 11},
        {"only letters have a lower case", 1, '4', reply("0\x11", '4', '0'), 11},
        {"broadcast", 0, '7', reply("00", '7', '0'), 0},
        {"wrong dispenser number", 1, '4', reply("01", '4', '1'), 1},
        {"command not allowed", 1, '4', reply("01", '4', '2'), 2},
        {"wrong check sum", 1, '4', reply("01", '4', '3'), 3},
        {"status 9", 1, '4', reply("01", '4', '9'), 9},
        {"status is data for 8", 1, '8', reply("01", '8', '2'), 0},
        {"status is data for U", 1, 'U', reply("01", 'U', '\xFF'), 0},
        {"colon status is malformed", 1, '4', reply("01", '4', ':'), 11},
        {"semicolon status is malformed", 1, '4', reply("01", '4', ';'), 11},
        {"status below the digits", 1, '4', reply("01", '4', '/'), 11},
        {"status byte 00h", 1, '5', reply("01", '5', 0x00), 11},
        {"status byte FFh", 1, '5', reply("01", '5', '\xFF'), 11},
        {"wrong check byte", 1, '4', withByte(reply("01", '4', '0'), 22, 0x00, false), 11},
        {"no start byte", 1, '4', withByte(reply("01", '4', '0'), 0, 0x02, true), 11},
        {"check byte before start byte", 1, '8', withByte(reply("01", '8', '0'), 9, 0x31, false), 11},
        {"bytes 3, 4 and 21 are not examined", 1, '4',
         withByte(withByte(withByte(reply("01", '4', '0'), 3, 'X', true), 4, 0, true), 21, 0, true), 0},
    };
    for (const ReplyCase& c : cases) EXPECT_EQ(checkReply(c.addressIndex, c.command, c.frame), c.expected) << c.what;
}

TEST_F(FrameTest, CheckReplyLooksAtReplyFrameByDefault) {
    // Status '2' makes the expected result differ from both acceptance and a malformed reply, so
    // it can only come from this frame.
    replyFrame = reply("07", '4', '2');
    EXPECT_EQ(checkReply(7, '4'), 2);
}

}  // namespace
