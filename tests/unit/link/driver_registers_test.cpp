#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/Random.h"
#include "base/Settings.h"
#include "link/Frame.h"
#include "link/LineEcho.h"
#include "link/SerialDriver.h"
#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/TestMachine.h"
#include "pc/internal/Devices.h"

namespace {

using namespace zorvad;

// Every port access and INT 14h call the driver makes, in order. The UARTs and the 8259
// are replaced by the recorder; INT 14h only records.
struct Access {
    char kind;  // 'w' port write, 'r' port read, 'B' INT 14h (port = AH, value = AL)
    std::uint16_t port;
    std::uint8_t value;
    // Compares kind, port and value, so whole sequences can be checked with one EXPECT_EQ.
    bool operator==(const Access&) const = default;
};

std::vector<Access> accesses;
std::deque<std::uint8_t> iirReads;  // IIR values to hand out; 01h (nothing) when empty
// Handed out for each read of modem control (base + 4), whose value openPort returns.
std::uint8_t modemControlReadBack = 0;
// Full register sets, because an Access keeps just AH and AL, and the tests also check DX, BX and
// CX.
std::vector<pc::Registers> biosCalls;

// Answers a read and logs it with the value given. Registers without a script read 0, so line
// status reports no waiting data.
std::uint8_t recordRead(std::uint16_t port) {
    std::uint8_t value = 0;
    // The low three bits of the port select the UART register, which lets one function serve both
    // COM ports.
    if ((port & 7) == 2 && port != pc::kPicMask) {
        value = 0x01;
        if (!iirReads.empty()) {
            // One value for each read. Once the script runs out, 01h ends the handler's loop over
            // pending causes.
            value = iirReads.front();
            iirReads.pop_front();
        }
    } else if ((port & 7) == 4) {
        value = modemControlReadBack;
    }
    accesses.push_back({'r', port, value});
    return value;
}

void recordWrite(std::uint16_t port, std::uint8_t value) { accesses.push_back({'w', port, value}); }

// Leaves the registers as they came, so the driver sees its own AH and AL again after the call.
void recordBios(pc::Registers& regs) {
    biosCalls.push_back(regs);
    accesses.push_back({'B', regs.ah, regs.al});
}

// COM1's receive buffer register hands out `bytes`, one a read; writes to it are recorded.
std::deque<std::uint8_t> rbr;
void receiveBufferHolds(const std::vector<std::uint8_t>& bytes) {
    rbr.assign(bytes.begin(), bytes.end());
    pc::detail::mapPorts(pc::kCom1Base, 1,
                         {[](std::uint16_t) {
                              std::uint8_t v = rbr.front();
                              rbr.pop_front();
                              return v;
                          },
                          recordWrite});
}

Access w(std::uint16_t port, std::uint8_t value) { return {'w', port, value}; }
// Expects the value 0, so reads of the IIR, which never give 0 here, are written out in full in
// the lists below.
Access r(std::uint16_t port) { return {'r', port, 0}; }
Access bios(std::uint8_t function, std::uint8_t al) { return {'B', function, al}; }

// A recognisable address to put in the vector, so that a test can tell whether closePort restored
// it.
void dummyHandler() {}

class DriverRegistersTest : public ::testing::Test {
protected:
    pc::TestMachine tm;

    void SetUp() override {
        resetSettings();
        resetSerialDriver();
        resetFrames();
        resetRandom();
        accesses.clear();
        iirReads.clear();
        biosCalls.clear();
        rbr.clear();
        modemControlReadBack = 0;
        pc::detail::PortHandler recorder{recordRead, recordWrite};
        pc::detail::mapPorts(0x20, 2, recorder);
        pc::detail::mapPorts(pc::kCom2Base, 8, recorder);
        pc::detail::mapPorts(pc::kCom1Base, 8, recorder);
        biosSerialService = recordBios;
    }
    void TearDown() override {
        resetSerialDriver();
        resetSettings();
    }
};

struct OpenCase {
    int port;
    int speedCode;
    std::uint8_t initByte;
};

TEST_F(DriverRegistersTest, OpenWritesTheUartInOrder) {
    // Speed codes 0 and 3 share E3h: code 3 starts out like code 0 and then sets its speed in the
    // UART itself. Between the other bytes just the top three bits differ.
    const OpenCase cases[] = {{0, 0, 0xE3}, {0, 1, 0xC3}, {1, 2, 0xA3}, {1, 3, 0xE3}, {0, 3, 0xE3}};
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << c.port << " speed " << c.speedCode);
        resetSerialDriver();
        biosSerialService = recordBios;
        accesses.clear();
        biosCalls.clear();
        settings.port = c.port;
        settings.speedCode = c.speedCode;
        const std::uint16_t base = c.port ? pc::kCom2Base : pc::kCom1Base;
        const int vector = c.port ? pc::kVectorCom2 : pc::kVectorCom1;
        // Known contents for the vector, to be found there again after the close.
        pc::setVector(vector, dummyHandler);

