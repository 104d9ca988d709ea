// The host platform this build runs on, for the composition roots: its host machine, serial
// devices and simulator port, and the devices COM1 and COM2 stand for when nothing names them.
#pragma once

#ifdef _WIN32
#include "pc/host/windows/HostMachine.h"
#include "pc/host/windows/SerialDevice.h"
#else
#include "pc/host/posix/HostMachine.h"
#include "pc/host/posix/SerialDevice.h"
#endif
#include "pc/host/SimPort.h"

namespace pc::host {

#ifdef _WIN32
inline constexpr const char* kDefaultComDevices[2] = {"COM1", "COM2"};
#else
inline constexpr const char* kDefaultComDevices[2] = {"/dev/ttyS0", "/dev/ttyS1"};
#endif

}  // namespace pc::host
