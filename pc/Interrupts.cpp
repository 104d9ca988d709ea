// The interrupt flag, the vector table with the BIOS's own handlers, and interrupt delivery.
#include <array>
#include <exception>

#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/Pic.h"
#include "pc/Terminate.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

constexpr int kFirstIrqVector = 0x08;
constexpr std::uint8_t kEoi = 0x20;
// A handler that re-enables interrupts lets higher lines in; past this depth further
// requests wait for the outer delivery loop instead of nesting deeper.
constexpr int kMaxNesting = 16;

void endOfInterrupt() { outb(kPicCommand, kEoi); }

void biosTick() {
    raiseInterrupt(kVectorUserTick);
    endOfInterrupt();
}
void doNothing() {}
void defaultCtrlBreak() {}

constexpr std::array<InterruptHandler, 256> makeDefaultVectors() {
    std::array<InterruptHandler, 256> v{};
    for (int irq = 0; irq < 8; ++irq) v[static_cast<std::size_t>(kFirstIrqVector + irq)] = endOfInterrupt;
    v[kVectorTimer] = biosTick;
    v[kVectorUserTick] = doNothing;
    v[kVectorCtrlBreak] = defaultCtrlBreak;
    return v;
}
constexpr std::array<InterruptHandler, 256> kDefaultVectors = makeDefaultVectors();

std::array<InterruptHandler, 256> vectors = kDefaultVectors;
bool interruptFlag = true;
int nesting = 0;
bool ctrlBreakPending = false;
bool exitPending = false;
int exitCode = 0;

// Runs a handler as the CPU does an interrupt: IF cleared, and put back as IRET would,
// also when the handler ends the program by throwing.
void dispatch(int vector) {
    InterruptHandler handler = vectors[static_cast<std::size_t>(vector & 0xFF)];
    if (!handler) return;
    struct Frame {
        bool savedFlag = interruptFlag;
        Frame() {
            interruptFlag = false;
            ++nesting;
        }
        ~Frame() {
            --nesting;
            interruptFlag = savedFlag;
        }
    } frame;
    handler();
}

}  // namespace

void disableInterrupts() { interruptFlag = false; }

void enableInterrupts() {
    interruptFlag = true;
    // A guard going out of scope while the program ends must not run handlers.
    if (std::uncaught_exceptions() == 0) deliverPendingInterrupts();
}

bool interruptsEnabled() { return interruptFlag; }

InterruptHandler getVector(int vector) { return vectors[static_cast<std::size_t>(vector & 0xFF)]; }

void setVector(int vector, InterruptHandler handler) { vectors[static_cast<std::size_t>(vector & 0xFF)] = handler; }

void chainTo(InterruptHandler saved) {
    if (saved) saved();
}

void raiseInterrupt(int vector) { dispatch(vector); }

void deliverPendingInterrupts() {
    // The world's exit does not wait for the program's interrupt flag unless the
    // program takes it as its own Ctrl-Break.
    if (exitPending && getVector(kVectorCtrlBreak) == kDefaultVectors[kVectorCtrlBreak]) {
        exitPending = false;
        terminate(exitCode);
    }
    if (!interruptFlag || nesting >= kMaxNesting) return;
    for (;;) {
        if (!interruptFlag) return;
        int line = detail::acknowledgeIrq();
        if (line >= 0) {
            dispatch(kFirstIrqVector + line);
            continue;
        }
        if (ctrlBreakPending || exitPending) {
            ctrlBreakPending = false;
            exitPending = false;
            dispatch(kVectorCtrlBreak);
            continue;
        }
        return;
    }
}

namespace detail {

void requestCtrlBreak() { ctrlBreakPending = true; }

void requestTermination(int code) {
    exitPending = true;
    exitCode = code;
}

void resetInterrupts() {
    vectors = kDefaultVectors;
    interruptFlag = true;
    nesting = 0;
    ctrlBreakPending = false;
    exitPending = false;
    exitCode = 0;
}

}  // namespace detail
}  // namespace pc
