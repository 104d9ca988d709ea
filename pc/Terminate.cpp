// Standard output, kept in CP866 until the end, and the end of the program.
#include <string>

#include "pc/Cp866.h"
#include "pc/Machine.h"
#include "pc/Terminate.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

std::string standardOutput;

}  // namespace

void writeStandardOutput(const char* cp866) {
    if (cp866) standardOutput += cp866;
}

void requestExit(int exitCode) { detail::requestTermination(exitCode); }

void terminate(int exitCode) {
    std::string text = cp866ToUtf8(standardOutput);
    standardOutput.clear();
    if (backend()) backend()->finish(exitCode, text);
    throw Terminated{exitCode};
}

namespace detail {

void resetStandardOutput() { standardOutput.clear(); }

}  // namespace detail
}  // namespace pc
