#include "link/ExchangeLog.h"

#include <cstdio>

#include "base/OutputFile.h"

namespace zorvad {

int exchangeLog = 0;

namespace {
std::FILE* logFile = nullptr;
}  // namespace

int openExchangeLog() { return openExchangeLogAt(kExchangeLogName); }

int openExchangeLogAt(const char* path, std::string* reason) {
    if (exchangeLog) return 0;
    // Binary, so that the CR LF line ends reach the file as they are; never a wait for a pipe's reader.
    logFile = openOutputFile(path, reason);
    exchangeLog = logFile != nullptr ? 1 : 0;
    return exchangeLog ? 0 : 1;
}

void closeExchangeLog() {
    if (logFile != nullptr) std::fclose(logFile);
    logFile = nullptr;
    exchangeLog = 0;
}

std::string formatLogLine(char marker, const Frame& frame) {
    std::string line;
    line += marker;
    line += ' ';
    char hex[8];
    for (std::uint8_t byte : frame) {
        std::snprintf(hex, sizeof hex, "%x, ", static_cast<unsigned>(byte));
        line += hex;
    }
    line += "\r\n";
    return line;
}

void logExchange(const Frame& request, const Frame& reply) {
    if (!exchangeLog || logFile == nullptr) return;
    std::string lines = formatLogLine('>', request) + formatLogLine('<', reply);
    std::fwrite(lines.data(), 1, lines.size(), logFile);
    // Flushed at once: the log is read while the program runs, and survives a crash.
    std::fflush(logFile);
}

void resetExchangeLog() { closeExchangeLog(); }

}  // namespace zorvad
