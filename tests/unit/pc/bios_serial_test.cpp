// BIOS serial service INT 14h: initialisation codes, sending, receiving with its time-out, absent ports.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/Clock.h"
#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/Pic.h"
#include "pc/Schedule.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"

namespace {

// Fills a register block, passes it to the INT 14h service and checks the answer registers, the
// UART's own ports and the machine time spent. The fixture attaches a fake line to each of COM1
// and COM2 before a test and detaches it afterwards. Bytes the UART transmits collect in the fake,
// which sends nothing back, so received bytes appear only when a test pushes them through the
// receiver that attaching supplied. Time is the machine's, so waits are measured exactly.
class EchoLessLine : public pc::Line {
public:
    // Read through present(), so a test can take the device away and bring it back while the line
    // stays attached.
    bool isPresent = true;
    // Not owned, and null outside attach and detach; tests call through it unchecked, which relies
    // on SetUp having attached the line.
    pc::LineReceiver* receiver = nullptr;
    std::vector<std::uint8_t> sent;

    void attach(pc::LineReceiver* r) override { receiver = r; }
    void detach() override { receiver = nullptr; }
    bool present() override { return isPresent; }
    void transmit(std::uint8_t byte) override { sent.push_back(byte); }
    void configure(int, std::uint8_t) override {}
    void setModemControl(bool, bool) override {}
    std::string deviceName() const override { return "fake"; }
    std::string problem() const override { return ""; }
};

// DX counts ports from zero, so 0 is COM1 and 1 is COM2. The block comes back by value, letting a
// caller add BH to CL before the call and read the answer from the same object.
pc::Registers int14(std::uint8_t function, std::uint8_t al, std::uint16_t port = 0) {
    pc::Registers regs;
    regs.ah = function;
    regs.al = al;
    regs.dx = port;
    return regs;
}

class BiosSerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::attachLine(pc::kCom1, &line);
        pc::attachLine(pc::kCom2, &line2);
    }
    void TearDown() override {
        pc::attachLine(pc::kCom1, nullptr);
        pc::attachLine(pc::kCom2, nullptr);
    }

    // Bit 7 of the line control register turns base and base + 1 into the divisor's low and high
    // bytes; 1047 reads as 0x17 and 0x04. The old value must go back, or later reads of base + 1
    // would give the divisor instead of the interrupt enables.
    static std::uint16_t divisor(std::uint16_t base) {
        std::uint8_t lcr = pc::inb(base + 3);
        pc::outb(base + 3, lcr | 0x80);
        auto value = static_cast<std::uint16_t>(pc::inb(base) | (pc::inb(base + 1) << 8));
        pc::outb(base + 3, lcr);
        return value;
    }

    // Declared before the lines, so it is destroyed after them; TearDown has detached both by
    // then.
    pc::TestMachine tm;
    EchoLessLine line;
    EchoLessLine line2;
};

TEST_F(BiosSerialTest, InitialiseCodesGiveDivisorAndLineControl) {
    struct Case {
        std::uint8_t al;
        std::uint16_t port;
        std::uint16_t divisor;
        std::uint8_t lcr;
    };
    // AL's top three bits choose the speed and its low five are the line control value: 0xE3 is
    // 111 and 00011, so 9600 and 0x03. The divisor is 115200 / baud rounded down, hence 1047 for
    // 110.
    const Case cases[] = {
        {0xE3, 0, 12, 0x03},    // 9600 8N1
        {0xC3, 0, 24, 0x03},    // 4800
        {0xA3, 1, 48, 0x03},    // 2400 on COM2
        {0x1E, 0, 1047, 0x1E},  // 110, even parity, 2 stop bits, 7 bits
    };
    for (const auto& c : cases) {
        const std::uint16_t base = c.port == 0 ? pc::kCom1Base : pc::kCom2Base;
        pc::outb(base + 1, 0x0F);  // the BIOS switches the UART's interrupts off
        pc::Registers regs = int14(0x00, c.al, c.port);
        pc::callService(pc::kVectorSerial, regs);
        EXPECT_EQ(divisor(base), c.divisor) << std::hex << int(c.al);
        EXPECT_EQ(pc::inb(base + 3), c.lcr);
        // Zero proves something only because 0x0F was written before the call.
        EXPECT_EQ(pc::inb(base + 1), 0);
        EXPECT_EQ(regs.ah & 0x60, 0x60);  // line status: transmitter empty
        EXPECT_EQ(regs.al, 0xB0);         // modem status
    }
}