        EXPECT_EQ(openPort(), 0);

        std::vector<Access> expected = {bios(0x00, c.initByte)};
        // Line control 83h has bit 7 set, which turns base + 0 and base + 1 into the low and high
        // divisor bytes; 115200 / 6 gives 19200. The following 03h clears the bit, or later writes
        // to those two registers would change the speed.
        if (c.speedCode == 3) {
            // The BIOS knows no 19200: divisor 6 directly, then the extended initialise.
            std::vector<Access> direct = {w(base + 3, 0x83), w(base + 0, 0x06), w(base + 1, 0x00), w(base + 3, 0x03),
                                          bios(0x04, 0x00)};
            expected.insert(expected.end(), direct.begin(), direct.end());
        }
        // Interrupt enable and modem control go to 0, so the UART stays quiet until a transfer
        // starts. The last read, modem control, supplies openPort's result, 0 with this recorder.
        std::vector<Access> open = {w(0x21, 0x00),     w(base + 3, 0x03), w(base + 1, 0x00),
                                    w(base + 4, 0x00), w(base + 2, 0x05), r(base + 4)};
        expected.insert(expected.end(), open.begin(), open.end());
        EXPECT_EQ(accesses, expected);
        // DX carries the port number, 0 or 1, not the I/O address.
        for (const pc::Registers& call : biosCalls) EXPECT_EQ(call.dx, c.port);
        if (c.speedCode == 3) {
            ASSERT_EQ(biosCalls.size(), 2u);
            EXPECT_EQ(biosCalls[1].bh, 0x00);
            EXPECT_EQ(biosCalls[1].bl, 0x00);
            EXPECT_EQ(biosCalls[1].ch, 0x03);
            EXPECT_EQ(biosCalls[1].cl, 0x08);
        }
        EXPECT_EQ(pc::getVector(vector), serialInterruptHandler);
        EXPECT_EQ(portOpen, 1);
        EXPECT_EQ(uartBase, base);

        // Open twice: nothing happens.
        accesses.clear();
        // The result 1 tells an already open port from a fresh open, and the UART is left alone.
        EXPECT_EQ(openPort(), 1);
        EXPECT_TRUE(accesses.empty());

        accesses.clear();
        EXPECT_EQ(closePort(), 0);
        // Interrupts are turned off first, then the line and modem status are read. The BIOS gets
        // E3h whatever speed the port was opened with.
        std::vector<Access> close = {w(base + 3, 0x03), w(base + 1, 0x00), w(base + 4, 0x00), r(base + 5),
                                     r(base + 6),       w(0x21, 0x00),     bios(0x00, 0xE3)};
        EXPECT_EQ(accesses, close);
        EXPECT_EQ(pc::getVector(vector), dummyHandler);
        EXPECT_EQ(portOpen, 0);
    }
}

TEST_F(DriverRegistersTest, OpenReturnsTheModemControlReadBack) {
    modemControlReadBack = 0xFF;  // what a port the system keeps from us reads
    // Nonzero, yet not the 1 of a second open.
    EXPECT_EQ(openPort(), 0xFF);
    EXPECT_EQ(portOpen, 1);  // open all the same: it has to be closed
    EXPECT_EQ(closePort(), 0);
}

TEST_F(DriverRegistersTest, CloseOfAnUnopenedPortTouchesNothing) {
    EXPECT_EQ(closePort(), 1);
    EXPECT_TRUE(accesses.empty());
}

