// The console's control events (Ctrl-C, Ctrl-Break, the window closed, log-off, shut-down) into
// the one thread: the handler, on a thread of the system's, only counts them and signals an event.
#pragma once

namespace pc::host::control {

// Installs the handler (once); the event handle is signalled when a control event came.
void* install();
struct Taken {
    int breaks = 0;      // Ctrl-C and Ctrl-Break
    bool close = false;  // the window closed, log-off, shut-down: the program must end now
};
// What came since the last call.
Taken take();
// The program has put everything back: a handler that waits for it to end lets the system go on.
void finished();
// Set once a stop was asked for (zorvad-sim's way out); does not clear it.
bool stopAsked();

}  // namespace pc::host::control
