// Standard output and the end of the program.
#pragma once

namespace pc {

// Thrown by terminate() so that the machine's runner can finish the run; nothing else catches it.
struct Terminated {
    int exitCode;
};

// Standard output: CP866 text, kept until the program ends and then shown in UTF-8
// after the terminal is restored.
void writeStandardOutput(const char* cp866);

// The world asks the program to end (SIGTERM, SIGHUP, a lost terminal): delivered as
// Ctrl-Break (INT 1Bh) when the program has hooked it, otherwise terminate(exitCode) at
// the next delivery point.
void requestExit(int exitCode);

// Ends the program: restores the terminal, shows standard output, exits with the code.
[[noreturn]] void terminate(int exitCode);

}  // namespace pc
