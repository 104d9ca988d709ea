/*
 * Port 1 defaults to COM2, every other number to COM1.
 */
#include "pc/ComDevices.h"

namespace pc {

const char* defaultComDevice(int port) { return port == 1 ? "COM2" : "COM1"; }

}  // namespace pc
