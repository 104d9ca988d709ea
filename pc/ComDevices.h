// The devices the ports COM1 and COM2 stand for on this host when nothing names them.
#pragma once

namespace pc {

// `port` 0 for COM1, 1 for COM2 (anything else: COM1's).
const char* defaultComDevice(int port);

}  // namespace pc