// The close works on the port that was opened, even when the setting has changed since.
TEST_F(DriverRegistersTest, CloseReleasesTheOpenedPortAfterTheSettingChanged) {
    pc::setVector(pc::kVectorCom1, dummyHandler);
    ASSERT_EQ(openPort(), 0);
    // From here the setting names COM2 while COM1 is the open port.
    settings.port = 1;
    accesses.clear();
    biosCalls.clear();
    EXPECT_EQ(closePort(), 0);
    EXPECT_EQ(pc::getVector(pc::kVectorCom1), dummyHandler);
    EXPECT_EQ(accesses.front(), w(pc::kCom1Base + 3, 0x03));
    ASSERT_EQ(biosCalls.size(), 1u);
    // Port 0 again: the BIOS call also follows the opened port, not the setting.
    EXPECT_EQ(biosCalls[0].dx, 0);
}

TEST_F(DriverRegistersTest, StartWithoutATransmitterInterruptRaisesOneBySoftware) {
    // Unless the echo is off, the handler looks at the line status after each byte it sends: an
    // echoing line hands the request back while it goes out.
    for (EchoMode mode : {EchoMode::Off, EchoMode::Auto}) {
        SCOPED_TRACE(mode == EchoMode::Off ? "echo off" : "echo auto");
        setEchoMode(mode);
        ASSERT_EQ(openPort(), 0);
        ASSERT_TRUE(buildRequest(1, '4', 800, 0));
        accesses.clear();
        EXPECT_EQ(startTransfer(), 0);
        const std::uint16_t b = pc::kCom1Base;
        std::vector<Access> expected = {
            // the receive FIFO reset too, and the receive buffer looked at: nothing from before the request
            w(0x21, 0x00), r(b + 5), r(b + 6), w(b + 2, 0x07), r(b + 5), w(b + 3, 0x03), w(b + 1, 0x02), w(b + 4, 0x08),
            // the software-raised handler: first byte, IIR shows nothing more, end of interrupt
            w(b + 0, 0x01)};
        if (mode != EchoMode::Off) expected.push_back(r(b + 5));
        expected.push_back({'r', static_cast<std::uint16_t>(b + 2), 0x01});
        expected.push_back(w(0x20, 0x20));
        EXPECT_EQ(accesses, expected);
        EXPECT_EQ(transferState, 1);
        EXPECT_EQ(transferIndex, 1);
        EXPECT_EQ(txSeen, 1);
        EXPECT_EQ(transferActive, 1);
        EXPECT_EQ(transferOutcome, 0);
        closePort();
        transferState = transferActive = 0;
    }
    setEchoMode(EchoMode::Auto);
}

TEST_F(DriverRegistersTest, StartRefusesWhileATransferRunsOrIsStillWatched) {
    ASSERT_EQ(openPort(), 0);
    struct Case {
        int state, active, expected;
    };
    // A running phase is returned as it is, 1 or 2. With the state back at 0 but the watchdog not
    // yet done, the result is 10.
    for (Case c : {Case{1, 1, 1}, Case{2, 1, 2}, Case{0, 1, 10}}) {
        transferState = c.state;
        transferActive = c.active;
        accesses.clear();
        EXPECT_EQ(startTransfer(), c.expected);
        // Not a single register is touched, so the transfer in progress is not disturbed.
        EXPECT_TRUE(accesses.empty());
    }
}

TEST_F(DriverRegistersTest, HandlerReadsAwayEveryCauseOutsideATransfer) {
    ASSERT_EQ(openPort(), 0);
    const std::uint16_t b = pc::kCom1Base;
    // THRE, data, a 16550's receive time-out (a byte below a higher FIFO trigger), line status,
    // modem status; the FIFO bits set.
    iirReads = {0xC2, 0xC4, 0xCC, 0xC6, 0xC0};
    // Drops what openPort recorded.
    accesses.clear();
    serialInterruptHandler();
    // Each cause is cleared by its own register: a write to b + 0 for the empty transmitter, reads
    // of b + 0, b + 5 or b + 6 for the others. The loop goes on until the IIR reads 01h, and then
    // the end of interrupt is sent once.
    std::vector<Access> expected = {{'r', static_cast<std::uint16_t>(b + 2), 0xC2}, w(b + 0, 0xFF),
                                    {'r', static_cast<std::uint16_t>(b + 2), 0xC4}, r(b + 0),
                                    {'r', static_cast<std::uint16_t>(b + 2), 0xCC}, r(b + 0),
                                    {'r', static_cast<std::uint16_t>(b + 2), 0xC6}, r(b + 5),
                                    {'r', static_cast<std::uint16_t>(b + 2), 0xC0}, r(b + 6),
                                    {'r', static_cast<std::uint16_t>(b + 2), 0x01}, w(0x20, 0x20)};
    EXPECT_EQ(accesses, expected);
    // Released on the way out; left at 1, the next entry would be taken for a nested one and do
    // nothing.
    EXPECT_EQ(isrBusy, 0);
}

