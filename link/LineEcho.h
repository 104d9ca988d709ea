// An echoing line: many two-wire RS-485 converters hand back every byte they send, so each request
// comes back, byte for byte, before the controller's reply. The serial driver tells its own echo
// from a reply (SerialDriver.cpp); what it has learnt of the line lives here.
#pragma once

namespace zorvad {

// auto: found out on the line; on: every request comes back; off: nothing comes back (the link as
// it was before echoing converters, every byte taken as the reply).
enum class EchoMode { Auto, On, Off };

void setEchoMode(EchoMode mode);
EchoMode echoMode();
// "auto", "on" or "off" (exactly); false for anything else, the mode unchanged.
bool setEchoModeNamed(const char* name);

// Each exchange waits for the request's echo before the reply: the mode is on, or auto has heard it.
bool echoExpected();
// The line was heard handing a request back (auto). Says so once, through the notice.
void noteEchoHeard();
// A reply came with no echo before it: auto stops taking a reply equal to its request for an echo
// that a controller's reply might follow.
void noteNoEcho();
// Auto has learnt nothing yet either way.
bool echoUnknown();
bool lineEchoes();

// Who says, once, that the line echoes: zorvad on row 24, zorvad-cli on standard error. It is
// called from the main flow after the exchange that heard the echo, never from the interrupt.
using EchoNotice = void (*)();
EchoNotice setEchoNotice(EchoNotice notice);  // returns the one before
// Runs the notice if one is due.
void announceEcho();

// The text of zorvad's notice (CP866).
extern const char* const kEchoNoticeCp866;

// What auto has learnt is forgotten (the mode and the notice stay): a new line, a new run.
void resetLineEcho();

}  // namespace zorvad
