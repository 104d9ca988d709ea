// The start-up checks of the serial port: a serial mouse on the port's interrupt line, and a
// system that blocks the UART (then the BIOS serial service carries the exchanges).
#pragma once

namespace zorvad {

// -1 none known, 0 a serial mouse on IRQ 4 (the COM1 line), 1 on IRQ 3 (the COM2 line).
extern int mouseIrqClass;
// 1 while these checks have the mouse driver switched off.
extern int mouseDriverDisabled;

// 1 when a serial mouse shares the interrupt line of `port` (0 COM1, 1 COM2).
int probeMouseConflict(int port);
// off 1: switch the mouse driver off; off 0: back on. 0 done, 1 nothing to do or refused.
int setMouseDriver(int off);
// 0 go on; 1 the user chose to leave the program.
int startupChecks();
// Closes the port and switches the mouse driver back on; the result of closePort.
int releasePort();

// Load-time state: mouseIrqClass -1, driver not disabled.
void resetStartupChecks();

}  // namespace zorvad
