#include "link/SerialDriver.h"

#include <cstdint>

#include "base/Random.h"
#include "base/Settings.h"
#include "base/SpeedTable.h"
#include "link/Frame.h"
#include "link/LineEcho.h"
#include "pc/Clock.h"
#include "pc/IoPorts.h"
#include "pc/Registers.h"
#include "pc/Serial.h"

namespace zorvad {

int portOpen = 0;
int uartBase = 0;
int transferState = kTransferIdle;
int transferIndex = 0;
int transferPhase = kPhaseRunning;
int transferOutcome = kOutcomePending;
int transferActive = 0;
int transferId = 0;
int txSeen = 0;
int isrBusy = 0;
int watchWasActive = 0;
int biosMode = 0;

void callBiosSerial(pc::Registers& regs) { pc::callService(pc::kVectorSerial, regs); }
BiosSerialService biosSerialService = callBiosSerial;

namespace {

// UART registers, as offsets from uartBase.
constexpr int kThr = 0, kRbr = 0, kDll = 0;
constexpr int kIer = 1, kDlm = 1;
constexpr int kIir = 2, kFcr = 2;
constexpr int kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6;

constexpr std::uint8_t kLcr8N1 = 0x03, kLcrDivisorLatch = 0x83;
constexpr std::uint8_t kFcrFifoOn = 0x05;  // FIFO on, transmit FIFO cleared, trigger 1 byte
// The same with the receive FIFO cleared too: what came before a request is not its reply.
constexpr std::uint8_t kFcrFifoOnFresh = 0x07;
constexpr std::uint8_t kIerNone = 0x00, kIerReceive = 0x01, kIerTransmit = 0x02;
constexpr std::uint8_t kMcrOff = 0x00, kMcrOut2 = 0x08;
constexpr std::uint8_t kIirNothing = 0x01;
constexpr std::uint8_t kLsrDataReady = 0x01;
constexpr std::uint8_t kIirCauseMask = 0x06;
constexpr std::uint8_t kIirModem = 0x00, kIirTransmit = 0x02, kIirReceive = 0x04, kIirLine = 0x06;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
constexpr std::uint8_t kAllIrqsUnmasked = 0x00;
constexpr std::uint8_t kStartByte = 0x01;
constexpr int kFrameBytes = static_cast<int>(kFrameSize);
constexpr int kTxWaitTurns = 100;
constexpr int kStaleReadTurns = 17;  // a 16550's FIFO and its receive buffer

constexpr std::uint8_t kStatusDataReady = 0x01;  // AH of INT 14h functions 01h and 03h
// An echo is complete about when the request is, give or take an adapter's own delay; a reply
// cannot be, for the controller starts it only once it has the whole request and it takes 23
// character times more. Counted from the request's last byte going to the UART.
constexpr int kEchoWindowCharacters = 20;

int endAtLastByte = 0;                             // endTransfersAtLastByte
pc::InterruptHandler savedSerialVector = nullptr;  // the port's vector before openPort
int watchId = 0, watchTicks = 0;                   // the transfer the watchdog counts, and its ticks

// The receiving side of one transfer: its own echo first, where the line echoes, then the reply.
bool echoWanted = false;            // the line echoes: the request comes back before the reply
bool echoTaken = false;             // the request has come back in full
bool echoBroken = false;            // what came back was not the request: a bad reply
bool frameIsRequest = false;        // the frame coming in is the request, so far
bool frameEarly = false;            // ...and it began while the request was still going out
bool replyHeld = false;             // a reply equal to its request, held in case a reply follows it
pc::Nanoseconds requestSentAt = 0;  // the request's last byte went to the UART
int earlyIndex = 0;                 // bytes of a frame taken while the request goes out

struct PortMapping {
    std::uint16_t base;
    int vector;
    std::uint16_t biosPort;
};
constexpr PortMapping kPorts[] = {
    {pc::kCom1Base, pc::kVectorCom1, 0},
    {pc::kCom2Base, pc::kVectorCom2, 1},
};

// INT 14h function 00h parameter bytes by speed code (8N1); 19200 starts from 9600.
constexpr std::uint8_t kBiosInitByte[] = {0xE3, 0xC3, 0xA3, 0xE3};
constexpr std::uint8_t kDivisor19200 = 6;  // 115200 / 6
constexpr std::uint8_t kInitBits8N1At9600 = 0xE3;

const PortMapping& mappingForSetting() { return kPorts[settings.port == 1 ? 1 : 0]; }

// The port the driver works on: the one it opened, whatever the setting says since.
const PortMapping& currentMapping() { return uartBase == pc::kCom2Base ? kPorts[1] : kPorts[0]; }

// The line is told how much of the reply is still to come, so that its device may read the
// bytes together instead of waking for each, and still hand over the last one at once.
void awaitRestOfReply() {
    pc::Line* line = pc::attachedLine(currentMapping().biosPort);
    if (line == nullptr) return;
    // On an echoing line the echo first: the reply after it, a turnaround later, is a reply of its own.
    line->expect(transferActive == 1 && transferState == kTransferReceiving && !replyHeld ? kFrameBytes - transferIndex
                                                                                          : 0);
}

pc::Nanoseconds echoWindow() { return kEchoWindowCharacters * pc::characterTimeNs(currentMapping().biosPort); }

void writeUart(int reg, std::uint8_t value) { pc::outb(static_cast<std::uint16_t>(uartBase + reg), value); }
std::uint8_t readUart(int reg) { return pc::inb(static_cast<std::uint16_t>(uartBase + reg)); }

void biosInit(std::uint16_t biosPort, std::uint8_t parameters) {
    pc::Registers regs;
    regs.ah = 0x00;
    regs.al = parameters;
    regs.dx = biosPort;
    biosSerialService(regs);
}

void quietUart() {
    writeUart(kLcr, kLcr8N1);
    writeUart(kIer, kIerNone);
    writeUart(kMcr, kMcrOff);
}

// The transfer is over, one way or another: the watchdog (or the last-byte rule) reports it.
void endReceiving() {
    transferIndex = 0;
    transferState = kTransferIdle;
    txSeen = 0;
    transferPhase = kPhaseReplyReceived;
    quietUart();
}

// What came back is not the request: a bad reply. The reply that may follow is still taken in,
// as a frame from its start byte, so that the next request does not go out over it.
void breakEcho(std::uint8_t byte, int& index) {
    echoBroken = true;
    index = byte == kStartByte ? 1 : 0;
}

// After a broken echo: the frame that follows is let through, and ends the transfer.
void passAfterBrokenEcho(std::uint8_t byte, int& index) {
    if (index == 0 && byte != kStartByte) return;
    if (++index < kFrameBytes) return;
    index = 0;
    if (transferState == kTransferReceiving) endReceiving();
}

// A whole frame is in: the request's own echo, or the reply.
void frameComplete(int& index) {
    const bool ownRequest = frameIsRequest && !echoTaken && echoMode() != EchoMode::Off;
    if (ownRequest && (echoWanted || frameEarly || pc::machineTime() <= requestSentAt + echoWindow())) {
        echoTaken = true;
        noteEchoHeard();
        index = 0;  // the reply comes next
        return;
    }
    if (ownRequest && echoMode() == EchoMode::Auto && echoUnknown()) {
        // A "8" reply may be its request byte for byte, and a slow adapter's echo looks the same:
        // a frame that follows before the watchdog ends the transfer shows it was the echo.
        replyHeld = true;
        index = 0;
        transferPhase = kPhaseReplyReceived;
        return;
    }
    if (!echoTaken) noteNoEcho();
    endReceiving();
}

// One received byte; `index` is where it goes in the frame coming in.
void receiveByte(std::uint8_t byte, int& index) {
    if (echoBroken) return passAfterBrokenEcho(byte, index);
    if (replyHeld) {
        if (byte != kStartByte) return;
        replyHeld = false;
        echoTaken = true;
        noteEchoHeard();
        transferPhase = kPhaseRequestSent;
    }
    if (index == 0) {
        if (byte != kStartByte) return;  // anything else before the start byte is noise
        frameIsRequest = true;
        frameEarly = transferState == kTransferSending;
    }
    frameIsRequest = frameIsRequest && byte == requestFrame[static_cast<std::size_t>(index)];
    if (transferState == kTransferSending && !frameIsRequest) {
        // No controller answers a request before it has all of it: this is no reply.
        if (echoWanted) return breakEcho(byte, index);
        index = 0;
        if (byte == kStartByte) receiveByte(byte, index);
        return;
    }
    if (echoWanted && !echoTaken && !frameIsRequest) return breakEcho(byte, index);
    storeReplyByte(static_cast<std::size_t>(index++), byte);
    if (index >= kFrameBytes) frameComplete(index);
}

// While the request goes out, what comes back is its echo: taken as it comes, so that the FIFO
// never overflows with it.
void takeEchoWhileSending() {
    for (int turn = 0; turn < kStaleReadTurns && (readUart(kLsr) & kLsrDataReady); ++turn)
        receiveByte(readUart(kRbr), earlyIndex);
}

void dataStep() {
    if (transferState == kTransferSending) {
        writeUart(kThr, requestFrame[static_cast<std::size_t>(transferIndex)]);
        txSeen = 1;
        const bool last = transferIndex + 1 >= kFrameBytes;
        if (echoMode() != EchoMode::Off) takeEchoWhileSending();
        ++transferIndex;
        if (last) {
            transferIndex = earlyIndex;
            transferState = kTransferReceiving;
            txSeen = 0;
            transferPhase = kPhaseRequestSent;
            requestSentAt = pc::machineTime();
            writeUart(kLcr, kLcr8N1);
            writeUart(kIer, kIerReceive);
            writeUart(kMcr, kMcrOut2);
        }
    } else if (transferState == kTransferReceiving) {
        receiveByte(readUart(kRbr), transferIndex);
    }
}

}  // namespace

int openPort() {
    if (portOpen == 1) return 1;
    const PortMapping& port = mappingForSetting();
    uartBase = port.base;
    transferState = kTransferIdle;
    const LineSpeed& speed = lineSpeedOrFirst(settings.speedCode);
    biosInit(port.biosPort, kBiosInitByte[speed.code]);
    if (speed.baud == 19200) {
        writeUart(kLcr, kLcrDivisorLatch);
        writeUart(kDll, kDivisor19200);
        writeUart(kDlm, 0x00);
        writeUart(kLcr, kLcr8N1);
        pc::Registers regs;
        regs.ah = 0x04;
        regs.al = 0x00;  // no break
        regs.bh = 0x00;  // no parity
        regs.bl = 0x00;  // one stop bit
        regs.ch = 0x03;  // 8 data bits
        regs.cl = 0x08;  // 19200
        regs.dx = port.biosPort;
        biosSerialService(regs);
    }
    savedSerialVector = pc::getVector(port.vector);
    pc::setVector(port.vector, serialInterruptHandler);
    pc::disableInterrupts();
    pc::outb(pc::kPicMask, kAllIrqsUnmasked);
    writeUart(kLcr, kLcr8N1);
    writeUart(kIer, kIerNone);
    writeUart(kMcr, kMcrOff);
    writeUart(kFcr, kFcrFifoOn);
    int modemControl = readUart(kMcr);
    txSeen = 0;
    portOpen = 1;
    pc::enableInterrupts();
    return modemControl;
}

int closePort() {
    if (portOpen != 1) return 1;
    const PortMapping& port = currentMapping();
    pc::disableInterrupts();
    quietUart();
    readUart(kLsr);
    readUart(kMsr);
    pc::enableInterrupts();
    pc::setVector(port.vector, savedSerialVector);
    pc::disableInterrupts();
    portOpen = 0;
    endTransfersAtLastByte(0);
    pc::outb(pc::kPicMask, kAllIrqsUnmasked);
    pc::enableInterrupts();
    biosInit(port.biosPort, kInitBits8N1At9600);
    return 0;
}

int startTransfer() {
    if (transferState != kTransferIdle) return transferState;
    if (transferActive == 1) return exchangeNoLink;
    transferId = nextRandom();
    pc::disableInterrupts();
    transferActive = 1;
    transferState = kTransferSending;
    transferPhase = kPhaseRunning;
    transferOutcome = kOutcomePending;
    transferIndex = 0;
    isrBusy = 0;
    echoWanted = echoExpected();
    echoTaken = echoBroken = frameIsRequest = frameEarly = replyHeld = false;
    earlyIndex = 0;
    if (pc::Line* line = pc::attachedLine(currentMapping().biosPort)) line->setHandsBack(echoWanted);
    pc::outb(pc::kPicMask, kAllIrqsUnmasked);
    readUart(kLsr);
    readUart(kMsr);
    writeUart(kFcr, kFcrFifoOnFresh);
    // A UART without a FIFO keeps its one received byte through the reset.
    if (readUart(kLsr) & kLsrDataReady) readUart(kRbr);
    writeUart(kLcr, kLcr8N1);
    writeUart(kIer, kIerTransmit);
    writeUart(kMcr, kMcrOut2);
    pc::enableInterrupts();  // a UART that signals an empty transmitter at once is served here
    // On a real chip the transmitter-empty interrupt comes some instructions after the flag is back
    // on, and the handler sets txSeen in the middle of these turns. This PC delivers it inside
    // enableInterrupts, before the loop, so here the turns only confirm what is already so; they
    // stand for the order of events on the chip, and a UART that never signals still gets its
    // software-raised interrupt after them.
    for (int turn = 0; turn < kTxWaitTurns && txSeen == 0 && transferPhase == kPhaseRunning; ++turn) {
    }
    if (txSeen != 0 || transferPhase != kPhaseRunning) return 0;
    // No transmitter interrupt came: send the first byte from a software-raised one.
    pc::raiseInterrupt(currentMapping().vector);
    return 0;
}

void serialInterruptHandler() {
    pc::disableInterrupts();
    if (isrBusy == 0) {
        isrBusy = 1;
        // Entered with a transfer running means a data step is due: only its interrupt is enabled.
        if (transferState == kTransferSending || transferState == kTransferReceiving) dataStep();
        for (std::uint8_t iir = readUart(kIir); (iir & kIirNothing) == 0; iir = readUart(kIir)) {
            switch (iir & kIirCauseMask) {
                case kIirTransmit:
                    if (transferState == kTransferSending)
                        dataStep();
                    else
                        writeUart(kThr, 0xFF);
                    break;
                case kIirReceive:
                    if (transferState == kTransferReceiving)
                        dataStep();
                    else
                        readUart(kRbr);
                    break;
                case kIirLine: readUart(kLsr); break;
                case kIirModem: readUart(kMsr); break;
            }
        }
        isrBusy = 0;
    }
    pc::outb(pc::kPicCommand, kEndOfInterrupt);
    if (endAtLastByte == 1 && transferActive == 1 && transferPhase == kPhaseReplyReceived && !replyHeld) watchdogStep();
    awaitRestOfReply();
    // The return from the interrupt puts the interrupt flag back; the previous handler is not called.
}

void endTransfersAtLastByte(int on) {
    endAtLastByte = on == 1 ? 1 : 0;
    if (pc::Line* line = pc::attachedLine(currentMapping().biosPort)) line->wantLastByteAtOnce(endAtLastByte == 1);
}

void watchdogStep() {
    if (watchWasActive == 0 && transferActive == 1) {
        watchId = transferId;
        watchTicks = 0;
    }
    if (transferActive == 1) ++watchTicks;
    if (transferPhase == kPhaseReplyReceived) {
        transferOutcome = echoBroken ? kOutcomeBadEcho : kOutcomeReply;
        transferActive = 0;
        if (replyHeld) {
            // Nothing followed the reply that equals its request: it was the reply.
            replyHeld = false;
            noteNoEcho();
            endReceiving();
        }
    } else if (transferActive == 1 && watchId == transferId && watchTicks >= kWatchdogTicks) {
        // An echo cut short is a bad reply; silence after a whole one is a controller that is not there.
        const bool echoCut = echoBroken || (echoWanted && !echoTaken && (transferIndex > 0 || earlyIndex > 0));
        transferOutcome = echoCut ? kOutcomeBadEcho : kOutcomeTimedOut;
        transferActive = 0;
        transferPhase = kPhaseRunning;
        transferState = kTransferIdle;
        quietUart();
    }
    watchWasActive = transferActive;
}

namespace {

// One byte by INT 14h function 02h: exchangeOk with it in `byte`, exchangeNoLink when none came in time.
ExchangeResult biosReceive(std::uint16_t biosPort, std::uint8_t& byte) {
    pc::Registers receive;
    receive.ah = 0x02;
    receive.dx = biosPort;
    biosSerialService(receive);
    byte = receive.al;
    return (receive.ah & 0x80) ? exchangeNoLink : exchangeOk;
}

// The BIOS transfer's echo: what came back while the request went out, matched as it came.
struct BiosEcho {
    bool wanted = echoExpected();
    std::size_t matched = 0;
    bool broken = false;
    std::size_t afterBreak = 0;  // bytes of the frame that follows a broken echo

