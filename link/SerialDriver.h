// The serial driver: the 8250/16550 interrupt transfer of one request and one reply, its
// tick watchdog, and the BIOS (INT 14h) transfer for a port the system will not let us drive.
//
// How it works. exchange() builds requestFrame, calls startTransfer() and sleeps until
// transferOutcome is no longer 0. Three parties share the state below and write it so:
// - The main flow: openPort/closePort write portOpen, uartBase, txSeen and the saved vector;
//   startTransfer, with interrupts off, sets transferActive 1, transferState 1, transferPhase 0,
//   transferOutcome 0, transferIndex 0 and isrBusy 0, and draws transferId.
// - The serial handler, with interrupts off throughout: in state 1 it sends requestFrame byte by
//   byte, then switches to state 2 with transferPhase 1; in state 2 it skips everything before the
//   start byte 01h and stores the reply into replyFrame; after byte 23, transferState 0 and
//   transferPhase 2. transferIndex and txSeen move with the bytes; isrBusy guards against re-entry.
// - The watchdog, on every tick while the port is open in interrupt mode: transferPhase 2 becomes
//   transferOutcome 1; a transfer still active at its seventh tick (watchId, watchTicks and
//   watchWasActive are its memory) becomes transferOutcome 2 with transferPhase and transferState
//   0. Either way transferActive becomes 0, and only the watchdog clears it. With
//   endTransfersAtLastByte the serial handler runs this step itself once the reply is in.
// biosMode is switched by the start-up checks (setBiosMode); biosTransfer then carries the
// exchange through INT 14h into replyFrame and the watchdog stays idle.
// On a line that echoes (LineEcho.h) both paths take the request's own echo first, as it comes,
// also while the request is still going out, and never take it for the reply: an echo is the
// request byte for byte, complete about when the request is; a cut or wrong one is a bad reply
// (transferOutcome 3). In auto a reply equal to its request is held to the watchdog's tick, in
// case a frame follows that shows it was an echo.
#pragma once

#include "link/ExchangeResult.h"
#include "link/ExchangeTimeout.h"
#include "pc/Interrupts.h"
#include "pc/Registers.h"

namespace zorvad {

// transferState
inline constexpr int kTransferIdle = 0, kTransferSending = 1, kTransferReceiving = 2;
// transferPhase
inline constexpr int kPhaseRunning = 0, kPhaseRequestSent = 1, kPhaseReplyReceived = 2;
// transferOutcome (bad echo: the line's echo of the request came back cut short or wrong)
inline constexpr int kOutcomePending = 0, kOutcomeReply = 1, kOutcomeTimedOut = 2, kOutcomeBadEcho = 3;

// The main flow changes several of these together only with interrupts disabled.
extern int portOpen;         // the interrupt-driven port is open (vector hooked)
extern int uartBase;         // 3F8h or 2F8h
extern int transferState;    // 0 idle, 1 transmitting, 2 receiving
extern int transferIndex;    // next byte to send or receive, 0..23
extern int transferPhase;    // 0 running, 1 request sent, 2 reply received
extern int transferOutcome;  // 0 pending, 1 reply complete, 2 timed out, 3 bad echo
extern int transferActive;   // a transfer is under way and watched
extern int transferId;       // drawn afresh for each transfer
extern int txSeen;           // the handler has written a byte to the transmitter
extern int isrBusy;          // the serial handler is running
extern int watchWasActive;   // the watchdog saw an active transfer at its last step
extern int biosMode;         // exchanges go through INT 14h

// 0 open and answering; 1 already open; otherwise the modem control register read back
// after it was set to 0: access to the port is blocked (the port is open all the same).
int openPort();
// 0 closed; 1 it was not open.
int closePort();
// 0 started; 1 or 2 (transferState) a transfer is in progress; exchangeNoLink (10) the previous one
// is still marked active.
int startTransfer();
// exchangeOk with 23 reply bytes in replyFrame; exchangeNoLink on a receive time-out;
// exchangeBadReply when the line's echo of the request came back cut short or wrong.
ExchangeResult biosTransfer();
// 1: exchanges go through biosTransfer from now on; 0: through the interrupt-driven port.
void setBiosMode(int on);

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

// Load-time state of the driver (the vector table and the UART are not touched).
void resetSerialDriver();

}  // namespace zorvad
