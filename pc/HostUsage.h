// The host's own lines in the programs' --help texts: how its serial devices are named, what ends
// a run, what shows the screen. Each platform's host has its own (pc/host/<platform>/HostUsage.cpp);
// the texts around them are the programs'.
#pragma once

namespace pc::usage {

// Whole lines (each ending in "\n") unless said otherwise, indented to the programs' columns.
struct HostUsage {
    // What a device option names, for "--com1 УСТРОЙСТВО": "последовательное устройство".
    const char* device;
    // zorvad: the default devices of COM1 and COM2 and what the screen needs (the variables' block).
    const char* zorvadEnvironment;
    // zorvad: exit code 1, its two lines after "  1   ".
    const char* zorvadInterrupted;
    // zorvad-cli: the default device, in "(по умолчанию ...)".
    const char* clientDefaultDevice;
    // zorvad-cli: what interrupts a subcommand with 130, after "130 - прервано ".
    const char* clientInterrupted;
    // zorvad-sim: the synopsis' line part, after "zorvad-sim ".
    const char* simSynopsis;
    // zorvad-sim: the options of the line's end, and the option of the tap (after --baud).
    const char* simLineOptions;
    const char* simTapOption;
    // zorvad-sim: what the files are and what stops the program, with exit code 0.
    const char* simFilesAndStop;
};

const HostUsage& hostUsage();

}  // namespace pc::usage
