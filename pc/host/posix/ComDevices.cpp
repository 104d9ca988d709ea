/*
 * Picks the Linux serial device path for a port number: 1 gives /dev/ttyS1, any other value
 * /dev/ttyS0.
 */
#include "pc/ComDevices.h"

namespace pc {

const char* defaultComDevice(int port) { return port == 1 ? "/dev/ttyS1" : "/dev/ttyS0"; }

}  // namespace pc
