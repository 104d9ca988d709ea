// The machine's back end (host or test) and the reset of the whole virtual PC.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/Clock.h"

namespace pc {

// What the virtual PC needs from the world it runs in.
class Backend {
public:
    virtual ~Backend() = default;
    virtual Nanoseconds now() = 0;
    // Blocks until machine time reaches `deadline` or outside input arrives (key, mouse,
    // serial bytes, signal), and hands that input to the PC. Never blocks past the deadline.
    virtual void wait(Nanoseconds deadline) = 0;
    // How far past now() the pump may run the events that read nothing from outside the PC
    // (scheduleAhead). 0: every event on its time.
    virtual Nanoseconds runAhead() { return 0; }
    // Shows video memory; `force` when the pump is about to block.
    virtual void present(bool force) = 0;
    virtual std::int64_t calendarSeconds() = 0;
    // The speaker started (frequency in Hz) or stopped.
    virtual void speaker(bool on, int frequency) = 0;
    // Called by terminate() before standard output is shown: restore the terminal, release devices.
    virtual void finish(int exitCode, std::string_view standardOutputUtf8) = 0;
};

// Installs the back end the PC runs on (one at a time).
void installBackend(Backend* backend);
Backend* backend();

// Puts every part of the PC back to its power-on state: vectors, PIC, timer, UARTs
// (lines detached), video, keyboard, mouse (no driver), speaker, standard output, event queue.
void resetMachine();

}  // namespace pc
