// The host platform this build runs on, for the composition roots: its host machine, serial
// devices and simulator port (the devices COM1 and COM2 stand for: pc/ComDevices.h).
#pragma once

#ifdef _WIN32
#include "pc/host/windows/HostMachine.h"
#include "pc/host/windows/SerialDevice.h"
#else
#include "pc/host/posix/HostMachine.h"
#include "pc/host/posix/SerialDevice.h"
#endif
#include "pc/host/SimPort.h"
