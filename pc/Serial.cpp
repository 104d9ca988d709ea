// The 8250/16550 UARTs of COM1 and COM2: registers, FIFOs, character timing and the IRQ output.
#include "pc/internal/Serial.h"

#include <array>
#include <cstddef>
#include <functional>

#include "pc/Clock.h"
#include "pc/IoPorts.h"
#include "pc/Pic.h"
#include "pc/Schedule.h"
#include "pc/Serial.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

using namespace uart;

constexpr int kPortCount = 2;
constexpr std::size_t kFifoDepth = 16;
constexpr std::uint16_t kDivisorAtReset = 12;  // 9600 baud, 8N1, as the BIOS leaves a port
constexpr std::uint8_t kLcrAtReset = 0x03;
constexpr std::uint8_t kIerBits = 0x0F;
constexpr std::uint8_t kMcrBits = 0x1F;
constexpr std::uint8_t kLineErrors = kLsrOverrun | kLsrParity | kLsrFraming | kLsrBreak;
// The far end is taken to hold CTS, DSR and DCD; they never change, so no modem-status deltas.
constexpr std::uint8_t kModemStatus = 0xB0;
constexpr int kBitsPerCharacter = 10;
// A 16550 reports a character time-out after four character times without traffic.
constexpr int kTimeoutCharacters = 4;
constexpr std::array<std::size_t, 4> kTriggerLevels = {1, 4, 8, 14};

// A byte ring of FIFO depth; the UART decides how much of it a mode may use.
class Fifo {
public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    void push(std::uint8_t byte) {
        bytes_[(head_ + size_) % kFifoDepth] = byte;
        ++size_;
    }
    std::uint8_t pop() {
        std::uint8_t byte = bytes_[head_];
        head_ = (head_ + 1) % kFifoDepth;
        --size_;
        return byte;
    }
    void clear() { head_ = size_ = 0; }

private:
    std::array<std::uint8_t, kFifoDepth> bytes_{};
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

enum class Transmitter { Idle, Loading, Shifting };

class Uart final : public LineReceiver {
public:
    Uart(std::uint16_t base, int irq) : base_(base), irq_(irq) {}

    std::uint16_t base() const { return base_; }
    Line* line() const { return line_; }

    // Back to the power-on values of the members below; only the port's place stays.
    void reset() {
        cancel(transmitEvent_);
        cancel(timeoutEvent_);
        // A line may already be gone at reset, so it is forgotten, not called.
        *this = Uart(base_, irq_);
    }

    void attach(Line* line) {
        if (line == line_) return;
        if (line_) line_->detach();
        line_ = line;
        announced_ = false;
        // The line learns the speed and format at the first register access.
        if (line_) line_->attach(this);
    }

    void setThreOnEnable(bool raise) { threOnEnable_ = raise; }

    bool reachable() {
        bool now = line_ && line_->present();
        // A device that was away (or is new) learns the line settings again.
        if (now && !announced_) announce();
        announced_ = now;
        return now;
    }

    std::int64_t characterTime() const {
        return static_cast<std::int64_t>(kBitsPerCharacter) * effectiveDivisor() * kSecond / kBaudClock;
    }

    std::uint8_t read(std::uint16_t offset) {
        if (!reachable()) return 0xFF;
        std::uint8_t value = 0xFF;
        switch (offset) {
            case kData: value = dlab() ? static_cast<std::uint8_t>(divisor_ & 0xFF) : readReceiveBuffer(); break;
            case kIer: value = dlab() ? static_cast<std::uint8_t>(divisor_ >> 8) : ier_; break;
            case kIir: value = readIdentification(); break;
            case kLcr: value = lcr_; break;
            case kMcr: value = mcr_; break;
            case kLsr: value = readLineStatus(); break;
            case kMsr: value = kModemStatus; break;
            case kScratch: value = scratch_; break;
            default: break;
        }
        updateIrq();
        return value;
    }

    // The chip keeps what is written while its device is away, so that a device that comes later
    // finds the speed, format and FIFOs the program set up; only a byte to send is lost.
    void write(std::uint16_t offset, std::uint8_t value) {
        const bool here = reachable();
        switch (offset) {
            case kData:
                if (dlab())
                    divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
                else if (here)
                    writeTransmitHolding(value);
                break;
            case kIer:
                if (dlab())
                    divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
                else
                    writeInterruptEnable(value);
                break;
            case kIir: writeFifoControl(value); break;
            case kLcr:
                lcr_ = value;
                // The new speed and format take effect when the divisor latch is closed.
                if (!dlab()) announceLineIfChanged();
                break;
            case kMcr:
                mcr_ = value & kMcrBits;
                announceModemIfChanged();
                break;
            case kScratch: scratch_ = value; break;
            default: break;  // LSR and MSR writes are factory tests
        }
        if (here) updateIrq();
    }

