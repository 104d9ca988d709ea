#include "cli/ClientSession.h"

#include <string>

#include "base/Random.h"
#include "base/Settings.h"
#include "base/SettingsFile.h"
#include "cli/FastExchange.h"
#include "link/Exchange.h"
#include "link/ExchangeLog.h"
#include "link/LineEcho.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "modes/ControllerTable.h"
#include "modes/ExecuteCommand.h"
#include "pc/Clock.h"
#include "pc/Interrupts.h"
#include "pc/Serial.h"

namespace zorvad::cli {

namespace {

// The client's Ctrl-Break: a request to stop, seen by the loops between exchanges. Where nothing has
// to be put right before the end (all but run), no further frame goes out after the one on the wire.
int breakRequests = 0;
bool stopSendsNothing = true;
pc::InterruptHandler savedBreakVector = nullptr;

void breakHandler() {
    ++breakRequests;
    if (stopSendsNothing) stopExchanges();
}

constexpr int kClientPort = 0;  // the client's device is always COM1

// Where the client says once that its line echoes: standard error, beside the output.
ClientIo* echoNoticeIo = nullptr;
void echoNoticeOnStandardError() {
    if (echoNoticeIo != nullptr && echoNoticeIo->err)
        echoNoticeIo->err("zorvad-cli: линия возвращает запросы (эхо преобразователя RS-485)\n");
}

}  // namespace

int ClientSession::stopRequests() { return breakRequests; }

int ClientSession::open() {
    breakRequests = 0;
    // A run brings every controller back to no dose on a stop, and a check the one it is on: that
    // takes exchanges of their own.
    stopSendsNothing = options_.subcommand != Subcommand::Run && options_.subcommand != Subcommand::Check;
    resetExchangeStop();
    // The program's start values, then the settings file for what the options leave open; the
    // client never writes the file.
    resetSettings();
    resetCommandDefaults();
    readSettings();
    setPort(kClientPort);
    if (options_.speedCode) setSpeedCode(*options_.speedCode);
    if (options_.price) setPrice(*options_.price);
    // The pre-check as the Commands mode has it from the settings file (or the program's
    // defaults), unless the command line says otherwise for this one command; without it, also
    // under full conformance to version 1.72, which otherwise forces it.
    if (options_.precheck) setPrecheckEnabled(*options_.precheck ? 1 : 0);
    if (options_.precheck == false) setExtensionsEnabled(1);
    initControllerTable();
    seedRandom(static_cast<unsigned>(pc::calendarSeconds() & 0x3FFF));

    hookTimer(1);
    tickHooked_ = true;
    savedBreakVector = pc::getVector(pc::kVectorCtrlBreak);
    pc::setVector(pc::kVectorCtrlBreak, breakHandler);
    breakHooked_ = true;

    const int opened = openPort();
    portOpened_ = true;
    if (opened != 0) {
        const pc::Line* line = pc::attachedLine(pc::kCom1);
        std::string reason = line != nullptr ? line->problem() : "";
        if (reason.empty()) reason = "порт не отвечает";
        io_.err("zorvad-cli: устройство " + options_.device + " не открывается: " + reason + "\n");
        close();
        return kExitCannotOpen;
    }
    if (options_.fast) useFastExchange();
    setEchoModeNamed(options_.echo.c_str());
    resetLineEcho();
    echoNoticeIo = &io_;
    setEchoNotice(echoNoticeOnStandardError);
    std::string reason;
    if (!options_.logFile.empty() && openExchangeLogAt(options_.logFile.c_str(), &reason) != 0) {
        io_.err("zorvad-cli: файл протокола " + options_.logFile + " не открывается: " + reason + "\n");
        close();
        return kExitCannotOpen;
    }
    return 0;
}

void ClientSession::close() {
    echoNoticeIo = nullptr;
    closeExchangeLog();
    if (portOpened_) closePort();
    portOpened_ = false;
    if (breakHooked_) pc::setVector(pc::kVectorCtrlBreak, savedBreakVector);
    breakHooked_ = false;
    if (tickHooked_) hookTimer(0);
    tickHooked_ = false;
}

}  // namespace zorvad::cli
