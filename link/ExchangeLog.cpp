#include "link/ExchangeLog.h"

#include <cstdio>

#include "base/OutputFile.h"
#include "pc/HostFile.h"

namespace zorvad {

int exchangeLog = 0;

namespace {
std::FILE* logFile = nullptr;
long long logSize = 0;
}  // namespace

int openExchangeLog() { return openExchangeLogAt(kExchangeLogName); }

int openExchangeLogAt(const char* path, std::string* reason) {
    if (exchangeLog) return 0;
    // Binary, so that the CR LF line ends reach the file as they are; never a wait for a pipe's reader.
    logFile = openOutputFile(path, reason);
    exchangeLog = logFile != nullptr ? 1 : 0;
    logSize = 0;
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
    // Straight to the file: the log is read while the program runs, and survives a crash. A disk
    // that is full or a file at its size limit ends the log with its last whole exchange (the
    // screen never shows the log's state, so nothing is said there).
    if (pc::writeToFile(logFile, lines.data(), lines.size(), nullptr)) {
        logSize += static_cast<long long>(lines.size());
        return;
    }
    pc::cutFile(logFile, logSize);
    std::fclose(logFile);
    logFile = nullptr;
}

void resetExchangeLog() { closeExchangeLog(); }

}  // namespace zorvad
