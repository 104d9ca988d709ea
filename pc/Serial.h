// The far side of a UART: a Line (host serial device, simulator, or nothing), and how a UART takes
// one (the UART model, Serial.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

inline constexpr int kCom1 = 0;
inline constexpr int kCom2 = 1;

// What the UART receives from its line. Call it from the pump (an event or host input).
class LineReceiver {
public:
    virtual ~LineReceiver() = default;
    // One character arrived; `framingError` when it arrived at a different line speed.
    virtual void receiveFromLine(std::uint8_t byte, bool framingError) = 0;
    // Characters came faster than the UART could take them from the line and were lost.
    virtual void overrunOnLine() {}
    // A receiver that is no UART (a listener that only records the line) takes what a device
    // reads as it reads it, unpaced: `count` bytes read together at host time `readAt`, so that
    // it can tell when they came from the read and the line's pace. A device that reads in
    // batches then hands them to receiveRead() instead of one character at a time.
    virtual bool takesReads() const { return false; }
    virtual void receiveRead(const std::uint8_t* bytes, std::size_t count, std::int64_t readAt) {
        (void)bytes, (void)count, (void)readAt;
    }
};

class Line {
public:
    virtual ~Line() = default;
    // The UART attaches itself; bytes from the far end go to `receiver`.
    virtual void attach(LineReceiver* receiver) = 0;
    virtual void detach() = 0;
    // False makes the UART read FFh from every register, as a missing UART does.
    virtual bool present() = 0;
    // A character has gone into the UART's shift register at machine time now: it starts on the
    // wire. A device with a UART of its own at the far side (an adapter, a pty's reader that
    // paces the wire) takes it here, so that its own shifting keeps the bytes back to back.
    virtual void startTransmit(std::uint8_t byte) { (void)byte; }
    // A character has left the UART's shift register at machine time now.
    virtual void transmit(std::uint8_t byte) = 0;
    // The program awaits `bytes` more characters from the far end (the rest of a reply of known
    // length), beyond those already handed to the UART; 0: nothing known. A device that reads
    // its input in batches may then read them together when the last of them can be in.
    virtual void expect(int bytes) { (void)bytes; }
    // The program ends an exchange with the reply's last byte (zorvad-cli --fast), not at the next
    // tick: a device that reads in batches hands that byte over as it comes, not with a batch.
    virtual void wantLastByteAtOnce(bool on) { (void)on; }
    // Line speed from the divisor (115200 / divisor) and the line control register.
    virtual void configure(int baud, std::uint8_t lineControl) = 0;
    virtual void setModemControl(bool dtr, bool rts) = 0;
    // For the port-blocked warning: the device, and why it is not usable ("" when it is).
    virtual std::string deviceName() const = 0;
    virtual std::string problem() const = 0;
    // The UART's receive FIFO was reset: what has come so far and not yet reached the UART is
    // not wanted either.
    virtual void discardReceived() {}
    // The line hands every character sent back (an echoing converter; the link finds it out and
    // says so here). The transmitter then keeps to its time instead of running ahead of the host's
    // clock, so that the echo comes back in step with the machine, not a whole request behind it
    // with the reply queued after it.
    void setHandsBack(bool on) { handsBack_ = on; }
    bool handsBack() const { return handsBack_; }
    // Characters dropped because they came faster than the line's speed can carry them.
    virtual std::uint64_t droppedBytes() const { return 0; }
    // While a character is handed to the receiver: when it reached the host, which may be earlier
    // than the machine time of its delivery (a device read in batches paces them out after the
    // read). A line that delivers on time says the machine time.
    virtual std::int64_t arrivalOfDelivered() const;

private:
    bool handsBack_ = false;
};

// Joins a line to COM1 or COM2 (nullptr: nothing attached, the port reads FFh).
// The line is not owned.
void attachLine(int com, Line* line);
Line* attachedLine(int com);

// On the test machine: whether setting IER bit 1 with the transmitter empty raises the
// transmitter-empty interrupt at once (real 8250s differ). True at reset.
void setThreInterruptOnEnable(int com, bool raise);

// Character time at the UART's current divisor: 10 bits (8N1) at 115200 / divisor baud.
std::int64_t characterTimeNs(int com);

}  // namespace pc
