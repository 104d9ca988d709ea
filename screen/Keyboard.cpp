#include "screen/Keyboard.h"

#include "base/TickCount.h"
#include "pc/Interrupts.h"
#include "screen/Mouse.h"
#include "screen/Speaker.h"

namespace zorvad {

int lastKey = 0;
int lastExtKey = 0;

namespace {

int dosReadCharacter() {
    pc::Registers regs;
    regs.ah = 0x08;
    pc::callService(pc::kVectorDos, regs);
    return regs.al;
}

// Drops every waiting keystroke whole, extended ones with their scan code, leaving the
// key globals alone.
void discardWaitingKeys() {
    while (keyWaiting())
        if (dosReadCharacter() == 0) dosReadCharacter();
}

// Up to `ticks` ticks for a key, read when it comes, or with `click` a left press; the ticks left
// then, 0 when none came. Keys and presses from before the wait do not count.
int waitKeyOr(int ticks, bool click) {
    if (click) readLeftPresses();
    discardWaitingKeys();
    for (; ticks > 0; --ticks) {
        delayTicks(0, 1);
        if (keyWaiting()) {
            readKey();
            return ticks;
        }
        if (click && readLeftPresses() != 0) return ticks;
    }
    return 0;
}

}  // namespace

bool keyWaiting() {
    pc::Registers regs;
    regs.ah = 0x01;
    pc::callService(pc::kVectorKeyboard, regs);
    return !regs.zeroFlag && regs.ax != 0;
}

void readKey() {
    while (!keyWaiting()) pc::halt();
    lastKey = dosReadCharacter();
    if (lastKey == 0) lastExtKey = dosReadCharacter();
}

void delayTicks(int frequency, int ticks) {
    if (frequency != 0) startTone(frequency);
    int remaining = ticks;
    // The body runs at least once, so a count of 0 or less still waits for one tick change.
    do {
        const int reading = tickCount;
        while (tickCount == reading) pc::halt();
    } while (--remaining > 0);
    stopTone();
}

int waitKey(int ticks) { return waitKeyOr(ticks, false); }

int waitKeyOrClick(int ticks) { return waitKeyOr(ticks, true); }

void presetLastKey(int code) { lastKey = code; }

void resetKeyState() {
    lastKey = 0;
    lastExtKey = 0;
}

}  // namespace zorvad
