// The UART model: divisor and timing, interrupt causes and their priorities, FIFOs, the IRQ output.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "pc/Clock.h"
#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/Pic.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"

namespace {

constexpr std::uint16_t kBase = pc::kCom1Base;
constexpr std::uint16_t kThr = kBase + 0, kIer = kBase + 1, kIir = kBase + 2, kLcr = kBase + 3, kMcr = kBase + 4,
                        kLsr = kBase + 5, kMsr = kBase + 6, kScratch = kBase + 7;

// The far end: records what the UART tells it and sends bytes back on request.
class RecordingLine : public pc::Line {
public:
    bool isPresent = true;
    pc::LineReceiver* receiver = nullptr;
    std::vector<std::pair<std::uint8_t, pc::Nanoseconds>> sent;  // byte, machine time
    std::vector<std::pair<int, std::uint8_t>> configures;        // baud, line control
    std::vector<std::pair<bool, bool>> modemControls;            // DTR, RTS

    void attach(pc::LineReceiver* r) override { receiver = r; }
    void detach() override { receiver = nullptr; }
    bool present() override { return isPresent; }
    void transmit(std::uint8_t byte) override { sent.emplace_back(byte, pc::machineTime()); }
    void configure(int baud, std::uint8_t lcr) override { configures.emplace_back(baud, lcr); }
    void setModemControl(bool dtr, bool rts) override { modemControls.emplace_back(dtr, rts); }
    std::string deviceName() const override { return "fake"; }
    std::string problem() const override { return ""; }
    int discards = 0;
    void discardReceived() override { ++discards; }

    void send(std::uint8_t byte, bool framingError = false) { receiver->receiveFromLine(byte, framingError); }
};

int com1Interrupts = 0;
void countCom1() {
    ++com1Interrupts;
    pc::outb(pc::kPicCommand, 0x20);
}

class UartTest : public ::testing::Test {
protected:
    void SetUp() override {
        com1Interrupts = 0;
        pc::attachLine(pc::kCom1, &line);
    }
    void TearDown() override { pc::attachLine(pc::kCom1, nullptr); }

    void setDivisor(std::uint16_t divisor) {
        pc::outb(kLcr, 0x83);
        pc::outb(kThr, static_cast<std::uint8_t>(divisor & 0xFF));
        pc::outb(kIer, static_cast<std::uint8_t>(divisor >> 8));
        pc::outb(kLcr, 0x03);
    }
    // Takes the pending COM1 request away from the 8259, as a delivery would.
    void hookCom1() {
        pc::setVector(pc::kVectorCom1, countCom1);
        pc::outb(pc::kPicMask, 0x00);
    }

