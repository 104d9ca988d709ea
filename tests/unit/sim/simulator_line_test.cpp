// The simulator as a UART's line on the test machine's virtual time.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/Schedule.h"
#include "pc/TestMachine.h"
#include "sim/SimulatorLine.h"

using namespace simtest;

namespace {

// One delivered byte with the machine time of its arrival, which is what the pacing checks
// compare.
struct Received {
    Nanoseconds at;
    std::uint8_t byte;
    bool framingError;
};

// Stamps each byte inside the callback, so the time is that of the delivery and not of the later
// check.
struct Recorder : pc::LineReceiver {
    std::vector<Received> got;
    void receiveFromLine(std::uint8_t byte, bool framingError) override {
        got.push_back({pc::machineTime(), byte, framingError});
    }
};

// Joins machine, simulator and line for each test. The order of the members matters: the line is
// built from the simulator, and destruction in reverse takes the line away before the simulator
// and the machine.
class SimulatorLineTest : public ::testing::Test {
protected:
    static sim::ControllerConfig plain() {
        sim::ControllerConfig c;
        c.address = 1;
        // The 4 * kMs in the expected arrival times below is this turnaround; change both
        // together.
        c.turnaroundMs = 4;
        return c;
    }
    // Transmits a frame from `start`, one character time apart; returns the last byte's time.
    Nanoseconds transmitFrom(Nanoseconds start, const sim::Frame& frame, int baud = 9600) {
        Nanoseconds t = start;
        for (std::uint8_t b : frame) {
            // Time moves on before the byte is scheduled, because a byte has crossed the line only
            // when its last bit has. The first one therefore lands one character time after start.
            t += characterTime(baud);
            // The byte is captured by value, as the event runs later, during advance, when the
            // loop variable is gone.
            m.at(t, [this, b] { line.transmit(b); });
        }
        return t;
    }

    pc::TestMachine m;
    sim::Simulator simulator{{plain()}};
    sim::SimulatorLine line{simulator};
    Recorder recorder;
};

}  // namespace

