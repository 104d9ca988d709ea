// The exchange log "zorvad.log": two lines for every exchange that got a reply, while it is on.
#pragma once

#include <string>

#include "link/Frame.h"

namespace zorvad {

inline constexpr const char* kExchangeLogName = "zorvad.log";

// 1 while the log is on (its file open).
extern int exchangeLog;

// Starts a new, empty "zorvad.log" and switches the log on; does nothing when it is on.
// Returns 0 when the log is on, 1 when the file cannot be opened at once or is not a regular file
// (the log stays off).
int openExchangeLog();
// The same on another file: the command-line client's --log; `reason` says why it could not be opened.
int openExchangeLogAt(const char* path, std::string* reason = nullptr);
// Closes the file and switches the log off.
void closeExchangeLog();

// Writes "> " and the request bytes, "< " and the reply bytes, each line ending in CR LF.
// A write that fails (a full disk, a file at its size limit) cuts the file back to its last whole
// exchange and writes no more until the log is opened again.
void logExchange(const Frame& request, const Frame& reply);

// One log line: the marker ('>' or '<'), a blank, each byte in lower-case hexadecimal
// followed by ", ", then CR LF.
std::string formatLogLine(char marker, const Frame& frame);

// Load-time state: log off, file closed.
void resetExchangeLog();

}  // namespace zorvad
