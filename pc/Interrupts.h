// The interrupt flag, the vector table, software interrupts and delivery (Interrupts.cpp), service
// calls (Services.cpp) and halt() (Pump.cpp).
#pragma once

#include "pc/Registers.h"

namespace pc {

// Vectors the program and the PC use.
inline constexpr int kVectorTimer = 0x08;  // IRQ0: the BIOS tick, which raises INT 1Ch
inline constexpr int kVectorCom2 = 0x0B;   // IRQ3
inline constexpr int kVectorCom1 = 0x0C;   // IRQ4
inline constexpr int kVectorVideo = 0x10;
inline constexpr int kVectorSerial = 0x14;
inline constexpr int kVectorKeyboard = 0x16;
inline constexpr int kVectorCtrlBreak = 0x1B;  // raised by the keyboard BIOS on Ctrl-Break
inline constexpr int kVectorUserTick = 0x1C;   // called by the BIOS tick
inline constexpr int kVectorDos = 0x21;
inline constexpr int kVectorMouse = 0x33;

using InterruptHandler = void (*)();

// CLI and STI. Enabling delivers the IRQs that are pending, like STI does (not while the
// program is already ending, when the flag is only set).
void disableInterrupts();
void enableInterrupts();
bool interruptsEnabled();

// Disables interrupts for a scope and puts the flag back as it was.
class InterruptGuard {
public:
    InterruptGuard() : wasEnabled_(interruptsEnabled()) { disableInterrupts(); }
    // Enabling may deliver a handler that ends the program, which leaves by throwing.
    ~InterruptGuard() noexcept(false) {
        if (wasEnabled_) enableInterrupts();
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    bool wasEnabled_;
};

// The vector table of handlers (0..255). A handler runs with interrupts disabled;
// the flag is put back when it returns, as IRET does.
InterruptHandler getVector(int vector);
void setVector(int vector, InterruptHandler handler);
// Passes control on to a saved handler (nothing when it is null).
void chainTo(InterruptHandler saved);
// INT n through the vector table, as a software interrupt.
void raiseInterrupt(int vector);
// Delivers pending unmasked IRQs in priority order when interrupts are enabled.
void deliverPendingInterrupts();

// BIOS, DOS and mouse-driver services called with a register block:
// INT 10h video, 14h serial, 16h keyboard, 21h DOS (function 08h), 33h mouse.
void callService(int vector, Registers& regs);

// Waits for the next event (timer tick, serial byte, transmitter empty, key, mouse,
// signal) and delivers the interrupts it raises when they are enabled. Every busy-wait calls it.
void halt();

// A poll that found nothing: pumps events without blocking, and after a run of empty
// polls waits for the next event, so that an idle polling loop does not burn a core.
void idlePoll();

}  // namespace pc