    void receiveFromLine(std::uint8_t byte, bool framingError) override {
        if (receive_.size() >= capacity())
            lineErrors_ |= kLsrOverrun;
        else
            receive_.push(byte);
        if (framingError) lineErrors_ |= kLsrFraming;
        restartReceiveTimeout();
        updateIrq();
    }

    void overrunOnLine() override {
        lineErrors_ |= kLsrOverrun;
        updateIrq();
    }

private:
    bool dlab() const { return (lcr_ & kLcrDlab) != 0; }
    std::int64_t effectiveDivisor() const { return divisor_ == 0 ? 65536 : divisor_; }
    int baud() const { return static_cast<int>(kBaudClock / effectiveDivisor()); }
    std::size_t capacity() const { return fifoOn_ ? kFifoDepth : 1; }
    std::uint8_t lineFormat() const { return static_cast<std::uint8_t>(lcr_ & ~kLcrDlab); }
    int modemLines() const { return mcr_ & (kMcrDtr | kMcrRts); }

    void announce() {
        announcedDivisor_ = divisor_;
        announcedLcr_ = lineFormat();
        announcedModem_ = modemLines();
        line_->configure(baud(), lineFormat());
        line_->setModemControl((mcr_ & kMcrDtr) != 0, (mcr_ & kMcrRts) != 0);
    }

    void announceLineIfChanged() {
        if (!announced_) return;  // a device that comes learns everything then
        if (divisor_ == announcedDivisor_ && lineFormat() == announcedLcr_) return;
        announcedDivisor_ = divisor_;
        announcedLcr_ = lineFormat();
        line_->configure(baud(), lineFormat());
    }

    void announceModemIfChanged() {
        if (!announced_) return;
        if (modemLines() == announcedModem_) return;
        announcedModem_ = modemLines();
        line_->setModemControl((mcr_ & kMcrDtr) != 0, (mcr_ & kMcrRts) != 0);
    }

    // Highest-priority pending cause, without clearing anything.
    std::uint8_t identify() const {
        if ((ier_ & kIerLineStatus) && (lineErrors_ & kLineErrors)) return kIirLineStatus;
        if (ier_ & kIerReceived) {
            if (receive_.size() >= (fifoOn_ ? trigger_ : 1)) return kIirReceived;
            if (timeoutPending_) return kIirTimeout;
        }
        if ((ier_ & kIerTransmit) && threPending_) return kIirTransmit;
        return kIirNone;
    }

    std::uint8_t readIdentification() {
        std::uint8_t id = identify();
        if (id == kIirTransmit) threPending_ = false;
        return static_cast<std::uint8_t>(id | (fifoOn_ ? kIirFifoOn : 0));
    }

    std::uint8_t readLineStatus() {
        std::uint8_t status = lineErrors_;
        if (!receive_.empty()) status |= kLsrDataReady;
        if (transmit_.empty()) status |= kLsrThre;
        if (transmit_.empty() && transmitter_ == Transmitter::Idle) status |= kLsrTemt;
        lineErrors_ = 0;
        return status;
    }

    std::uint8_t readReceiveBuffer() {
        // An empty buffer shows its last byte again, as the chip does.
        if (receive_.empty()) return lastReceived_;
        lastReceived_ = receive_.pop();
        restartReceiveTimeout();
        return lastReceived_;
    }

    void restartReceiveTimeout() {
        timeoutPending_ = false;
        cancel(timeoutEvent_);
        timeoutEvent_ = 0;
        if (!fifoOn_ || receive_.empty()) return;
        timeoutEvent_ = schedule(machineTime() + kTimeoutCharacters * characterTime(), [this] {
            timeoutEvent_ = 0;
            timeoutPending_ = !receive_.empty();
            updateIrq();
        });
    }

    void writeInterruptEnable(std::uint8_t value) {
        bool wasEnabled = (ier_ & kIerTransmit) != 0;
        ier_ = value & kIerBits;
        if (!(ier_ & kIerTransmit))
            threPending_ = false;
        else if (!wasEnabled && threOnEnable_ && transmit_.empty())
            threPending_ = true;
    }

    void writeFifoControl(std::uint8_t value) {
        bool enable = (value & kFcrEnable) != 0;
        if (enable != fifoOn_) {
            // Switching the FIFOs on or off empties both.
            receive_.clear();
            clearTransmitFifo();
            fifoOn_ = enable;
            restartReceiveTimeout();
        }
        if (!fifoOn_) return;
        if (value & kFcrClearReceive) {
            receive_.clear();
            restartReceiveTimeout();
            if (line_) line_->discardReceived();
        }
        if (value & kFcrClearTransmit) clearTransmitFifo();
        trigger_ = kTriggerLevels[value >> 6];
    }

    void clearTransmitFifo() {
        if (transmit_.empty()) return;
        transmit_.clear();
        holdingEmptied();
    }

    void holdingEmptied() {
        if (ier_ & kIerTransmit) threPending_ = true;
    }

