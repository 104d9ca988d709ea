// The serial driver: the 8250/16550 interrupt transfer of one request and one reply, its
// tick watchdog, and the BIOS (INT 14h) transfer for a port the system will not let us drive.
#pragma once

#include "pc/Interrupts.h"
#include "pc/Registers.h"

namespace zorvad {

// Shared by the main flow, the serial handler and the tick's watchdog. The main flow
// changes several of them together only with interrupts disabled.
extern int portOpen;          // the interrupt-driven port is open (vector hooked)
extern int uartBase;          // 3F8h or 2F8h
extern pc::InterruptHandler savedSerialVector;
extern int transferState;     // 0 idle, 1 transmitting, 2 receiving
extern int transferIndex;     // next byte to send or receive, 0..23
extern int transferPhase;     // 0 running, 1 request sent, 2 reply received
extern int transferOutcome;   // 0 pending, 1 reply complete, 2 timed out
extern int transferActive;    // a transfer is under way and watched
extern int transferId;
extern int txSeen;            // the handler has written a byte to the transmitter
extern int isrBusy;
extern int watchId, watchTicks, watchWasActive;
extern int biosMode;          // exchanges go through INT 14h

// 0 open and answering; 1 already open; otherwise the modem control register read back
// after it was set to 0: access to the port is blocked (the port is open all the same).
int openPort();
// 0 closed; 1 it was not open.
int closePort();
// 0 started; 1 or 2 a transfer is in progress; 10 the previous one is still marked active.
int startTransfer();
// 0 with 23 reply bytes in replyFrame; 10 on a receive time-out.
int biosTransfer();

// The handler on the port's vector (0Ch COM1, 0Bh COM2) while the port is open.
void serialInterruptHandler();
// One step of the watchdog; the timer tick calls it while the port is open in interrupt mode.
void watchdogStep();

// An exchange ends at the first tick after the reply's last byte. With this on (1), the serial
// handler hands a complete reply to the watchdog at once, so that the exchange ends with the 23rd
// byte; a silent controller still meets the seventh tick. closePort turns it off (0).
void endTransfersAtLastByte(int on);

// INT 14h as the driver calls it; a test may put a recorder in front of it.
using BiosSerialService = void (*)(pc::Registers& regs);
extern BiosSerialService biosSerialService;
void callBiosSerial(pc::Registers& regs);  // the default: pc::callService(14h, regs)

// Ticks a transfer may run before it is abandoned.
inline constexpr int kWatchdogTicks = 7;

// Load-time state of the driver (the vector table and the UART are not touched).
void resetSerialDriver();

}  // namespace zorvad