TEST_F(SimulatorLineTest, ReplyArrivesAtMachineTimesPacedAtTheLineSpeed) {
    line.attach(&recorder);
    const sim::Frame f = request(1, '4');
    const Nanoseconds last = transmitFrom(10 * kMs, f);
    m.advance(1000 * kMs);
    ASSERT_EQ(recorder.got.size(), 23u);
    for (std::size_t i = 0; i < 23; ++i) {
        EXPECT_EQ(recorder.got[i].at, last + 4 * kMs + static_cast<Nanoseconds>(i + 1) * 10'000'000'000 / 9600)
            << "byte " << i;
        EXPECT_FALSE(recorder.got[i].framingError);
    }
    EXPECT_EQ(recorder.got[0].byte, 0x01);
    EXPECT_EQ(recorder.got[18].byte, '0');
}

TEST_F(SimulatorLineTest, DifferentLineSpeedGarblesBothWays) {
    line.attach(&recorder);
    // The master at 4800 against a simulator at 9600: the request is garbage, no answer.
    line.configure(4800, 0x03);
    transmitFrom(0, request(1, '4'), 4800);
    m.advance(1000 * kMs);
    EXPECT_TRUE(recorder.got.empty());

    // Back at 9600 the request gets through; switching away before the reply garbles the reply.
    line.configure(9600, 0x03);
    // The clock already stands at 1000 ms after the first half, so the second request is placed at
    // 2000 ms, in the future.
    const Nanoseconds last = transmitFrom(2000 * kMs, request(1, '4'));
    // One millisecond after the request falls inside the 4 ms turnaround: the request has been
    // understood at 9600, but no reply byte is out yet.
    m.at(last + kMs, [this] { line.configure(19200, 0x03); });
    m.advance(3000 * kMs);
    // All 23 bytes still arrive; a wrong speed spoils their content and not their number.
    ASSERT_EQ(recorder.got.size(), 23u);
    EXPECT_TRUE(recorder.got[0].framingError);
    EXPECT_NE(recorder.got[0].byte, 0x01);
}

TEST_F(SimulatorLineTest, OtherFrameFormatGarblesToo) {
    line.attach(&recorder);
    line.configure(9600, 0x02);  // seven data bits
    transmitFrom(0, request(1, '4'));
    m.advance(1000 * kMs);
    EXPECT_TRUE(recorder.got.empty());
    // 83h is the 03h format with bit 7 set. Since that bit only selects the divisor registers, the
    // request must get through as usual.
    line.configure(9600, 0x83);  // the divisor latch bit is no format
    transmitFrom(2000 * kMs, request(1, '4'));
    m.advance(3000 * kMs);
    EXPECT_EQ(recorder.got.size(), 23u);
}

TEST_F(SimulatorLineTest, DetachedLineDropsTheReplyAndDestructionCancelsIt) {
    transmitFrom(0, request(1, '4'));
    m.advance(1000 * kMs);
    EXPECT_TRUE(recorder.got.empty());
    {
        sim::SimulatorLine temporary(simulator);
        temporary.attach(&recorder);
        // The request is complete at once, without machine time passing, so the reply is still due
        // when the temporary line is destroyed at the end of the block.
        for (std::uint8_t b : request(1, '4')) temporary.transmit(b);
    }
    m.advance(1000 * kMs);
    EXPECT_TRUE(recorder.got.empty()) << "a gone line leaves no event behind";
}

namespace {

// The base port has three uses here: it takes bytes to send, gives received bytes, and holds the
// low divisor byte while bit 7 of the line control register is set.
constexpr std::uint16_t kThr = pc::kCom1Base, kLcr = pc::kCom1Base + 3, kFcr = pc::kCom1Base + 2,
                        kLsr = pc::kCom1Base + 5;

}  // namespace

TEST_F(SimulatorLineTest, ThroughTheUartTheReplyArrivesOneCharacterTimeApart) {
    pc::attachLine(pc::kCom1, &line);
    Nanoseconds requestEnd = -1;
    // The UART decides when the bytes leave, so the test cannot work out the end of the request
    // itself. It takes the time from the simulator's trace of the incoming frame.
    simulator.setTrace([&](sim::Simulator::TraceKind kind, Nanoseconds t, const std::vector<std::uint8_t>&) {
        if (kind == sim::Simulator::TraceKind::In) requestEnd = t;
    });
    std::vector<std::pair<Nanoseconds, std::uint8_t>> got;
    bool framingError = false;
    m.run(
        [&] {
            // Bit 7 opens the divisor registers for the next two writes. Writing 03h afterwards
            // closes them again, without which the request bytes would go into the divisor.
            pc::outb(kLcr, 0x83);
            pc::outb(kThr, 12);  // 115200 / 12 = 9600
            pc::outb(kThr + 1, 0);
            pc::outb(kLcr, 0x03);
            pc::outb(kFcr, 0x07);
            // Waits for bit 5, transmitter holding register empty, before each byte, and halts in
            // between so that machine time can go on.
            for (std::uint8_t b : request(1, '4')) {
                while (!(pc::inb(kLsr) & 0x20)) pc::halt();
                pc::outb(kThr, b);
            }
            while (got.size() < 23) {
                // The status is read once per turn and both bits are tested on that copy, because
                // reading the register clears its error bits.
                const std::uint8_t lsr = pc::inb(kLsr);
                if (lsr & 0x08) framingError = true;
                if (lsr & 0x01)
                    got.emplace_back(pc::machineTime(), pc::inb(kThr));
                else
                    pc::halt();
            }
        },
        5 * 1000 * kMs);
    // COM1 holds a pointer to a member of this fixture, so it is taken off before the fixture goes
    // away.
    pc::attachLine(pc::kCom1, nullptr);

    ASSERT_GE(requestEnd, 0);
    ASSERT_EQ(got.size(), 23u);
    EXPECT_FALSE(framingError);
    EXPECT_EQ(got[0].second, 0x01);
    EXPECT_EQ(got[22].second, sim::checkByte(asFrame([&] {
                  std::vector<std::uint8_t> v;
                  for (const auto& g : got) v.push_back(g.second);
                  return v;
              }())));
    // Reading happens as soon as a byte is ready, so the times must match the line's own pacing
    // exactly, with no delay added by the UART.
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].first, requestEnd + 4 * kMs + static_cast<Nanoseconds>(i + 1) * 10'000'000'000 / 9600)
            << "byte " << i;
}

TEST(SimulatorLineFollowing, TakesUpTheUartsSpeedSoEveryStandardSpeedAnswers) {
    pc::TestMachine m;
    sim::Simulator simulator{{sim::ControllerConfig{}}};
    sim::SimulatorLine line{simulator, /*followSpeed=*/true};
    Recorder recorder;
    line.attach(&recorder);
    Nanoseconds start = 0;
    // 9600 comes last, after 19200, so the line has to follow the speed down as well as up.
    for (int baud : {2400, 4800, 19200, 9600}) {
        line.configure(baud, 0x03);
        EXPECT_FALSE(line.mismatched()) << baud;
        recorder.got.clear();
        Nanoseconds t = start;
        for (std::uint8_t b : request(1, '4')) {
            t += characterTime(baud);
            m.at(t, [&line, b] { line.transmit(b); });
        }
        // advance takes a duration, so the time left until the last byte is worked out first. The
        // further second leaves room for the slowest reply: 23 characters at 2400 take about 96
        // ms.
        m.advance(t - m.now() + 1000 * kMs);
        start = m.now();
        ASSERT_EQ(recorder.got.size(), 23u) << baud;
        EXPECT_FALSE(recorder.got[0].framingError) << baud;
    }
    // The recorder is declared after the line and so destroyed before it; detaching first keeps
    // the line from holding a pointer to a gone receiver.
    line.detach();
}