    void writeTransmitHolding(std::uint8_t byte) {
        threPending_ = false;
        // A full holding register or FIFO loses the byte.
        if (transmit_.size() >= capacity()) return;
        transmit_.push(byte);
        if (transmitter_ != Transmitter::Idle) return;
        // The shift register takes the byte a moment later, after the code that wrote it,
        // so a handler that wrote the byte is not told at once that the register is free.
        // Shifting out what the UART holds needs nothing from outside, so it may run ahead.
        transmitter_ = Transmitter::Loading;
        transmitEvent_ = scheduleTransmitter(machineTime(), [this] { loadShiftRegister(); });
    }

    void loadShiftRegister() {
        transmitEvent_ = 0;
        if (transmit_.empty()) {
            transmitter_ = Transmitter::Idle;
            updateIrq();
            return;
        }
        shiftByte_ = transmit_.pop();
        transmitter_ = Transmitter::Shifting;
        if (reachable()) line_->startTransmit(shiftByte_);
        if (transmit_.empty()) holdingEmptied();
        transmitEvent_ = scheduleTransmitter(machineTime() + characterTime(), [this] { finishCharacter(); });
        updateIrq();
    }

    // Ahead when it may; on its time on a line that hands the characters back (Line::handsBack).
    EventId scheduleTransmitter(Nanoseconds at, std::function<void()> action) {
        return line_ != nullptr && line_->handsBack() ? schedule(at, std::move(action))
                                                      : scheduleAhead(at, std::move(action));
    }

    void finishCharacter() {
        transmitEvent_ = 0;
        if (reachable()) line_->transmit(shiftByte_);
        loadShiftRegister();
    }

    // The 8259 is edge-triggered: only a rising interrupt output raises the IRQ line.
    void updateIrq() {
        bool output = line_ != nullptr && (mcr_ & kMcrOut2) != 0 && identify() != kIirNone;
        if (output && !irqOutput_) raiseIrq(irq_);
        irqOutput_ = output;
    }

    std::uint16_t base_;
    int irq_;
    Line* line_ = nullptr;
    bool announced_ = false;
    int announcedDivisor_ = -1;
    int announcedLcr_ = -1;
    int announcedModem_ = -1;
    std::uint16_t divisor_ = kDivisorAtReset;
    std::uint8_t ier_ = 0;
    std::uint8_t lcr_ = kLcrAtReset;
    std::uint8_t mcr_ = 0;
    std::uint8_t scratch_ = 0;
    bool fifoOn_ = false;
    std::size_t trigger_ = 1;
    Fifo receive_;
    Fifo transmit_;
    std::uint8_t lastReceived_ = 0;
    std::uint8_t lineErrors_ = 0;
    Transmitter transmitter_ = Transmitter::Idle;
    std::uint8_t shiftByte_ = 0;
    EventId transmitEvent_ = 0;
    EventId timeoutEvent_ = 0;
    bool threPending_ = false;
    bool timeoutPending_ = false;
    bool irqOutput_ = false;
    bool threOnEnable_ = true;
};

std::array<Uart, kPortCount> uarts{{Uart{kCom1Base, kIrqCom1}, Uart{kCom2Base, kIrqCom2}}};

Uart* uartAt(int com) { return com >= 0 && com < kPortCount ? &uarts[static_cast<std::size_t>(com)] : nullptr; }

Uart& uartOfPort(std::uint16_t port) {
    for (auto& u : uarts)
        if (port >= u.base() && port < u.base() + kRegisterCount) return u;
    return uarts[0];  // only the mapped ranges come here
}

std::uint8_t readPort(std::uint16_t port) {
    Uart& u = uartOfPort(port);
    return u.read(static_cast<std::uint16_t>(port - u.base()));
}

void writePort(std::uint16_t port, std::uint8_t value) {
    Uart& u = uartOfPort(port);
    u.write(static_cast<std::uint16_t>(port - u.base()), value);
}

}  // namespace

std::int64_t Line::arrivalOfDelivered() const { return machineTime(); }

void attachLine(int com, Line* line) {
    if (Uart* u = uartAt(com)) u->attach(line);
}

Line* attachedLine(int com) {
    Uart* u = uartAt(com);
    return u ? u->line() : nullptr;
}

void setThreInterruptOnEnable(int com, bool raise) {
    if (Uart* u = uartAt(com)) u->setThreOnEnable(raise);
}

std::int64_t characterTimeNs(int com) {
    Uart* u = uartAt(com);
    return u ? u->characterTime() : 0;
}

namespace uart {

std::uint16_t baseOf(int com) {
    Uart* u = uartAt(com);
    return u ? u->base() : 0;
}

bool present(int com) {
    Uart* u = uartAt(com);
    return u && u->reachable();
}

}  // namespace uart

namespace detail {

void resetUarts() {
    for (auto& u : uarts) {
        u.reset();
        mapPorts(u.base(), kRegisterCount, {readPort, writePort});
    }
}

}  // namespace detail
}  // namespace pc