    pc::TestMachine tm;
    RecordingLine line;
};

TEST_F(UartTest, DivisorGivesBaudAndCharacterTime) {
    struct Case {
        std::uint16_t divisor;
        int baud;
        std::int64_t characterNs;
    };
    const Case cases[] = {
        {12, 9600, 1'041'666}, {6, 19200, 520'833},   {48, 2400, 4'166'666},
        {1, 115200, 86'805},   {0, 1, 5'688'888'888},  // 0 counts as 65536
    };
    for (const auto& c : cases) {
        setDivisor(c.divisor);
        EXPECT_EQ(pc::characterTimeNs(pc::kCom1), c.characterNs) << c.divisor;
        ASSERT_FALSE(line.configures.empty());
        EXPECT_EQ(line.configures.back(), std::make_pair(c.baud, std::uint8_t{0x03})) << c.divisor;
    }
    // The divisor reads back through the latch.
    pc::outb(kLcr, 0x80);
    EXPECT_EQ(pc::inb(kThr), 0);
    EXPECT_EQ(pc::inb(kIer), 0);
}

TEST_F(UartTest, LineLearnsSettingsOnceAndOnlyWhenTheyChange) {
    setDivisor(12);  // the power-on setting: only the first access announces it
    setDivisor(12);
    pc::outb(kLcr, 0x1F);  // 8 bits, 2 stop, even parity
    setDivisor(6);
    pc::outb(kMcr, 0x08);  // OUT2 alone: DTR and RTS unchanged
    pc::outb(kMcr, 0x0B);
    using C = std::pair<int, std::uint8_t>;
    EXPECT_EQ(line.configures, (std::vector<C>{{9600, 0x03}, {9600, 0x1F}, {19200, 0x03}}));
    EXPECT_EQ(line.modemControls, (std::vector<std::pair<bool, bool>>{{false, false}, {true, true}}));
}

TEST_F(UartTest, TransmittedBytesLeaveOneCharacterTimeApart) {
    pc::outb(kIir, 0x07);  // FIFOs on and cleared
    const pc::Nanoseconds start = pc::machineTime();
    const pc::Nanoseconds character = pc::characterTimeNs(pc::kCom1);
    pc::outb(kThr, 0x01);
    pc::outb(kThr, 0x02);
    pc::outb(kThr, 0x03);
    EXPECT_EQ(pc::inb(kLsr) & 0x60, 0);  // holding FIFO busy, transmitter busy
    tm.advance(character / 2);
    EXPECT_TRUE(line.sent.empty());
    tm.advance(4 * character);
    using S = std::pair<std::uint8_t, pc::Nanoseconds>;
    EXPECT_EQ(line.sent, (std::vector<S>{
                             {0x01, start + character}, {0x02, start + 2 * character}, {0x03, start + 3 * character}}));
    EXPECT_EQ(pc::inb(kLsr) & 0x60, 0x60);  // THRE and TEMT
}

TEST_F(UartTest, ThreAndTemtFollowHoldingAndShiftRegisters) {
    // Without FIFO: one byte waits while one shifts; a third is lost.
    const pc::Nanoseconds character = pc::characterTimeNs(pc::kCom1);
    pc::outb(kThr, 0xA1);
    tm.advance(0);  // the shift register takes it
    EXPECT_EQ(pc::inb(kLsr) & 0x60, 0x20);
    pc::outb(kThr, 0xA2);
    pc::outb(kThr, 0xA3);
    EXPECT_EQ(pc::inb(kLsr) & 0x60, 0x00);
    tm.advance(3 * character);
    ASSERT_EQ(line.sent.size(), 2u);
    EXPECT_EQ(line.sent[0].first, 0xA1);
    EXPECT_EQ(line.sent[1].first, 0xA2);
}

TEST_F(UartTest, SettingIerBit1RaisesThreAtOnceByDefault) {
    pc::outb(kIir, 0x05);
    pc::outb(kMcr, 0x08);
    pc::outb(kIer, 0x02);
    EXPECT_TRUE(pc::irqPending(pc::kIrqCom1));
    EXPECT_EQ(pc::inb(kIir), 0xC2);
    EXPECT_EQ(pc::inb(kIir), 0xC1);  // reading it showing THRE cleared it
}

TEST_F(UartTest, WithoutThreOnEnableOnlyTheNextEmptyingRaisesIt) {
    pc::setThreInterruptOnEnable(pc::kCom1, false);
    pc::outb(kIir, 0x05);
    pc::outb(kMcr, 0x08);
    pc::outb(kIer, 0x02);
    EXPECT_FALSE(pc::irqPending(pc::kIrqCom1));
    EXPECT_EQ(pc::inb(kIir), 0xC1);
    pc::outb(kThr, 0x55);
    EXPECT_EQ(pc::inb(kIir), 0xC1);  // still in the holding FIFO
    tm.advance(0);                   // taken by the shift register: empty again
    EXPECT_TRUE(pc::irqPending(pc::kIrqCom1));
    EXPECT_EQ(pc::inb(kIir), 0xC2);
}

TEST_F(UartTest, IdentificationFollowsPrioritiesAndEachCauseClearsItsOwnWay) {
    pc::outb(kMcr, 0x08);
    pc::outb(kIer, 0x07);  // line status, data, THRE (raised at once)
    line.send(0x42, /*framingError=*/true);
    EXPECT_EQ(pc::inb(kIir), 0x06);
    EXPECT_EQ(pc::inb(kLsr) & 0x0F, 0x09);  // data ready, framing error; reading clears the error
    EXPECT_EQ(pc::inb(kIir), 0x04);
    EXPECT_EQ(pc::inb(kThr), 0x42);
    EXPECT_EQ(pc::inb(kIir), 0x02);
    EXPECT_EQ(pc::inb(kIir), 0x01);
    // A disabled cause is not shown; reading MSR gives the steady modem inputs.
    pc::outb(kIer, 0x00);
    line.send(0x43);
    EXPECT_EQ(pc::inb(kIir), 0x01);
    EXPECT_EQ(pc::inb(kMsr), 0xB0);
}

TEST_F(UartTest, FifoHoldsSixteenBytesThenOverruns) {
    pc::outb(kIir, 0x07);
    for (int i = 0; i < 17; ++i) line.send(static_cast<std::uint8_t>(i));
    EXPECT_EQ(pc::inb(kLsr) & 0x03, 0x03);  // data ready, overrun
    EXPECT_EQ(pc::inb(kLsr) & 0x02, 0x00);  // the overrun was reported once
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pc::inb(kThr), i);
    EXPECT_EQ(pc::inb(kLsr) & 0x01, 0x00);
    // Clearing the receive FIFO drops what is there, and tells the line to drop what has come
    // but not reached the UART yet; clearing only the transmit FIFO does not.
    line.discards = 0;
    line.send(0x77);
    pc::outb(kIir, 0x05);
    EXPECT_EQ(line.discards, 0);
    EXPECT_EQ(pc::inb(kLsr) & 0x01, 0x01);
    pc::outb(kIir, 0x03);
    EXPECT_EQ(pc::inb(kLsr) & 0x01, 0x00);
    EXPECT_EQ(line.discards, 1);
}

TEST_F(UartTest, CharactersTheLineCouldNotDeliverShowAsAnOverrun) {
    pc::outb(kIir, 0x07);
    line.send(0x41);
    line.receiver->overrunOnLine();
    EXPECT_EQ(pc::inb(kLsr) & 0x03, 0x03);  // the byte that came is kept, the loss is reported
    EXPECT_EQ(pc::inb(kLsr) & 0x02, 0x00);
    EXPECT_EQ(pc::inb(kThr), 0x41);
}

TEST_F(UartTest, WithoutFifoASecondByteOverrunsAndIsDropped) {
    line.send(0x10);
    line.send(0x11);
    EXPECT_EQ(pc::inb(kLsr) & 0x03, 0x03);
    EXPECT_EQ(pc::inb(kThr), 0x10);
    EXPECT_EQ(pc::inb(kLsr) & 0x01, 0x00);
    EXPECT_EQ(pc::inb(kIir), 0x01);  // no FIFO bits
}

TEST_F(UartTest, TriggerLevelAboveOneReportsATimeoutForAFewBytes) {
    pc::outb(kIir, 0x41);  // FIFO on, trigger at 4
    pc::outb(kIer, 0x01);
    line.send(1);
    line.send(2);
    EXPECT_EQ(pc::inb(kIir), 0xC1);
    tm.advance(4 * pc::characterTimeNs(pc::kCom1));
    EXPECT_EQ(pc::inb(kIir), 0xCC);
    line.send(3);
    line.send(4);
    EXPECT_EQ(pc::inb(kIir), 0xC4);
}

TEST_F(UartTest, Out2GatesTheIrqAndOnlyRisingEdgesRaiseIt) {
    hookCom1();
    pc::outb(kIer, 0x01);
    line.send(0x01);
    tm.advance(0);
    EXPECT_EQ(com1Interrupts, 0);  // OUT2 off
    pc::outb(kMcr, 0x08);
    tm.advance(0);
    EXPECT_EQ(com1Interrupts, 1);
    // The output stays high while the byte waits, whatever else is read: no second edge.
    pc::inb(kLsr);
    pc::inb(kIir);
    tm.advance(pc::kMillisecond);
    EXPECT_EQ(com1Interrupts, 1);
    pc::inb(kThr);
    line.send(0x02);
    tm.advance(0);
    EXPECT_EQ(com1Interrupts, 2);
}

TEST_F(UartTest, AbsentDeviceReadsFfAndFindsTheSetUpWhenItComes) {
    pc::attachLine(pc::kCom1, nullptr);
    for (std::uint16_t base : {pc::kCom1Base, pc::kCom2Base})
        for (std::uint16_t r = 0; r < 8; ++r) EXPECT_EQ(pc::inb(base + r), 0xFF) << std::hex << base + r;

    pc::attachLine(pc::kCom1, &line);
    line.isPresent = false;
    setDivisor(6);
    pc::outb(kIir, 0x01);  // FIFOs on
    pc::outb(kScratch, 0x5A);
    pc::outb(kMcr, 0x03);
    pc::outb(kThr, 'x');  // nothing to send it on: lost
    EXPECT_EQ(pc::inb(kMcr), 0xFF);
    EXPECT_TRUE(line.configures.empty());
    EXPECT_TRUE(line.modemControls.empty());
    // The device comes: it is told the settings made meanwhile, once, and they hold.
    line.isPresent = true;
    EXPECT_EQ(pc::inb(kMcr), 0x03);
    EXPECT_EQ(pc::inb(kScratch), 0x5A);
    EXPECT_EQ(pc::inb(kIir) & 0xC0, 0xC0);
    EXPECT_EQ(line.configures, (std::vector<std::pair<int, std::uint8_t>>{{19200, 0x03}}));
    EXPECT_EQ(line.modemControls, (std::vector<std::pair<bool, bool>>{{true, true}}));
    for (int i = 0; i < 3; ++i) line.send(static_cast<std::uint8_t>(i));
    EXPECT_EQ(pc::inb(kLsr) & 0x03, 0x01);  // held in the FIFO, no overrun
    EXPECT_TRUE(line.sent.empty());
}

TEST_F(UartTest, AttachingAnotherLineDetachesTheFirst) {
    RecordingLine other;
    pc::attachLine(pc::kCom1, &other);
    EXPECT_EQ(line.receiver, nullptr);
    EXPECT_NE(other.receiver, nullptr);
    EXPECT_EQ(pc::attachedLine(pc::kCom1), &other);
    EXPECT_EQ(pc::attachedLine(pc::kCom2), nullptr);
    pc::attachLine(pc::kCom1, nullptr);
    EXPECT_EQ(other.receiver, nullptr);
}

}  // namespace
