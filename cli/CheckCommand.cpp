// check: the acceptance sequence on each controller in turn, its lines or JSON, and its report.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/SpeedTable.h"
#include "base/Version.h"
#include "cli/ClientSession.h"
#include "cli/ControllerRow.h"
#include "cli/Diagnostics.h"
#include "cli/Subcommands.h"
#include "cli/report/CheckFigures.h"
#include "cli/report/CheckJson.h"
#include "cli/report/CheckSequence.h"
#include "cli/report/ReportFile.h"
#include "cli/report/ReportHtml.h"
#include "pc/Clock.h"

namespace zorvad::cli {

namespace {

// Kept apart from kExitNoLink so that a script can tell a controller that answered and failed a
// step from one that never linked. checkCommand returns the latter when both happened.
constexpr int kExitFailed = 1;
constexpr int kExitNoLink = 10;

// The reason follows the verdict after a colon and the figures come last in brackets, joined by ";
// ". A skipped step shows its reason but no figures, even if it has some.
std::string stepLine(int address, const CheckStep& step) {
    std::string line = "КУ " + std::to_string(address) + ": " + step.name + " — " + verdictText(step.verdict);
    if (!step.reason.empty()) line += ": " + step.reason;
    std::string figures;
    for (const auto& [name, value] : step.figures) figures += (figures.empty() ? "" : "; ") + name + " " + value;
    if (!figures.empty() && step.verdict != Verdict::Skip) line += " (" + figures + ")";
    return line + "\n";
}

// The field widths here (3, 23, then five characters and the unit) must move together with the
// heading line that checkCommand prints, or the columns part.
std::string summaryLine(const ControllerCheck& c) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%5.1f с ", c.seconds);
    return padded(std::to_string(c.address), 3, true) + " " + padded(c.model, 23, false) + " " + seconds +
           c.verdictText() + (c.interrupted ? " (прервано)" : "") + "\n";
}

// A calendar time by `format`; `unknown` where the system could not break the seconds down.
std::string timeText(const std::tm* time, const char* format, const char* unknown) {
    // strftime returns 0 when the result does not fit, and the buffer's contents are then
    // unspecified, so the fallback is returned instead of `text`. A null time from localtime or
    // gmtime ends the same way.
    char text[32] = "";
    if (time == nullptr || std::strftime(text, sizeof text, format, time) == 0) return unknown;
    return text;
}

}  // namespace

CheckHeader reportHeader(const ClientOptions& options, const char* title) {
    CheckHeader header;
    header.title = title;
    header.station = options.station;
    header.operatorName = options.operatorName;
    header.device = options.device;
    header.baud = lineSpeedOrFirst(settings.speedCode).baud;
    // One reading of the clock, so that the report's time and the JSON's are the same second.
    const std::time_t now = static_cast<std::time_t>(pc::calendarSeconds());
    // localtime and gmtime may share one static result, so each is turned into text before the
    // other is called.
    header.dateTime = timeText(std::localtime(&now), "%d.%m.%Y %H:%M", "—");
    header.utcTime = timeText(std::gmtime(&now), "%Y-%m-%dT%H:%M:%SZ", "");
    header.version = kProgramVersion;
    return header;
}

// No --report counts as success. A failed write is reported on standard error at once and comes
// back as an exit code for the caller to weigh against its own result.
int writeReport(const ClientOptions& options, ClientIo& io, const std::string& html) {
    if (options.reportFile.empty()) return 0;
    const std::string failure = writeReportFile(options.reportFile, html);
    if (failure.empty()) return 0;
    io.err("zorvad-cli: отчёт " + options.reportFile + " не записан: " + failure + "\n");
    return kExitCannotOpen;
}

int checkCommand(const ClientOptions& options, ClientIo& io, Diagnostics& diagnostics) {
    DelayCollector delays;
    // The collector is a local that diagnostics only points to, so it has to be removed again
    // before this function returns.
    diagnostics.addSink(&delays);
    const CheckHeader header = reportHeader(options, "Протокол проверки КУ ТРК");
    // From here on `settings` is this local and hides the program's global of the same name, which
    // reportHeader has already read for the speed.
    CheckSettings settings;
    settings.tests = options.tests;
    settings.doseMl = options.dose.value_or(kCheckDose);
    settings.baud = header.baud;
    settings.stopped = [] { return ClientSession::stopRequests() > 0; };
    settings.settle = [&diagnostics] { diagnostics.advance(); };
    const double limit = replyDelayLimitMs(settings.baud);

    std::vector<ControllerCheck> checks;
    bool interrupted = false;
    for (int address : options.addresses) {
        if (ClientSession::stopRequests() > 0) {
            // A stop between two controllers leaves no mark in any ControllerCheck, so it is noted
            // here; one during a check arrives through check.interrupted.
            interrupted = true;
            break;
        }
        // One settings object serves all addresses, so the reading is cleared each time; -1 stands
        // for none. With --measured 3=1.002 only address 3 gets 1.002.
        settings.measuredLitres = -1;
        for (const auto& [at, litresRead] : options.measured)
            if (at == address) settings.measuredLitres = litresRead;
        if (!options.json) io.out("КУ " + std::to_string(address) + ": проверка\n");
        ControllerCheck check = checkController(address, settings, delays);
        interrupted = interrupted || check.interrupted;
        if (options.json) {
            io.out(controllerCheckJson(check, limit));
        } else {
            for (const CheckStep& step : check.steps) io.out(stepLine(address, step));
            io.out("КУ " + std::to_string(address) + ": " + check.verdictText() + "\n");
        }
        checks.push_back(std::move(check));
    }
    diagnostics.advance();
    diagnostics.removeSink(&delays);

    if (options.json) {
        io.out(checkSummaryJson(header, checks, interrupted));
    } else {
        io.out("Адр Модель                    Время Заключение\n");
        for (const ControllerCheck& c : checks) io.out(summaryLine(c));
    }
    bool noLink = false, failed = false;
    for (const ControllerCheck& c : checks) {
        noLink = noLink || !c.linked;
        failed = failed || c.failed();
    }
    // The report is written for an interrupted run too, with the controllers checked so far. The
    // exit code then goes by rank: interruption, unwritten report, no link, failed step.
    const int written = writeReport(options, io, checkReportHtml(header, checks, limit, interrupted));
    if (interrupted) {
        io.err("zorvad-cli: проверка прервана; проверенный КУ приведён в \"Сброс (дозы нет)\"\n");
        return kExitInterrupted;
    }
    if (written != 0) return written;
    return noLink ? kExitNoLink : failed ? kExitFailed : 0;
}

}  // namespace zorvad::cli
