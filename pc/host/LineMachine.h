// The command-line client's machine: the host's machine with no screen, COM1 on one line.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "pc/Clock.h"
#include "pc/Serial.h"

namespace pc::host {

// The line behind kSimulatorDevice, made by the composition root (the host knows no simulator).
using BuiltInLine = std::function<std::shared_ptr<Line>()>;

// Runs `body` with the host's machine installed and COM1 on `device` (none when empty; a serial device, or the
// built-in line for kSimulatorDevice), waking at least every `wakeQuantum` when it is not 0; the
// machine and the line are taken down again however the body ends. Ctrl-\ too ends it the orderly
// way. The body's result.
int runOnLineMachine(const std::string& device, Nanoseconds wakeQuantum, const BuiltInLine& builtIn,
                     const std::function<int()>& body);

}  // namespace pc::host