// A receive time-out (IIR 0Ch) in the receive phase is received data: the byte is taken.
TEST_F(DriverRegistersTest, ReceiveTimeOutInTheReceivePhaseTakesTheByte) {
    ASSERT_EQ(openPort(), 0);
    transferState = 2;
    transferIndex = 0;
    receiveBufferHolds({0x01, 0x30, 0x31});
    iirReads = {0xCC, 0xCC};
    serialInterruptHandler();
    EXPECT_EQ(transferIndex, 3);
    EXPECT_EQ(replyFrame[0], 0x01);
    EXPECT_EQ(replyFrame[1], 0x30);
    EXPECT_EQ(replyFrame[2], 0x31);
    EXPECT_TRUE(rbr.empty());
}

TEST_F(DriverRegistersTest, NestedHandlerEntryOnlyEndsTheInterrupt) {
    ASSERT_EQ(openPort(), 0);
    // In the sending phase a normal entry would write a byte, so the untouched index below shows
    // that this one did not.
    transferState = 1;
    isrBusy = 1;
    accesses.clear();
    serialInterruptHandler();
    // The end of interrupt is still due, or the interrupt controller would hold back further
    // interrupts of this level.
    EXPECT_EQ(accesses, (std::vector<Access>{w(0x20, 0x20)}));
    EXPECT_EQ(isrBusy, 1);  // still the outer invocation's
    EXPECT_EQ(transferIndex, 0);
}

TEST_F(DriverRegistersTest, ReceiveStoresFromTheStartByteAndQuietsTheUartAtTheEnd) {
    ASSERT_EQ(openPort(), 0);
    transferState = 2;
    transferIndex = 0;
    // Each entry reads one byte; noise first, then 01h and 22 more (01h among them is data).
    std::vector<std::uint8_t> wire = {0x00, 0xFF, 0x01};
    for (int i = 1; i < 23; ++i) wire.push_back(i == 5 ? 0x01 : static_cast<std::uint8_t>(0x30 + i));
    receiveBufferHolds(wire);
    for (std::size_t i = 0; i < wire.size(); ++i) serialInterruptHandler();
    EXPECT_EQ(transferState, 0);
    EXPECT_EQ(transferPhase, 2);
    EXPECT_EQ(transferIndex, 0);
    EXPECT_EQ(replyFrame[0], 0x01);
    EXPECT_EQ(replyFrame[5], 0x01);
    EXPECT_EQ(replyFrame[22], 0x30 + 22);
    const std::uint16_t b = pc::kCom1Base;
    std::vector<Access> tail(accesses.end() - 5, accesses.end());
    EXPECT_EQ(tail, (std::vector<Access>{w(b + 3, 0x03),
                                         w(b + 1, 0x00),
                                         w(b + 4, 0x00),
                                         {'r', static_cast<std::uint16_t>(b + 2), 0x01},
                                         w(0x20, 0x20)}));
}

TEST_F(DriverRegistersTest, WatchdogGivesUpAtTheSeventhTickOrReportsTheReply) {
    ASSERT_EQ(openPort(), 0);
    // Set by hand, as if a transfer had just started and its first byte were still pending.
    transferActive = 1;
    transferState = 1;
    transferId = 1234;
    for (int tick = 1; tick < 7; ++tick) {  // the seventh step gives up
        watchdogStep();
        // Outcome 0 through six steps; the seventh below sets 2, the time-out.
        ASSERT_EQ(transferOutcome, 0) << tick;
    }
    accesses.clear();
    watchdogStep();
    EXPECT_EQ(transferOutcome, 2);
    EXPECT_EQ(transferActive, 0);
    EXPECT_EQ(transferState, 0);
    const std::uint16_t b = pc::kCom1Base;
    // The same three writes that end a reception, so a late byte raises no interrupt.
    EXPECT_EQ(accesses, (std::vector<Access>{w(b + 3, 0x03), w(b + 1, 0x00), w(b + 4, 0x00)}));

    // A transfer whose reply is in is complete at the next step, whatever its age.
    transferActive = 1;
    // Phase 2 is what the handler leaves when the last reply byte is in.
    transferPhase = 2;
    transferOutcome = 0;
    watchdogStep();
    // A second step on the finished transfer must leave its outcome alone.
    watchdogStep();
    EXPECT_EQ(transferOutcome, 1);
    EXPECT_EQ(transferActive, 0);
    EXPECT_EQ(watchWasActive, 0);
}

