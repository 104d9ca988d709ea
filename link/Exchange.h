// One exchange with a controller: build the request, carry it, log it, check the reply.
#pragma once

#include "link/ExchangeResult.h"

namespace zorvad {

// addressIndex 1..16 a controller, 0 the broadcast address "00"; anything else gives 11
// with nothing sent. The caller sets requestParams first. Blocks until the reply is in
// or the transfer has failed.
ExchangeResult exchange(int addressIndex, char command, int number1, int number2);

// A stop from outside (the client's Ctrl-C or a signal): every exchange from now on ends at once as
// no link, with nothing sent; the one on the wire, if any, still has its reply.
void stopExchanges();
// Exchanges refused since the stop: a caller tells a command cut short from one that went out.
int refusedExchanges();
// Load-time state: exchanges go out.
void resetExchangeStop();

}  // namespace zorvad
