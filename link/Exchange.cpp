#include "link/Exchange.h"

#include "link/ExchangeLog.h"
#include "link/Frame.h"
#include "link/LineEcho.h"
#include "link/SerialDriver.h"
#include "pc/Interrupts.h"

namespace zorvad {

namespace {

int exchangesStopped = 0;
int exchangesRefused = 0;

// The interrupt-driven transfer: start it, then sleep until the watchdog decides.
ExchangeResult interruptTransfer() {
    // A closed port has no watchdog to end the wait.
    if (portOpen != 1) return exchangeNoLink;
    if (startTransfer() != 0) return exchangeNoLink;
    while (transferOutcome == kOutcomePending) pc::halt();
    if (transferOutcome == kOutcomeBadEcho) return exchangeBadReply;  // the echo came back cut short or wrong
    return transferOutcome == kOutcomeReply ? exchangeOk : exchangeNoLink;
}

}  // namespace

void stopExchanges() { exchangesStopped = 1; }

int refusedExchanges() { return exchangesRefused; }

void resetExchangeStop() { exchangesStopped = exchangesRefused = 0; }

ExchangeResult exchange(int addressIndex, char command, int number1, int number2) {
    if (exchangesStopped) {
        ++exchangesRefused;
        return exchangeNoLink;
    }
    if (!buildRequest(addressIndex, command, number1, number2)) return exchangeBadReply;
    ExchangeResult transfer = biosMode ? biosTransfer() : interruptTransfer();
    announceEcho();
    if (transfer == exchangeBadReply) return exchangeBadReply;
    if (transfer != exchangeOk) return exchangeNoLink;
    logExchange(requestFrame, replyFrame);
    return checkReply(addressIndex, command, replyFrame);
}

}  // namespace zorvad