// The BIOS transfer on a scripted INT 14h.
std::deque<pc::Registers> biosAnswers;  // what functions 02h and 03h return, in order
// One entry for each call of function 02h, stale bytes included.
std::vector<bool> interruptsDuringReceive;

void scriptedBios(pc::Registers& regs) {
    recordBios(regs);
    if (regs.ah == 0x01) regs.ah = 0x60;  // sent: the holding register empty, nothing received
    if (regs.ah == 0x02) interruptsDuringReceive.push_back(pc::interruptsEnabled());
    if ((regs.ah == 0x02 || regs.ah == 0x03) && !biosAnswers.empty()) {
        regs = biosAnswers.front();
        biosAnswers.pop_front();
    }
}

pc::Registers answer(std::uint8_t ah, std::uint8_t al) {
    pc::Registers regs;
    regs.ah = ah;
    regs.al = al;
    return regs;
}

TEST_F(DriverRegistersTest, BiosTransferDropsWaitingBytesSendsAndReceivesWithInterruptsOff) {
    biosSerialService = scriptedBios;
    ASSERT_TRUE(buildRequest(2, '4', 800, 0));
    struct Case {
        int stale;  // bytes waiting before the request
        bool timeOut;
    };
    for (Case c : {Case{0, false}, Case{1, false}, Case{3, false}, Case{1, true}, Case{40, false}}) {
        SCOPED_TRACE(testing::Message() << c.stale << " stale, time-out " << c.timeOut);
        accesses.clear();
        interruptsDuringReceive.clear();
        biosAnswers.clear();
        for (int k = 0; k < c.stale; ++k) {
            biosAnswers.push_back(answer(0x61, 0x30));  // status: data ready
            biosAnswers.push_back(answer(0x60, 0x55));  // a stale byte, dropped
        }
        // Read away as much as a UART holds, no more: a line that never stops is no reason to hang.
        const std::size_t dropped = static_cast<std::size_t>(std::min(c.stale, 17));
        if (c.stale > 17) biosAnswers.resize(2 * dropped);
        if (c.stale < 17) biosAnswers.push_back(answer(0x60, 0x30));  // status: nothing more
        for (int i = 0; i < 23; ++i)
            biosAnswers.push_back(answer(c.timeOut && i == 3 ? 0x80 : 0x60, static_cast<std::uint8_t>(0x40 + i)));
        EXPECT_EQ(biosTransfer(), c.timeOut ? 10 : 0);
        const std::size_t before = 2 * dropped + (c.stale < 17 ? 1 : 0);
        ASSERT_GE(accesses.size(), before + 23u);
        for (std::size_t k = 0; k < dropped; ++k) {
            EXPECT_EQ(accesses[2 * k], bios(0x03, 0x00));
            EXPECT_EQ(accesses[2 * k + 1], bios(0x02, 0x00));
        }
        if (c.stale < 17) {
            EXPECT_EQ(accesses[2 * dropped], bios(0x03, 0x00));
        }
        for (std::size_t i = 0; i < 23; ++i) EXPECT_EQ(accesses[before + i], bios(0x01, requestFrame[i]));
        EXPECT_EQ(accesses.size(), before + 23u + (c.timeOut ? 4u : 23u));
        EXPECT_EQ(std::count(interruptsDuringReceive.begin() + static_cast<long>(dropped),
                             interruptsDuringReceive.end(), true),
                  0);
        EXPECT_TRUE(pc::interruptsEnabled());
        if (!c.timeOut) {
            EXPECT_EQ(replyFrame[22], 0x40 + 22);
        }
        EXPECT_EQ(replyFrame[0], 0x40);  // no search for the start byte
    }
}

}  // namespace
