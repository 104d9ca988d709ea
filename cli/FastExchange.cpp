/*
 * Switches the serial driver to ending transfers at their last byte.
 */
#include "cli/FastExchange.h"

#include "link/SerialDriver.h"

namespace zorvad::cli {

void useFastExchange() { endTransfersAtLastByte(1); }

}  // namespace zorvad::cli