TEST_F(BiosSerialTest, ExtendedInitialiseReaches19200AndSetsTheFormat) {
    struct Case {
        const char* what;
        std::uint8_t parity, stopBits, wordLength, speed;  // BH, BL, CH, CL
        int divisor;
        int lcr;
        int baud;
    };
    // Here each part of the format has its own register. In the second row word length 2, the stop
    // bit flag 0x04 and even parity 0x18 add up to 0x1E.
    const Case cases[] = {
        {"no parity, one stop bit, 8 bits, 19200", 0x00, 0x00, 0x03, 0x08, 6, 0x03, 19200},
        {"even, two stop bits, 7 bits, 2400", 0x02, 0x01, 0x02, 0x05, 48, 0x1E, 2400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::Registers regs = int14(0x04, 0x00);
        regs.bh = c.parity;
        regs.bl = c.stopBits;
        regs.ch = c.wordLength;
        regs.cl = c.speed;
        pc::callService(pc::kVectorSerial, regs);
        EXPECT_EQ(divisor(pc::kCom1Base), c.divisor);
        EXPECT_EQ(pc::inb(pc::kCom1Base + 3), c.lcr);
        // Ten bit times are expected in both rows, so the time follows the speed and not the
        // format: 520833 ns at 19200.
        EXPECT_EQ(pc::characterTimeNs(pc::kCom1), 10 * pc::kSecond / c.baud);
    }
}

TEST_F(BiosSerialTest, SendPutsTheByteOnTheLine) {
    pc::Registers regs = int14(0x01, 'Z');
    pc::callService(pc::kVectorSerial, regs);
    EXPECT_EQ(regs.ah & 0x80, 0);
    EXPECT_EQ(regs.al, 'Z');
    regs = int14(0x01, 'Y');
    pc::callService(pc::kVectorSerial, regs);  // waits for the holding register
    // The service returns once a byte is handed to the UART, not when it has left; three character
    // times cover the two that may still be inside.
    tm.advance(3 * pc::characterTimeNs(pc::kCom1));
    EXPECT_EQ(line.sent, (std::vector<std::uint8_t>{'Z', 'Y'}));
}

TEST_F(BiosSerialTest, ReceiveWaitsWithInterruptsOffAndTimesOutAfterASecond) {
    int ticks = 0;
    // A static can be used by a lambda without captures, which the local counter cannot. It is
    // assigned separately because a static's initialiser would run only once.
    static int* tickCounter;
    tickCounter = &ticks;
    pc::setVector(pc::kVectorUserTick, [] { ++*tickCounter; });
    const pc::Nanoseconds start = pc::machineTime();
    pc::disableInterrupts();
    pc::Registers regs = int14(0x02, 0x00);
    pc::callService(pc::kVectorSerial, regs);
    const pc::Nanoseconds waited = pc::machineTime() - start;
    EXPECT_TRUE(regs.ah & 0x80);
    EXPECT_GE(waited, 900 * pc::kMillisecond);
    EXPECT_LE(waited, 1100 * pc::kMillisecond);
    EXPECT_EQ(ticks, 0);  // the tick waited behind the cleared flag
    EXPECT_TRUE(pc::irqPending(pc::kIrqTimer));

    // A byte arriving during the wait ends it at once.
    pc::schedule(pc::machineTime() + 100 * pc::kMillisecond, [this] { line.receiver->receiveFromLine(0x5A, false); });
    // No service has run since the event was scheduled, so the wait can be compared with exactly
    // 100 ms.
    const pc::Nanoseconds second = pc::machineTime();
    regs = int14(0x02, 0x00);
    pc::callService(pc::kVectorSerial, regs);
    EXPECT_EQ(regs.ah, 0);
    EXPECT_EQ(regs.al, 0x5A);
    EXPECT_EQ(pc::machineTime() - second, 100 * pc::kMillisecond);
    pc::enableInterrupts();
    // Interrupts stayed off through both waits, about 1.1 seconds, yet one tick arrives: the
    // pending request is a single flag and does not count missed ticks.
    EXPECT_EQ(ticks, 1);
}

TEST_F(BiosSerialTest, ReceiveReportsLineErrorsWithTheByte) {
    line.receiver->receiveFromLine(0x11, true);
    pc::Registers regs = int14(0x02, 0x00);
    pc::callService(pc::kVectorSerial, regs);
    EXPECT_EQ(regs.al, 0x11);
    EXPECT_EQ(regs.ah, 0x08);  // framing error, no time-out
}

TEST_F(BiosSerialTest, StatusGivesLineAndModemStatus) {
    // The unread byte is what adds 0x01 to the idle transmitter's 0x60.
    line.receiver->receiveFromLine(0x01, false);
    pc::Registers regs = int14(0x03, 0x00);
    pc::callService(pc::kVectorSerial, regs);
    EXPECT_EQ(regs.ah, 0x61);  // data ready, THRE, TEMT
    EXPECT_EQ(regs.al, 0xB0);
}

TEST_F(BiosSerialTest, AbsentPortAnswersTimeOutAtOnce) {
    line.isPresent = false;
    pc::attachLine(pc::kCom2, nullptr);
    struct Case {
        std::uint8_t function;
        std::uint16_t port;
    };
    // Three kinds of absence: port 0 has a line whose device is gone, port 1 has no line, and port
    // 7 lies beyond the two ports used here. Receive is the telling case, since it would otherwise
    // wait about a second.
    const Case cases[] = {{0x00, 0}, {0x01, 0}, {0x02, 0}, {0x03, 0}, {0x04, 0}, {0x02, 1}, {0x02, 7}};
    for (const auto& c : cases) {
        const pc::Nanoseconds start = pc::machineTime();
        pc::Registers regs = int14(c.function, 'Q', c.port);
        pc::callService(pc::kVectorSerial, regs);
        EXPECT_EQ(regs.ah, 0x80) << int(c.function) << " port " << c.port;
        EXPECT_EQ(pc::machineTime(), start);
    }
    EXPECT_TRUE(line.sent.empty());
    // A set-up made meanwhile reaches the chip and holds when the device comes.
    pc::Registers init = int14(0x00, 0xC3);
    pc::callService(pc::kVectorSerial, init);
    EXPECT_EQ(init.ah, 0x80);
    line.isPresent = true;
    // 0xC3 selects 4800, and 115200 / 4800 is 24.
    EXPECT_EQ(divisor(pc::kCom1Base), 24);
    EXPECT_EQ(pc::inb(pc::kCom1Base + 3), 0x03);
}

}  // namespace
