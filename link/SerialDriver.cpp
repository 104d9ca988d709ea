#include "link/SerialDriver.h"

#include <cstdint>

#include "base/Random.h"
#include "base/Settings.h"
#include "base/SpeedTable.h"
#include "link/Frame.h"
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

int endAtLastByte = 0;                             // endTransfersAtLastByte
pc::InterruptHandler savedSerialVector = nullptr;  // the port's vector before openPort
int watchId = 0, watchTicks = 0;                   // the transfer the watchdog counts, and its ticks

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
    if (pc::Line* line = pc::attachedLine(currentMapping().biosPort))
        line->expect(transferActive == 1 && transferState == kTransferReceiving ? kFrameBytes - transferIndex : 0);
}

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

void dataStep() {
    if (transferState == kTransferSending) {
        writeUart(kThr, requestFrame[static_cast<std::size_t>(transferIndex)]);
        txSeen = 1;
        if (++transferIndex >= kFrameBytes) {
            transferIndex = 0;
            transferState = kTransferReceiving;
            txSeen = 0;
            transferPhase = kPhaseRequestSent;
            writeUart(kLcr, kLcr8N1);
            writeUart(kIer, kIerReceive);
            writeUart(kMcr, kMcrOut2);
        }
    } else if (transferState == kTransferReceiving) {
        std::uint8_t byte = readUart(kRbr);
        if (transferIndex != 0) {
            storeReplyByte(static_cast<std::size_t>(transferIndex++), byte);
        } else if (byte == kStartByte) {
            storeReplyByte(0, byte);
            transferIndex = 1;
        }  // anything else before the start byte is noise
        if (transferIndex >= kFrameBytes) {
            transferIndex = 0;
            transferState = kTransferIdle;
            txSeen = 0;
            transferPhase = kPhaseReplyReceived;
            quietUart();
        }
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
    endAtLastByte = 0;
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
    if (endAtLastByte == 1 && transferActive == 1 && transferPhase == kPhaseReplyReceived) watchdogStep();
    awaitRestOfReply();
    // The return from the interrupt puts the interrupt flag back; the previous handler is not called.
}

void endTransfersAtLastByte(int on) { endAtLastByte = on == 1 ? 1 : 0; }

void watchdogStep() {
    if (watchWasActive == 0 && transferActive == 1) {
        watchId = transferId;
        watchTicks = 0;
    }
    if (transferActive == 1) ++watchTicks;
    if (transferPhase == kPhaseReplyReceived) {
        transferOutcome = kOutcomeReply;
        transferActive = 0;
    } else if (transferActive == 1 && watchId == transferId && watchTicks >= kWatchdogTicks) {
        transferOutcome = kOutcomeTimedOut;
        transferActive = 0;
        transferPhase = kPhaseRunning;
        transferState = kTransferIdle;
        quietUart();
    }
    watchWasActive = transferActive;
}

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
    for (std::uint8_t byte : requestFrame) {
        pc::Registers send;
        send.ah = 0x01;
        send.al = byte;
        send.dx = biosPort;
        biosSerialService(send);
    }
    pc::disableInterrupts();
    for (std::size_t index = 0; index < kFrameSize; ++index) {
        pc::Registers receive;
        receive.ah = 0x02;
        receive.dx = biosPort;
        biosSerialService(receive);
        if (receive.ah & 0x80) {
            pc::enableInterrupts();
            return exchangeNoLink;
        }
        storeReplyByte(index, receive.al);
    }
    pc::enableInterrupts();
    return exchangeOk;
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
    biosSerialService = callBiosSerial;
}

}  // namespace zorvad