    void take(std::uint8_t byte) {
        if (broken) {
            if (afterBreak > 0 || byte == kStartByte) ++afterBreak;
            return;
        }
        if (matched == 0 && byte != kStartByte) return;  // noise before it
        if (byte == requestFrame[matched]) {
            ++matched;
        } else if (wanted) {
            broken = true;
            afterBreak = byte == kStartByte ? 1 : 0;
        } else {
            // No reply starts before the request is out: not the echo, and not the reply either.
            matched = byte == kStartByte ? 1 : 0;
        }
    }
};

// After a broken echo the reply that may follow is read away, so that the next request does not
// go out over it: a bad reply all the same.
ExchangeResult biosPassAfterBrokenEcho(std::uint16_t biosPort, BiosEcho& echo) {
    for (std::size_t turn = 0; echo.afterBreak < kFrameSize && turn < 2 * kFrameSize; ++turn) {
        std::uint8_t byte = 0;
        if (biosReceive(biosPort, byte) != exchangeOk) break;
        echo.take(byte);
    }
    return exchangeBadReply;
}

// The rest of an echo that began while sending, or all of one the line is known to give:
// exchangeOk once it is in, exchangeNoLink when nothing of it came, exchangeBadReply when it was
// cut short or not the request.
ExchangeResult biosRestOfEcho(std::uint16_t biosPort, BiosEcho& echo) {
    // Noise before the start byte is skipped, up to a frame of it.
    for (std::size_t turn = 0; echo.matched < kFrameSize && turn < 2 * kFrameSize && !echo.broken; ++turn) {
        std::uint8_t byte = 0;
        if (biosReceive(biosPort, byte) != exchangeOk) return echo.matched > 0 ? exchangeBadReply : exchangeNoLink;
        echo.take(byte);
    }
    if (echo.broken) return biosPassAfterBrokenEcho(biosPort, echo);
    if (echo.matched < kFrameSize) return exchangeBadReply;
    noteEchoHeard();
    return exchangeOk;
}

// 23 bytes into replyFrame as they come, with no search for the start byte.
ExchangeResult biosReceiveReply(std::uint16_t biosPort) {
    for (std::size_t index = 0; index < kFrameSize; ++index) {
        std::uint8_t byte = 0;
        if (biosReceive(biosPort, byte) != exchangeOk) return exchangeNoLink;
        storeReplyByte(index, byte);
    }
    return exchangeOk;
}

}  // namespace

ExchangeResult biosTransfer() {
    const std::uint16_t biosPort = currentMapping().biosPort;
    // What came before the request is not its reply: read it away, as much as the UART holds.
    for (int turn = 0; turn < kStaleReadTurns; ++turn) {
        pc::Registers regs;
        regs.ah = 0x03;
        regs.dx = biosPort;
        biosSerialService(regs);
        if (!(regs.ah & 0x01)) break;
        pc::Registers drop;
        drop.ah = 0x02;
        drop.dx = biosPort;
        biosSerialService(drop);
    }
    const bool watchEcho = echoMode() != EchoMode::Off;
    BiosEcho echo;
    if (pc::Line* line = pc::attachedLine(biosPort)) line->setHandsBack(echo.wanted);
    for (std::uint8_t byte : requestFrame) {
        pc::Registers send;
        send.ah = 0x01;
        send.al = byte;
        send.dx = biosPort;
        biosSerialService(send);
        // The line status comes back with it: an echoed byte waits, taken now so that the FIFO
        // never overflows with the echo.
        if (watchEcho && !(send.ah & 0x80) && (send.ah & kStatusDataReady)) {
            std::uint8_t echoed = 0;
            if (biosReceive(biosPort, echoed) == exchangeOk) echo.take(echoed);
        }
    }
    const pc::Nanoseconds sentAt = pc::machineTime();
    // The reply is taken with interrupts off, and they come back on whichever way this ends.
    struct InterruptsOff {
        InterruptsOff() { pc::disableInterrupts(); }
        ~InterruptsOff() noexcept(false) { pc::enableInterrupts(); }
        InterruptsOff(const InterruptsOff&) = delete;
        InterruptsOff& operator=(const InterruptsOff&) = delete;
    } quiet;
    if (watchEcho && (echo.wanted || echo.matched > 0)) {
        if (echo.broken) return biosPassAfterBrokenEcho(biosPort, echo);
        if (const ExchangeResult result = biosRestOfEcho(biosPort, echo); result != exchangeOk) return result;
    }
    if (const ExchangeResult result = biosReceiveReply(biosPort); result != exchangeOk) return result;
    if (!watchEcho || echo.matched == kFrameSize) return exchangeOk;
    if (replyFrame != requestFrame) {
        noteNoEcho();
        return exchangeOk;
    }
    // The request itself, at once: the echo of a slower adapter; the reply follows it.
    if (pc::machineTime() > sentAt + echoWindow()) return exchangeOk;
    noteEchoHeard();
    return biosReceiveReply(biosPort);
}

void setBiosMode(int on) { biosMode = on == 1 ? 1 : 0; }

void resetSerialDriver() {
    portOpen = 0;
    uartBase = 0;
    savedSerialVector = nullptr;
    transferState = transferIndex = transferPhase = transferOutcome = transferActive = 0;
    transferId = txSeen = isrBusy = 0;
    watchId = watchTicks = watchWasActive = 0;
    biosMode = 0;
    endAtLastByte = 0;
    echoWanted = echoTaken = echoBroken = frameIsRequest = frameEarly = replyHeld = false;
    earlyIndex = 0;
    requestSentAt = 0;
    resetLineEcho();
    biosSerialService = callBiosSerial;
}

}  // namespace zorvad
