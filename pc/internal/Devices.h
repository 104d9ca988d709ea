// Inside the PC: how its parts reach each other. Not for the program's code.
#pragma once

#include <cstdint>

#include "pc/Clock.h"
#include "pc/Registers.h"

namespace pc::detail {

// Power-on state of each part; resetMachine() calls them, the event queue first.
void resetSchedule();
void resetInterrupts();
void resetPic();
void resetTimer();
void resetSpeaker();
void resetKeyboard();
void resetUarts();
void resetVideo();
void resetMouse();
void resetStandardOutput();
void resetIoPorts();  // empties the port map; before the devices map theirs
void resetPump();

// The services behind callService().
void videoService(Registers& regs);     // INT 10h
void serialService(Registers& regs);    // INT 14h
void keyboardService(Registers& regs);  // INT 16h
void dosService(Registers& regs);       // INT 21h
void mouseService(Registers& regs);     // INT 33h

// The I/O space: each device maps its ports at reset. Unmapped ports read FFh.
struct PortHandler {
    std::uint8_t (*read)(std::uint16_t port);
    void (*write)(std::uint16_t port, std::uint8_t value);
};
void mapPorts(std::uint16_t first, std::uint16_t count, PortHandler handler);

// Runs the events that are due; with `block`, first waits for the next one (or outside input).
// Interrupts are delivered afterwards when enabled. Returns true when anything happened.
bool pump(bool block);

// Runs the events due at machine time now, in order; with interrupts off one a call, for the
// program polls the chips between two of them. Returns true when any ran.
bool runDueEvents();

// The 8259 side of delivery: the line to deliver next (pending, unmasked, above every line
// in service), now marked in service; -1 when none.
int acknowledgeIrq();

// Requests delivered at the next delivery point: Ctrl-Break (INT 1Bh) and the world's exit.
void requestCtrlBreak();
void requestTermination(int exitCode);

// Machine time: moved on by the pump (see Clock.cpp). syncClock() brings it up to the back
// end's time; resetClock() sets it there.
void advanceClock(Nanoseconds to);
void syncClock();
void resetClock();

// Marks video memory changed, so the renderer looks at it.
void videoChanged();
bool takeVideoChanged();

}  // namespace pc::detail
